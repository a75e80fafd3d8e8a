// A colour capture put on the clipboard, and what a failure leaves there.
#include <cstring>
#include <vector>

#include "ZVCDraw.h"
#include "api/export_table.h"
#include "api/library_fixture.h"

namespace {

// Clearing in SetUp keeps a DIB left by an earlier test from passing for this one's capture;
// TearDown closes before clearing so a clipboard a test left open is released first.
class Clipboard : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ZVCDraw_ClipboardClear();
  }
  void TearDown() override {
    ZVCDraw_ClipboardClose();
    ZVCDraw_ClipboardClear();
    LibraryTest::TearDown();
  }
  // Plugs the camera at path 0 and initialises, then stores the capture's width, height and bit
  // depth so each test sizes its expected DIB from what the library reports.
  void PlugAndInit(int type) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, type, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &m_width, &m_height, &m_bits), 1);
  }
  // The first call passes a null buffer and zero size to learn the size only; any answer but 1
  // yields an empty vector, which is how the failure test sees that nothing was put there.
  static std::vector<uint8_t> ClipboardDib() {
    uint32_t size = 0;
    if (ZVCDraw_ClipboardGetDib(nullptr, 0, &size) != 1) return {};
    std::vector<uint8_t> dib(size);
    EXPECT_EQ(ZVCDraw_ClipboardGetDib(dib.data(), size, &size), 1);
    return dib;
  }
  // memcpy reads a header field at any byte offset without alignment demands, in host byte order.
  template <class T>
  static T Field(const std::vector<uint8_t>& dib, size_t offset) {
    T value;
    std::memcpy(&value, dib.data() + offset, sizeof value);
    return value;
  }
  int m_width = 0, m_height = 0, m_bits = 0;
};

TEST_F(Clipboard, HoldsTheColourCaptureAsAPackedDib) {
  PlugAndInit(86);
  // The expected raw frame is rebuilt below as byte i = (i + k) mod 256, k being the frames
  // delivered before this capture.
  const int k = ZVCSim_FramesDelivered(0);
  ASSERT_EQ(ZVC_CaptureRgbDataToClipboard(0), 1);
  const auto dib = ClipboardDib();
  const size_t pixels = static_cast<size_t>(m_width) * m_height * 3;
  ASSERT_EQ(dib.size(), 40 + pixels);  // 24 bits: no palette, rows not padded
  // Header fields at offsets 0 to 20: header size 40, width, positive height, one plane, 24 bits,
  // compression 0 and the image size in bytes.
  EXPECT_EQ(Field<uint32_t>(dib, 0), 40u);
  EXPECT_EQ(Field<int32_t>(dib, 4), m_width);
  EXPECT_EQ(Field<int32_t>(dib, 8), m_height);
  EXPECT_EQ(Field<uint16_t>(dib, 12), 1);
  EXPECT_EQ(Field<uint16_t>(dib, 14), 24);
  EXPECT_EQ(Field<uint32_t>(dib, 16), 0u);
  EXPECT_EQ(Field<uint32_t>(dib, 20), pixels);
  std::vector<uint8_t> frame(static_cast<size_t>(m_width) * m_height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i + static_cast<size_t>(k));
  std::vector<uint8_t> expected(pixels);
  ASSERT_EQ(ZVCCFA_Bilinear_RGGB_Flip(frame.data(), m_width, m_height, expected.data(), 24), 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dib.begin() + 40));
}

TEST_F(Clipboard, EightBitCapturesCarryAGreyPalette) {
  PlugAndInit(87);
  ASSERT_EQ(m_bits, 8);
  ASSERT_EQ(ZVC_CaptureRgbDataToClipboard(0), 1);
  const auto dib = ClipboardDib();
  // 40 header bytes plus 256 palette entries of 4 bytes (1024), then one byte per pixel; each
  // sampled entry holds i in its three colour bytes and 0 in the fourth.
  ASSERT_EQ(dib.size(), 40 + 1024 + static_cast<size_t>(m_width) * m_height);
  EXPECT_EQ(Field<uint16_t>(dib, 14), 8);
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(dib[40 + 4 * i], i);
    EXPECT_EQ(dib[40 + 4 * i + 1], i);
    EXPECT_EQ(dib[40 + 4 * i + 2], i);
    EXPECT_EQ(dib[40 + 4 * i + 3], 0);
  }
}

TEST_F(Clipboard, AFailurePutsNothingThere) {
  PlugAndInit(86);
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 100), 1);
  // The clipboard held open by another application.
  ASSERT_EQ(ZVCDraw_ClipboardOpen(), 1);
  // With the clipboard already open the export answers -8, and after the close the clipboard is
  // still empty.
  EXPECT_EQ(ZVC_CaptureRgbDataToClipboard(0), -8);
  ASSERT_EQ(ZVCDraw_ClipboardClose(), 1);
  EXPECT_TRUE(ClipboardDib().empty());
  // A capture that fails answers its own code.
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ZERO, 1, 0), 1);
  // A failed capture answers -14, not the clipboard's -8, and leaves the clipboard empty; index 5
  // lies outside the table and answers -5.
  EXPECT_EQ(ZVC_CaptureRgbDataToClipboard(0), -14);
  EXPECT_TRUE(ClipboardDib().empty());
  EXPECT_EQ(ZVC_CaptureRgbDataToClipboard(5), -5);
}

// The clipboard capture writes its lines at the level of the image files.
TEST_F(Clipboard, LinesAtTheLevelOfTheImageFiles) {
  using namespace export_table;
  const std::vector<Row> rows = {
      {"ZVC_CaptureRgbDataToClipboard", 0, "ZVCAPI:: ++ ZVC_CaptureRgbDataToClipboard(0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_CaptureRgbDataToClipboard)(i); }},
  };
  // Threshold 0 expects the row's entry and exit lines, threshold 1 expects neither.
  CheckLinesAtTheirLevels(rows, [] { ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 10, 0x1418, 0x1803), 1); }, {0, 1});
}

}  // namespace
