// Showing one preview frame: region overlays, the preview callbacks and the
// recording (under no lock, so a callback may call the exports it is
// allowed to), then the drawing into the application's window (under the
// display lock); the preview bitmap header that describes the display
// buffer, and the window and callback setters.
#include <cstring>

#include "ZVCApi.h"
#include "pipeline/preview/run_owner.h"
#include "platform/drawing.h"

namespace zvc {

namespace {
// The bits a colour preview delivers for an effective Bayer mode; 0 for a
// mode outside 0..23.
int ColourPreviewBits(int bayerMode) {
  if (bayerMode >= 0 && bayerMode <= 7) return 24;
  if (bayerMode >= 8 && bayerMode <= 15) return 32;
  if (bayerMode >= 16 && bayerMode <= 23) return 8;
  return 0;
}

// A header's size fields for a frame of width x height pixels at `bits`
// (positive height: the display buffer is bottom-up).
void SetFrameSize(platform::BitmapInfoHeader* h, int width, int height, int bits) {
  h->biWidth = width;
  h->biHeight = height;
  h->biBitCount = static_cast<uint16_t>(bits);
  h->biSizeImage = static_cast<uint32_t>(bits / 8) * static_cast<uint32_t>(height) * static_cast<uint32_t>(width);
  h->biClrUsed = bits > 0 && bits <= 8 ? (1u << bits) : 0;
}

// Copies unpadded rows into DIB rows padded to four bytes, or back.
void CopyRows(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t rowBytes, int rows) {
  for (int y = 0; y < rows; ++y) std::memcpy(to + y * toStride, from + y * fromStride, rowBytes);
}
}  // namespace

int RunOwner::InitBitmapInfo() {
  platform::CriticalSectionLock display(m_csDisplay);
  platform::InitGreyBitmapInfo(&m_BitmapInfo, 0, 0, 0);
  m_BitmapInfo.bmiHeader.biSizeImage = 0;
  m_BitmapInfo.bmiHeader.biClrUsed = 0;
  PublishBitmapInfo();
  return RET_SUCCESS;
}

int RunOwner::UpdatePreviewBitmapInfo() {
  platform::CriticalSectionLock display(m_csDisplay);
  platform::BitmapInfoHeader& h = m_BitmapInfo.bmiHeader;
  if (h.biSize == 0) platform::InitGreyBitmapInfo(&m_BitmapInfo, 0, 0, 0);
  int bits = h.biBitCount;
  const int mode = m_Road.PreviewMode();
  if (mode == 0) {
    bits = 8;
  } else if (mode == 1) {
    bits = ColourPreviewBits(m_Host.Orientation().bayerModeEffective);
    if (bits == 0) return RET_NOTSUPPORT;
  }
  const FieldOfView preview = m_Host.FieldOfViewRecord(kPreviewFov);
  SetFrameSize(&h, preview.nWidth, preview.nHeight, bits);
  PublishBitmapInfo();
  return RET_SUCCESS;
}

int RunOwner::PreviewBitCount() {
  platform::CriticalSectionLock display(m_csDisplay);
  return m_BitmapInfo.bmiHeader.biBitCount;
}

void RunOwner::PublishBitmapInfo() {
  std::lock_guard<platform::Mutex> copy(m_mtxBitmapInfoCopy);
  m_BitmapInfoCopy = m_BitmapInfo;
}

platform::BitmapInfo RunOwner::PreviewBitmapInfo() {
  std::lock_guard<platform::Mutex> copy(m_mtxBitmapInfoCopy);
  return m_BitmapInfoCopy;
}

platform::BitmapInfo RunOwner::FrameHeader(int bitCount) {
  platform::BitmapInfo header;
  {
    platform::CriticalSectionLock display(m_csDisplay);
    header = m_BitmapInfo;
  }
  SetFrameSize(&header.bmiHeader, m_RunWindow.nWidth, m_RunWindow.nHeight, bitCount);
  return header;
}

int RunOwner::PreviewSetMode(int mode) {
  if (mode < 0 || mode > 1) return RET_PARAMERROR;
  platform::CriticalSectionLock display(m_csDisplay);
  const ConversionScope convert(m_Road);
  if (mode == m_Road.PreviewMode()) return RET_SUCCESS;
  m_Road.SetPreviewMode(mode);
  return UpdatePreviewBitmapInfo();
}

void RunOwner::PreviewSetPos(void* window, int x, int y, int width, int height) {
  platform::CriticalSectionLock display(m_csDisplay);
  m_hPreviewWnd = window;
  m_nPreviewX = x;
  m_nPreviewY = y;
  m_nPreviewWidth = width;
  m_nPreviewHeight = height;
}

void RunOwner::PreviewGetPos(int* x, int* y, int* width, int* height) {
  platform::CriticalSectionLock display(m_csDisplay);
  if (x != nullptr) *x = m_nPreviewX;
  if (y != nullptr) *y = m_nPreviewY;
  if (width != nullptr) *width = m_nPreviewWidth;
  if (height != nullptr) *height = m_nPreviewHeight;
}

int RunOwner::PreviewSetCallback(PreviewCallback callback, void* context) {
  // Not while a show uses the old one (from another thread): the
  // application may free the old context once this answers.
  std::unique_lock<platform::Mutex> callbacks(m_mtxCallbacks);
  m_Callbacks.callback = m_CallbacksSaved.callback = callback;
  m_Callbacks.context = context;
  if (MayWaitForShow()) WaitNoShowLocked(callbacks, platform::kInfinite);
  return RET_SUCCESS;
}

int RunOwner::PreviewSetCallbackEx(PreviewCallbackEx callback, void* context) {
  std::unique_lock<platform::Mutex> callbacks(m_mtxCallbacks);
  m_Callbacks.callbackEx = m_CallbacksSaved.callbackEx = callback;
  m_Callbacks.contextEx = context;
  if (MayWaitForShow()) WaitNoShowLocked(callbacks, platform::kInfinite);
  return RET_SUCCESS;
}

void RunOwner::ShowData_DrawRegions(const platform::BitmapInfo& header) {
  // The overlay walks rows padded to four bytes, as the bitmap header
  // describes them; the buffer has room for that at every bit count.
  const platform::BitmapInfoHeader& h = header.bmiHeader;
  const size_t padded = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4 * static_cast<size_t>(h.biHeight);
  if (padded > m_nDisplayBufferBytes) return;
  m_Host.Auto().ShowData_DrawRegions(m_pDisplayBuffer.get(), h.biWidth, h.biHeight, h.biBitCount);
}

void RunOwner::ShowData_For_Preview(int bitCount, bool newFrame, const CallbackSet& callbacks, bool onReadingThread) {
  m_Log.Print(3, "CDevice:: ++ ShowData_For_Preview() ");
  uint8_t* frame = m_pDisplayBuffer.get();
  platform::BitmapInfo header = FrameHeader(bitCount);
  const int w = header.bmiHeader.biWidth, rows = header.bmiHeader.biHeight, bits = bitCount;
  if (frame == nullptr || w <= 0 || rows <= 0 || bits <= 0) {
    m_Log.Print(3, "CDevice:: -- ShowData_For_Preview() ");
    return;
  }
  void* window;
  {
    platform::CriticalSectionLock display(m_csDisplay);
    window = m_hPreviewWnd;
  }
  platform::WindowDC dc(window);
  const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bits / 8);
  const size_t dibStride = platform::DibStride(w, bits);
  // The frame, the overlays, the callbacks and the recording, in the show
  // in flight and under no lock: a stop or a callback setter waits for the
  // show, and a recording holds every new frame a callback saw.
  ShowData_DrawRegions(header);
  const int previousMode = platform::SetStretchBltMode(
      dc.get(), callbacks.callbackEx != nullptr ? platform::kStretchHalftone : platform::kStretchColorOnColor);
  if (callbacks.callbackEx != nullptr) platform::SetBrushOrgEx(dc.get(), 0, 0);
  {
    // A callback may wait for whoever pauses the preview meanwhile; drawing
    // and recording wait for no one.
    const bool callsApplication = callbacks.callback != nullptr || callbacks.callbackEx != nullptr;
    const PreviewReadGate::HeldUp held(m_Gate, onReadingThread && callsApplication);
    if (callbacks.callback != nullptr) {
      m_Log.Print(3, "CDevice:: >> ShowData_For_Preview() -> Preview Callback.(m_pfPreviewCallback = 0x%p)",
                  reinterpret_cast<void*>(callbacks.callback));
      platform::CallApplication("preview callback", callbacks.callback, frame, w, rows, bits, callbacks.context);
      m_Log.Print(3, "CDevice:: >> ShowData_For_Preview() -> Leave Preview Callback.");
    }
    if (callbacks.callbackEx != nullptr) {
      // The callback draws on a copy of the frame; what it draws becomes
      // part of the frame.
      platform::MemoryDib memory(dc.get(), &header);
      if (memory.ok()) {
        CopyRows(frame, rowBytes, memory.bits(), dibStride, rowBytes, rows);
        platform::CallApplication("preview callback (extended)", callbacks.callbackEx, memory.dc(), frame, w, rows,
                                  bits, callbacks.contextEx);
        CopyRows(memory.bits(), dibStride, frame, rowBytes, rowBytes, rows);
      }
    }
  }
  // A paused preview redraws its last frame: only new frames are recorded.
  if (newFrame) m_Host.WriteRecordingFrame(frame, header.bmiHeader.biSizeImage);
  {
    platform::CriticalSectionLock display(m_csDisplay);
    if (m_nPreviewWidth > 0 && m_nPreviewHeight > 0) {
      // The display buffer's rows are unpadded; a DIB's are padded to four
      // bytes, so rows of another length are drawn from a padded copy.
      const uint8_t* dib = frame;
      if (rowBytes != dibStride) {
        m_vecPaddedRows.resize(dibStride * static_cast<size_t>(rows));
        CopyRows(frame, rowBytes, m_vecPaddedRows.data(), dibStride, rowBytes, rows);
        dib = m_vecPaddedRows.data();
      }
      platform::StretchDIBits(dc.get(), m_nPreviewX, m_nPreviewY, m_nPreviewWidth, m_nPreviewHeight, 0, 0, w, rows, dib,
                              &header);
    }
  }
  platform::SetStretchBltMode(dc.get(), previousMode);
  m_Log.Print(3, "CDevice:: -- ShowData_For_Preview() ");
}

}  // namespace zvc
