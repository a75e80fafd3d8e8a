// The drawing layer: window surfaces behind opaque handles, device contexts
// on them or on DIB sections, DIB drawing, and a one-image clipboard. It
// stands in for the few window-system calls the preview and the clipboard
// capture need; the application side is include/ZVCDraw.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap_info.h"

namespace zvc::platform {

using WindowHandle = void*;
using DcHandle = void*;
using BitmapHandle = void*;

constexpr int kStretchColorOnColor = 3;
constexpr int kStretchHalftone = 4;

// Fills a 40-byte header for an uncompressed image (image size of padded
// rows) and a grey palette, entry i = i, i, i, 0.
void InitGreyBitmapInfo(BitmapInfo* info, int width, int height, int bitCount);
// Bytes of one DIB row: padded to four bytes.
size_t DibStride(int width, int bitCount);

// ---- window surfaces (the application's windows)
WindowHandle CreateWindowSurface(int width, int height);
bool DestroyWindowSurface(WindowHandle window);
// True for a window this layer made and has not destroyed.
bool IsWindowSurface(WindowHandle window);
bool GetWindowSurfaceSize(WindowHandle window, int* width, int* height);
// Top row first, blue, green, red, 0 per pixel.
bool ReadWindowSurface(WindowHandle window, uint8_t* bgrx, size_t bytes);
bool GetWindowDrawCount(WindowHandle window, uint32_t* count);

// ---- device contexts
// A context on the window (a null or unknown window gives a context that
// draws nowhere, as the screen would for us).
DcHandle GetDC(WindowHandle window);
void ReleaseDC(DcHandle dc);
// A memory context; it draws into the DIB section selected into it.
DcHandle CreateCompatibleDC(DcHandle dc);
void DeleteDC(DcHandle dc);
// A DIB section of the described size, bit count 8, 24 or 32 (8 with the
// info's palette); *bits points to its padded rows. Null on a bad header.
BitmapHandle CreateDIBSection(const BitmapInfo* info, uint8_t** bits);
// Selects a section into a memory context; answers the one selected before.
BitmapHandle SelectObject(DcHandle dc, BitmapHandle bitmap);
// Fails while the section is selected into a context.
bool DeleteObject(BitmapHandle bitmap);
int SetStretchBltMode(DcHandle dc, int mode);  // answers the previous mode, 0 on a bad handle
bool SetBrushOrgEx(DcHandle dc, int x, int y);
// Draws source rectangle (x, y from the top of the image) of a DIB into the
// destination rectangle, nearest-neighbour scaled and clipped. The DIB's
// rows are padded to four bytes; a positive height means bottom-up rows.
// Answers the number of source rows, 0 on failure.
int StretchDIBits(DcHandle dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BitmapInfo* info);
bool SetPixel(DcHandle dc, int x, int y, uint32_t rgb);
bool FillRect(DcHandle dc, int x, int y, int width, int height, uint32_t rgb);

// ---- clipboard (one packed DIB)
bool OpenClipboard();  // false while someone else holds it open
void CloseClipboard();
void EmptyClipboard();
bool SetClipboardDib(std::vector<uint8_t> dib);  // needs the clipboard open
bool GetClipboardDib(std::vector<uint8_t>* dib);

// RAII: a window's context, released on scope exit.
class WindowDC {
 public:
  explicit WindowDC(WindowHandle window) : m_hDC(GetDC(window)) {}
  ~WindowDC() { ReleaseDC(m_hDC); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  DcHandle get() const { return m_hDC; }

 private:
  DcHandle m_hDC;
};

// RAII: a memory context with a DIB section selected, undone in reverse.
class MemoryDib {
 public:
  MemoryDib(DcHandle compatibleWith, const BitmapInfo* info);
  ~MemoryDib();
  MemoryDib(const MemoryDib&) = delete;
  MemoryDib& operator=(const MemoryDib&) = delete;
  bool ok() const { return m_hDC != nullptr && m_hSection != nullptr; }
  DcHandle dc() const { return m_hDC; }
  uint8_t* bits() const { return m_pBits; }

 private:
  DcHandle m_hDC = nullptr;
  BitmapHandle m_hSection = nullptr;
  BitmapHandle m_hPrevious = nullptr;
  uint8_t* m_pBits = nullptr;
};

// RAII: the clipboard held open.
class ClipboardSession {
 public:
  ClipboardSession() : m_bOpen(OpenClipboard()) {}
  ~ClipboardSession() {
    if (m_bOpen) CloseClipboard();
  }
  ClipboardSession(const ClipboardSession&) = delete;
  ClipboardSession& operator=(const ClipboardSession&) = delete;
  bool open() const { return m_bOpen; }

 private:
  bool m_bOpen;
};

}  // namespace zvc::platform
