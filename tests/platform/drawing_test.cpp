// The drawing layer: DIB decoding (palette, 24 and 32 bits, row padding,
// row order), scaling and clipping into window surfaces, memory contexts,
// and the clipboard's exclusivity.
#include "platform/drawing.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "include/ZVCDraw.h"

namespace {

using namespace zvc::platform;

// The window's pixel at (x, y from the top) as 0x00RRGGBB.
uint32_t WindowPixel(WindowHandle w, int x, int y) {
  int width = 0, height = 0;
  GetWindowSurfaceSize(w, &width, &height);
  std::vector<uint8_t> bgrx(static_cast<size_t>(width) * height * 4);
  EXPECT_TRUE(ReadWindowSurface(w, bgrx.data(), bgrx.size()));
  const uint8_t* p = &bgrx[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

struct Window {
  explicit Window(int w, int h) : handle(CreateWindowSurface(w, h)) {}
  ~Window() { DestroyWindowSurface(handle); }
  WindowHandle handle;
};

TEST(Drawing, DibsOfEveryDepthDrawUprightWithRowPadding) {
  // A 3 x 2 image, bottom-up: the first stored row is the bottom one. Rows
  // of 3 x 1 and 3 x 3 bytes are padded to 4 and 12 bytes.
  for (int bits : {8, 24, 32}) {
    SCOPED_TRACE(bits);
    BitmapInfo info;
    InitGreyBitmapInfo(&info, 3, 2, bits);
    const size_t stride = DibStride(3, bits);
    EXPECT_EQ(stride % 4, 0u);
    std::vector<uint8_t> dib(stride * 2, 0xEE);  // padding bytes must not matter
    auto value = [](int x, int y) { return static_cast<uint8_t>(10 * x + 100 * y + 1); };  // y from the top
    for (int y = 0; y < 2; ++y) {
      uint8_t* row = &dib[(1 - y) * stride];
      for (int x = 0; x < 3; ++x) {
        const int bpp = bits / 8;
        for (int c = 0; c < bpp; ++c) row[x * bpp + c] = static_cast<uint8_t>(value(x, y) + (bits == 8 ? 0 : c));
      }
    }
    Window window(4, 3);
    WindowDC dc(window.handle);
    ASSERT_EQ(StretchDIBits(dc.get(), 1, 1, 3, 2, 0, 0, 3, 2, dib.data(), &info), 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const uint32_t v = value(x, y);
        const uint32_t expected = bits == 8 ? (v << 16 | v << 8 | v) : ((v + 2) << 16 | (v + 1) << 8 | v);
        EXPECT_EQ(WindowPixel(window.handle, x + 1, y + 1), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(WindowPixel(window.handle, 0, 0), 0u);  // outside the rectangle
    uint32_t draws = 0;
    EXPECT_TRUE(GetWindowDrawCount(window.handle, &draws));
    EXPECT_EQ(draws, 1u);
  }
}

TEST(Drawing, ScalesByNearestNeighbourAndClipsToTheWindow) {
  BitmapInfo info;
  InitGreyBitmapInfo(&info, 2, -2, 8);  // negative height: top-down rows
  const uint8_t dib[] = {1, 2, 0, 0, 3, 4, 0, 0};
  Window window(3, 3);
  WindowDC dc(window.handle);
  ASSERT_EQ(StretchDIBits(dc.get(), -1, 0, 4, 4, 0, 0, 2, 2, dib, &info), 2);
  // Destination columns -1..2 map to source columns 0,0,1,1; the first is clipped.
  const uint32_t grey[] = {0, 0x010101, 0x020202, 0x030303, 0x040404};
  EXPECT_EQ(WindowPixel(window.handle, 0, 0), grey[1]);
  EXPECT_EQ(WindowPixel(window.handle, 1, 1), grey[2]);
  EXPECT_EQ(WindowPixel(window.handle, 0, 2), grey[3]);
  EXPECT_EQ(WindowPixel(window.handle, 2, 2), grey[4]);
}

// The drawing is clipped to the surface before any work: a rectangle of two
// billion pixels a side, or one starting at INT_MIN, costs what the visible
// part costs and overflows nothing.
TEST(Drawing, HugeRectanglesCostOnlyTheirVisiblePart) {
  BitmapInfo info;
  InitGreyBitmapInfo(&info, 2, -2, 8);
  const uint8_t dib[] = {1, 2, 0, 0, 3, 4, 0, 0};
  Window window(3, 3);
  WindowDC dc(window.handle);
  const int big = 2000000000;
  EXPECT_EQ(StretchDIBits(dc.get(), 0, 0, big, big, 0, 0, 2, 2, dib, &info), 2);
  EXPECT_EQ(WindowPixel(window.handle, 2, 2), 0x010101u);  // the top-left source pixel covers the window
  EXPECT_EQ(StretchDIBits(dc.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 2, 2, dib, &info), 2);
  EXPECT_EQ(StretchDIBits(dc.get(), INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 2, 2, dib, &info), 2);
  EXPECT_TRUE(FillRect(dc.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFF0000));
  EXPECT_TRUE(IsWindowSurface(window.handle));
  EXPECT_FALSE(IsWindowSurface(reinterpret_cast<WindowHandle>(&info)));
}

TEST(Drawing, BadArgumentsDrawNothing) {
  BitmapInfo info;
  InitGreyBitmapInfo(&info, 2, 2, 16);
  const uint8_t dib[16] = {};
  Window window(2, 2);
  WindowDC dc(window.handle);
  EXPECT_EQ(StretchDIBits(dc.get(), 0, 0, 2, 2, 0, 0, 2, 2, dib, &info), 0);  // 16 bits: no DIB format of ours
  InitGreyBitmapInfo(&info, 2, 2, 8);
  EXPECT_EQ(StretchDIBits(dc.get(), 0, 0, 0, 2, 0, 0, 2, 2, dib, &info), 0);
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, dib, &info), 0);
  uint32_t draws = 1;
  EXPECT_TRUE(GetWindowDrawCount(window.handle, &draws));
  EXPECT_EQ(draws, 0u);
  // A destroyed window is an unknown handle; its context draws nowhere.
  WindowHandle gone = CreateWindowSurface(2, 2);
  ASSERT_TRUE(DestroyWindowSurface(gone));
  EXPECT_FALSE(DestroyWindowSurface(gone));
  WindowDC screen(gone);
  EXPECT_EQ(StretchDIBits(screen.get(), 0, 0, 2, 2, 0, 0, 2, 2, dib, &info), 2);
  EXPECT_EQ(CreateWindowSurface(0, 5), nullptr);
}

TEST(Drawing, MemoryContextDrawsIntoItsBottomUpSection) {
  BitmapInfo info;
  InitGreyBitmapInfo(&info, 3, 2, 24);
  Window window(3, 2);
  WindowDC dc(window.handle);
  MemoryDib memory(dc.get(), &info);
  ASSERT_TRUE(memory.ok());
  EXPECT_EQ(ZVCDraw_SetPixel(memory.dc(), 0, 0, 0x112233), 1);        // top-left: the last stored row
  EXPECT_EQ(ZVCDraw_FillRect(memory.dc(), 2, 1, 5, 5, 0x0000FF), 1);  // clipped to the bottom-right pixel
  const size_t stride = DibStride(3, 24);
  const uint8_t* top = memory.bits() + stride;
  EXPECT_EQ(top[0], 0x33);
  EXPECT_EQ(top[1], 0x22);
  EXPECT_EQ(top[2], 0x11);
  EXPECT_EQ(memory.bits()[6], 0xFF);  // bottom row, third pixel, blue
  EXPECT_EQ(memory.bits()[3], 0x00);
}

TEST(Drawing, ClipboardIsHeldByOneOpenerAtATime) {
  EmptyClipboard();
  uint32_t size = 1;
  EXPECT_EQ(ZVCDraw_ClipboardGetDib(nullptr, 0, &size), -8);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(ZVCDraw_ClipboardOpen(), 1);
  {
    ClipboardSession session;
    EXPECT_FALSE(session.open());
  }
  EXPECT_EQ(ZVCDraw_ClipboardOpen(), -8);  // a failed session does not close the holder's clipboard
  EXPECT_EQ(ZVCDraw_ClipboardClose(), 1);
  {
    ClipboardSession session;
    ASSERT_TRUE(session.open());
    EXPECT_TRUE(SetClipboardDib({1, 2, 3}));
  }
  uint8_t dib[3] = {};
  EXPECT_EQ(ZVCDraw_ClipboardGetDib(dib, 2, &size), -1);  // too small
  EXPECT_EQ(ZVCDraw_ClipboardGetDib(dib, 3, &size), 1);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(dib[2], 3);
  EmptyClipboard();
}

}  // namespace
