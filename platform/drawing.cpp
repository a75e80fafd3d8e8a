/*
 * Keeps a small set of the platform's drawing calls in memory: window surfaces of 0x00RRGGBB
 * pixels, device contexts that draw on a window or, as memory contexts, on a selected DIB section,
 * and a one-slot clipboard holding a DIB. Each handle is the address of an object held by a shared
 * pointer in one registry, and each call looks its handle up under the registry lock, so an
 * unknown or destroyed handle fails. Pixel writes all go through PaintOn, which clips them and,
 * for windows, takes the surface lock. The ZVCDraw_ functions wrap these for the application,
 * giving 1 for success and negative codes for failure.
 */
#include "platform/drawing.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "include/ZVCDraw.h"
#include "platform/sync/sync.h"

namespace zvc::platform {

namespace {

// Bounds every allocation: a 16384 x 16384 window is 268,435,456 pixels, 1 GiB at four bytes each.
constexpr int kMaxSurfaceSide = 16384;

// Width and height are set before the surface is registered and never change, so they are read
// without its lock.
struct WindowSurface {
  int width = 0;
  int height = 0;
  Mutex mutex{LockId::kDrawingSurface};  // pixels and draw count
  std::vector<uint32_t> pixels;          // top row first, 0x00RRGGBB
  // Raised once per StretchDIBits onto the window; SetPixel and FillRect leave it alone.
  uint32_t drawCount = 0;
};

struct DibSection {
  BitmapInfo info{};
  std::vector<uint8_t> bits;  // padded rows as the header describes
  // DeleteObject refuses while this is above zero; changed only under the registry lock.
  int selectedInto = 0;       // contexts it is selected into
};

struct DeviceContext {
  std::shared_ptr<WindowSurface> window;  // a window context; null draws nowhere
  // True for contexts from CreateCompatibleDC; only these accept SelectObject.
  bool memory = false;
  std::shared_ptr<DibSection> section;  // a memory context's bitmap
  // Stored and returned by SetStretchBltMode, but drawing does not read it.
  int stretchMode = kStretchColorOnColor;
};

// Every live handle is an object of the registry; a handle not found there
// is refused, so a stale handle never reaches freed memory.
struct Registry {
  // Guards the three maps and the clipboard state; a handle is valid exactly while its map holds
  // it.
  Mutex mutex{LockId::kDrawingRegistry};
  std::map<void*, std::shared_ptr<WindowSurface>> windows;
  std::map<void*, std::shared_ptr<DeviceContext>> contexts;
  std::map<void*, std::shared_ptr<DibSection>> sections;
  // Only SetClipboardDib checks this; clearing and reading work while closed.
  bool clipboardOpen = false;
  std::vector<uint8_t> clipboard;
};

Registry& Reg() {
  static Registry* registry = new Registry;  // outlives every static user
  return *registry;
}

// Copies the shared pointer out under the lock, so the object stays alive for the caller even if
// its handle is destroyed meanwhile; null for an unknown handle.
template <class T>
std::shared_ptr<T> Find(std::map<void*, std::shared_ptr<T>>& map, void* handle) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  auto it = map.find(handle);
  return it == map.end() ? nullptr : it->second;
}

// Only uncompressed single-plane DIBs of 8, 24 or 32 bits, width 1..16384 and height of either
// sign up to 16384 in size; a negative height means top-down rows.
bool ValidDibHeader(const BitmapInfoHeader& h) {
  return h.biSize >= sizeof(BitmapInfoHeader) && h.biWidth > 0 && h.biHeight != 0 && h.biWidth <= kMaxSurfaceSide &&
         h.biHeight <= kMaxSurfaceSide && h.biHeight >= -kMaxSurfaceSide && h.biPlanes == 1 &&
         (h.biBitCount == 8 || h.biBitCount == 24 || h.biBitCount == 32) && h.biCompression == 0;
}

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }

// The nearest entry of a grey palette for a colour.
uint8_t GreyIndex(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // Rounded weights per thousand: pure red 255 gives (76245 + 500) / 1000 = 76, white gives 255.
  return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Reads pixel (x, y from the top) of a DIB as 0x00RRGGBB.
uint32_t DibPixel(const uint8_t* bits, const BitmapInfo& info, size_t stride, int x, int y) {
  const BitmapInfoHeader& h = info.bmiHeader;
  const int rows = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  // Positive heights store rows bottom-up, so with 4 rows the top row y = 0 is stored row 3.
  const size_t row = static_cast<size_t>(h.biHeight > 0 ? rows - 1 - y : y);
  const uint8_t* p = bits + row * stride;
  switch (h.biBitCount) {
    case 8: {
      // The header's palette is honoured here, whatever its colours.
      const RgbQuad& q = info.bmiColors[p[x]];
      return Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 24: p += static_cast<size_t>(x) * 3; return Rgb(p[2], p[1], p[0]);
    // Reached only for 32 bits, the one other count ValidDibHeader admits; the fourth byte is
    // ignored.
    default: p += static_cast<size_t>(x) * 4; return Rgb(p[2], p[1], p[0]);
  }
}

void PutDibPixel(DibSection& s, int x, int y, uint32_t rgb) {
  const BitmapInfoHeader& h = s.info.bmiHeader;
  const int rows = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  // Dropping out-of-range points is what clips drawing on a section.
  if (x < 0 || y < 0 || x >= h.biWidth || y >= rows) return;
  const size_t row = static_cast<size_t>(h.biHeight > 0 ? rows - 1 - y : y);
  uint8_t* p = s.bits.data() + row * DibStride(h.biWidth, h.biBitCount);
  switch (h.biBitCount) {
    // The grey level is stored as the index, which shows the colour only under a grey palette like
    // the one InitGreyBitmapInfo builds.
    case 8: p[x] = GreyIndex(rgb); break;
    case 24:
      p += static_cast<size_t>(x) * 3;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
      break;
    default:
      p += static_cast<size_t>(x) * 4;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
      break;
  }
}

// Writes pixels into what a context draws on: a window surface (under its
// lock, counted as one drawing) or a selected DIB section. `put` is called
// with a pixel writer for the duration.
template <class Paint>
bool PaintOn(DcHandle dc, bool countsAsDrawing, Paint&& paint) {
  // The shared pointer keeps the context, and through it its window or section, alive for the
  // whole paint.
  const std::shared_ptr<DeviceContext> ctx = Find(Reg().contexts, dc);
  if (!ctx) return false;
  if (ctx->memory) {
    // A memory context with no section selected fails.
    if (!ctx->section) return false;
    DibSection& s = *ctx->section;
    const int rows = s.info.bmiHeader.biHeight > 0 ? s.info.bmiHeader.biHeight : -s.info.bmiHeader.biHeight;
    paint(s.info.bmiHeader.biWidth, rows, [&](int x, int y, uint32_t rgb) { PutDibPixel(s, x, y, rgb); });
    return true;
  }
  if (!ctx->window) return true;  // the screen: drawn, but nobody sees it
  WindowSurface& w = *ctx->window;
  // The lock is held through the whole paint, so ReadWindowSurface and the draw count see a
  // drawing either not begun or finished.
  std::lock_guard<Mutex> lock(w.mutex);
  paint(w.width, w.height, [&](int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < w.width && y < w.height) w.pixels[static_cast<size_t>(y) * w.width + x] = rgb;
  });
  if (countsAsDrawing) ++w.drawCount;
  return true;
}

}  // namespace

// Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, rounded up to 96, so 12
// bytes.
size_t DibStride(int width, int bitCount) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

// Entry i of the palette is level i, so an 8-bit index is its grey level; for 3 x 2 pixels at 24
// bits biSizeImage is 12 x 2 = 24 and biClrUsed 0, for 8 bits biClrUsed is 256.
void InitGreyBitmapInfo(BitmapInfo* info, int width, int height, int bitCount) {
  std::memset(info, 0, sizeof *info);
  BitmapInfoHeader& h = info->bmiHeader;
  h.biSize = sizeof(BitmapInfoHeader);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bitCount);
  h.biSizeImage =
      static_cast<uint32_t>(DibStride(width, bitCount) * static_cast<size_t>(height < 0 ? -height : height));
  h.biClrUsed = bitCount <= 8 ? (1u << bitCount) : 0;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    info->bmiColors[i] = RgbQuad{v, v, v, 0};
  }
}

WindowHandle CreateWindowSurface(int width, int height) {
  // A new surface is black and its address is its handle; null also on allocation failure.
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
  try {
    auto surface = std::make_shared<WindowSurface>();
    surface->width = width;
    surface->height = height;
    surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Registered only after the pixels exist, so a failed allocation leaves nothing behind.
    std::lock_guard<Mutex> lock(Reg().mutex);
    Reg().windows[surface.get()] = surface;
    return surface.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool IsWindowSurface(WindowHandle window) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  return Reg().windows.count(window) == 1;
}

bool DestroyWindowSurface(WindowHandle window) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  // Only the handle goes: contexts made from the window keep it alive and still draw on it.
  return Reg().windows.erase(window) == 1;
}

bool GetWindowSurfaceSize(WindowHandle window, int* width, int* height) {
  const auto w = Find(Reg().windows, window);
  if (!w) return false;
  if (width != nullptr) *width = w->width;
  if (height != nullptr) *height = w->height;
  return true;
}

bool ReadWindowSurface(WindowHandle window, uint8_t* bgrx, size_t bytes) {
  const auto w = Find(Reg().windows, window);
  if (!w || bgrx == nullptr) return false;
  std::lock_guard<Mutex> lock(w->mutex);
  // The buffer must hold width x height x 4 bytes (640 x 480 needs 1,228,800), otherwise nothing
  // is written; output is top row first, as B, G, R, 0.
  if (bytes < w->pixels.size() * 4) return false;
  for (size_t i = 0; i < w->pixels.size(); ++i) {
    const uint32_t p = w->pixels[i];
    bgrx[4 * i] = p & 0xFF;
    bgrx[4 * i + 1] = (p >> 8) & 0xFF;
    bgrx[4 * i + 2] = (p >> 16) & 0xFF;
    bgrx[4 * i + 3] = 0;
  }
  return true;
}

bool GetWindowDrawCount(WindowHandle window, uint32_t* count) {
  const auto w = Find(Reg().windows, window);
  if (!w || count == nullptr) return false;
  std::lock_guard<Mutex> lock(w->mutex);
  *count = w->drawCount;
  return true;
}

DcHandle GetDC(WindowHandle window) {
  try {
    auto ctx = std::make_shared<DeviceContext>();
    std::lock_guard<Mutex> lock(Reg().mutex);
    auto it = Reg().windows.find(window);
    // An unknown or null window still gives a context, one with no window, which PaintOn treats as
    // the screen: painting succeeds and shows nowhere.
    if (it != Reg().windows.end()) ctx->window = it->second;  // kept alive while the context lives
    Reg().contexts[ctx.get()] = ctx;
    return ctx.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A context from GetDC is freed at release.
void ReleaseDC(DcHandle dc) { DeleteDC(dc); }

// The argument is ignored; the context paints nothing until SelectObject gives it a section.
DcHandle CreateCompatibleDC(DcHandle) {
  try {
    auto ctx = std::make_shared<DeviceContext>();
    ctx->memory = true;
    std::lock_guard<Mutex> lock(Reg().mutex);
    Reg().contexts[ctx.get()] = ctx;
    return ctx.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DeleteDC(DcHandle dc) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  auto it = Reg().contexts.find(dc);
  if (it == Reg().contexts.end()) return;
  // Releasing the hold on the section first lets DeleteObject free it afterwards; an unknown
  // handle is ignored.
  if (it->second->section) --it->second->section->selectedInto;
  Reg().contexts.erase(it);
}

// Copies header and palette, allocates zeroed padded rows and hands their address out through
// bits.
BitmapHandle CreateDIBSection(const BitmapInfo* info, uint8_t** bits) {
  if (info == nullptr || !ValidDibHeader(info->bmiHeader)) return nullptr;
  try {
    auto section = std::make_shared<DibSection>();
    section->info = *info;
    const BitmapInfoHeader& h = info->bmiHeader;
    section->bits.assign(
        DibStride(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight > 0 ? h.biHeight : -h.biHeight), 0);
    std::lock_guard<Mutex> lock(Reg().mutex);
    Reg().sections[section.get()] = section;
    if (bits != nullptr) *bits = section->bits.data();
    return section.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BitmapHandle SelectObject(DcHandle dc, BitmapHandle bitmap) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  auto c = Reg().contexts.find(dc);
  // Only a memory context takes a section; null here means failure, as it also means no previous
  // section.
  if (c == Reg().contexts.end() || !c->second->memory) return nullptr;
  std::shared_ptr<DibSection> next;
  if (bitmap != nullptr) {
    auto s = Reg().sections.find(bitmap);
    if (s == Reg().sections.end()) return nullptr;
    next = s->second;
    // The new section is counted before the old one is released, so reselecting the current
    // section keeps its count; a null bitmap just deselects.
    ++next->selectedInto;
  }
  BitmapHandle previous = c->second->section.get();
  if (c->second->section) --c->second->section->selectedInto;
  c->second->section = next;
  return previous;
}

bool DeleteObject(BitmapHandle bitmap) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  auto s = Reg().sections.find(bitmap);
  // Refused while any context has the section selected, so a context never loses its bitmap.
  if (s == Reg().sections.end() || s->second->selectedInto > 0) return false;
  Reg().sections.erase(s);
  return true;
}

int SetStretchBltMode(DcHandle dc, int mode) {
  const auto ctx = Find(Reg().contexts, dc);
  // 0 for an unknown context, otherwise the mode it replaced.
  if (!ctx) return 0;
  const int previous = ctx->stretchMode;
  ctx->stretchMode = mode;
  return previous;
}

// The origin is not kept; only the handle is checked.
bool SetBrushOrgEx(DcHandle dc, int, int) { return Find(Reg().contexts, dc) != nullptr; }

int StretchDIBits(DcHandle dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BitmapInfo* info) {
  if (bits == nullptr || info == nullptr || !ValidDibHeader(info->bmiHeader)) return 0;
  if (destWidth < 1 || destHeight < 1 || srcWidth < 1 || srcHeight < 1) return 0;
  const BitmapInfoHeader& h = info->bmiHeader;
  const int rows = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  const size_t stride = DibStride(h.biWidth, h.biBitCount);
  const auto* src = static_cast<const uint8_t*>(bits);
  // Both scalings are nearest neighbour: the stretch modes differ only in
  // quality on a real display. As on a real device context, the drawing is
  // clipped to the surface: only its visible part costs time or memory,
  // however large the rectangle asked for.
  const bool drawn = PaintOn(dc, true, [&](int targetWidth, int targetHeight, auto&& put) {
    // Clipped in 64 bits to the target: yDest = -10, destHeight 100 and a 50-row target draw rows
    // 10 through 59, landing on y 0 to 49.
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{yDest});
    const int64_t lastRow = std::min<int64_t>(destHeight, int64_t{targetHeight} - yDest);
    const int64_t firstCol = std::max<int64_t>(0, -int64_t{xDest});
    const int64_t lastCol = std::min<int64_t>(destWidth, int64_t{targetWidth} - xDest);
    if (firstRow >= lastRow || firstCol >= lastCol) return;
    std::vector<int64_t> columns(static_cast<size_t>(lastCol - firstCol));
    for (int64_t dx = firstCol; dx < lastCol; ++dx)
      columns[static_cast<size_t>(dx - firstCol)] = xSrc + dx * srcWidth / destWidth;
    for (int64_t dy = firstRow; dy < lastRow; ++dy) {
      const int64_t sy = ySrc + dy * srcHeight / destHeight;
      // Source rows and columns outside the bitmap are skipped, leaving those target pixels as
      // they were.
      if (sy < 0 || sy >= rows) continue;
      for (int64_t dx = firstCol; dx < lastCol; ++dx) {
        const int64_t sx = columns[static_cast<size_t>(dx - firstCol)];
        if (sx < 0 || sx >= h.biWidth) continue;
        put(static_cast<int>(xDest + dx), static_cast<int>(yDest + dy),
            DibPixel(src, *info, stride, static_cast<int>(sx), static_cast<int>(sy)));
      }
    }
  });
  // srcHeight even when nothing fell inside the surface; 0 for a bad header, an empty rectangle or
  // a context that cannot paint.
  return drawn ? srcHeight : 0;
}

bool SetPixel(DcHandle dc, int x, int y, uint32_t rgb) {
  // The top byte is masked off; an off-surface point succeeds without drawing and is not counted.
  return PaintOn(dc, false, [&](int, int, auto&& put) { put(x, y, rgb & 0xFFFFFF); });
}

bool FillRect(DcHandle dc, int x, int y, int width, int height, uint32_t rgb) {
  // Negative sizes fail; zero sizes succeed drawing nothing; the far edges are summed in 64 bits
  // so x + width cannot overflow.
  if (width < 0 || height < 0) return false;
  return PaintOn(dc, false, [&](int targetWidth, int targetHeight, auto&& put) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);  // clipped to the surface
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + width, targetWidth));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + height, targetHeight));
    for (int py = y0; py < y1; ++py)
      for (int px = x0; px < x1; ++px) put(px, py, rgb & 0xFFFFFF);
  });
}

bool OpenClipboard() {
  std::lock_guard<Mutex> lock(Reg().mutex);
  // There is no owner: a second open fails until any caller closes.
  if (Reg().clipboardOpen) return false;
  Reg().clipboardOpen = true;
  return true;
}

void CloseClipboard() {
  std::lock_guard<Mutex> lock(Reg().mutex);
  Reg().clipboardOpen = false;
}

void EmptyClipboard() {
  std::lock_guard<Mutex> lock(Reg().mutex);
  Reg().clipboard.clear();
}

bool SetClipboardDib(std::vector<uint8_t> dib) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  if (!Reg().clipboardOpen) return false;
  // Moved in, so the caller's bytes are not copied.
  Reg().clipboard = std::move(dib);
  return true;
}

bool GetClipboardDib(std::vector<uint8_t>* dib) {
  std::lock_guard<Mutex> lock(Reg().mutex);
  // The copy out may throw bad_alloc, which ZVCDraw_ClipboardGetDib turns into -2.
  if (Reg().clipboard.empty()) return false;
  *dib = Reg().clipboard;
  return true;
}

MemoryDib::MemoryDib(DcHandle compatibleWith, const BitmapInfo* info) {
  m_hDC = CreateCompatibleDC(compatibleWith);
  if (m_hDC == nullptr) return;
  // Each step runs only if the one before succeeded; a failed step leaves its handle null.
  m_hSection = CreateDIBSection(info, &m_pBits);
  if (m_hSection != nullptr) m_hPrevious = SelectObject(m_hDC, m_hSection);
}

MemoryDib::~MemoryDib() {
  // The previous selection goes back first so the section's count drops to zero; otherwise
  // DeleteObject would refuse it.
  if (m_hDC != nullptr && m_hSection != nullptr) SelectObject(m_hDC, m_hPrevious);
  if (m_hSection != nullptr) DeleteObject(m_hSection);
  if (m_hDC != nullptr) DeleteDC(m_hDC);
}

}  // namespace zvc::platform

// ---- the application side (include/ZVCDraw.h)

using namespace zvc::platform;

ZVC_EXPORT ZVC_HWND ZVCDraw_CreateWindow(int nWidth, int nHeight) { return CreateWindowSurface(nWidth, nHeight); }

ZVC_EXPORT int ZVCDraw_DestroyWindow(ZVC_HWND hWnd) { return DestroyWindowSurface(hWnd) ? 1 : -1; }

ZVC_EXPORT int ZVCDraw_GetWindowSize(ZVC_HWND hWnd, int* pnWidth, int* pnHeight) {
  return GetWindowSurfaceSize(hWnd, pnWidth, pnHeight) ? 1 : -1;
}

// A 32-bit size suffices: the largest window needs 1 GiB.
ZVC_EXPORT int ZVCDraw_GetWindowPixels(ZVC_HWND hWnd, uint8_t* pBgrx, uint32_t nBufferBytes) {
  return ReadWindowSurface(hWnd, pBgrx, nBufferBytes) ? 1 : -1;
}

ZVC_EXPORT int ZVCDraw_GetWindowDrawCount(ZVC_HWND hWnd, uint32_t* pnCount) {
  return GetWindowDrawCount(hWnd, pnCount) ? 1 : -1;
}

ZVC_EXPORT int ZVCDraw_SetPixel(ZVC_HDC hDC, int x, int y, uint32_t rgb) { return SetPixel(hDC, x, y, rgb) ? 1 : -1; }

ZVC_EXPORT int ZVCDraw_FillRect(ZVC_HDC hDC, int x, int y, int nWidth, int nHeight, uint32_t rgb) {
  return FillRect(hDC, x, y, nWidth, nHeight, rgb) ? 1 : -1;
}

ZVC_EXPORT int ZVCDraw_ClipboardOpen(void) { return OpenClipboard() ? 1 : -8; }

ZVC_EXPORT int ZVCDraw_ClipboardClose(void) {
  CloseClipboard();
  return 1;
}

ZVC_EXPORT int ZVCDraw_ClipboardClear(void) {
  EmptyClipboard();
  return 1;
}

// Sets the size before checking the buffer: a null pDib just reports it, so callers can size a
// buffer and call again; a short buffer gets -1 with the size set, an empty clipboard -8 with size
// 0.
ZVC_EXPORT int ZVCDraw_ClipboardGetDib(uint8_t* pDib, uint32_t nBufferBytes, uint32_t* pnDibBytes) {
  if (pnDibBytes == nullptr) return -1;
  std::vector<uint8_t> dib;
  try {
    if (!GetClipboardDib(&dib)) {
      *pnDibBytes = 0;
      return -8;
    }
  } catch (const std::bad_alloc&) {
    return -2;
  }
  *pnDibBytes = static_cast<uint32_t>(dib.size());
  if (pDib == nullptr) return 1;
  if (nBufferBytes < dib.size()) return -1;
  std::memcpy(pDib, dib.data(), dib.size());
  return 1;
}
