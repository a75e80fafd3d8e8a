// Colour correction of one camera: three 256-entry tables (red, green, blue)
// that map each channel of a demosaiced frame. They come from shifts
// (entry = input + shift), from a one-shot measurement on the next raw frame
// (mean shifts or histogram equalisation by Bayer phase), from the
// white-balance measurement, or from a table file ("ZVCC", 812 bytes).
//
// Setters and file operations run on application threads, the measurement
// on the thread that post-processes raw frames and the application on the
// thread that converts them; one lock keeps the settings and tables whole
// between them. Callbacks run on the measuring thread, outside the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pipeline/corrections/correction_tables.h"
#include "platform/sync/sync.h"

namespace zvc {

// Called after a mode-1 measurement with its shifts.
using ColourCorrectCallback = void (*)(bool success, int redShift, int greenShift, int blueShift, void* context);

// A region of a frame in absolute pixel coordinates.
struct FrameRegion {
  int x = 0, y = 0, width = 0, height = 0;
};

// The 812 bytes of a table file, decoded.
struct ColourCorrectFile {
  uint32_t deviceType = 0;
  int32_t mode = 0;
  int32_t shift[3] = {};    // red, green, blue
  int32_t target[3] = {};   // red, green, blue
  ByteTable table[3] = {};  // red, green, blue
};
constexpr size_t kColourCorrectHeaderBytes = 44;
constexpr size_t kColourCorrectFileBytes = kColourCorrectHeaderBytes + 3 * 256;

void EncodeColourCorrectFile(const ColourCorrectFile& file, uint8_t out[kColourCorrectFileBytes]);
// 1; -8 when fewer than the header's bytes (or a short table) arrive; -15
// for a foreign header or a size that is not the file's, or shifts outside
// -255..255.
int DecodeColourCorrectFile(const uint8_t* data, size_t size, ColourCorrectFile* file);

class ColourCorrection {
 public:
  enum Mode : int { kOff = 0, kMeanShifts = 1, kEqualise = 2, kEqualiseGrey = 3, kWhiteBalance = 4 };
  enum Channel : int { kRed = 0, kGreen = 1, kBlue = 2 };

  // The defaults: targets 180, mode 0, shifts 0, identity tables, nothing
  // pending or loaded. A monochrome camera refuses the mode and callback.
  explicit ColourCorrection(bool mono = false);
  // Set when the camera's capabilities are known, before frames flow.
  void SetMonochrome(bool mono) { m_bMono = mono; }

  int ColorCorrectSet(int mode, int redTarget, int greenTarget, int blueTarget);
  int ColorCorrectGetEx(int* mode, int* redTarget, int* greenTarget, int* blueTarget) const;
  int ColorCorrectSetCallback(ColourCorrectCallback callback, void* context);
  // Clamps to -255..255 and rebuilds that channel's table. 1.
  int SetShift(Channel channel, int shift);
  int GetShift(Channel channel) const;
  bool IsColorCorrectTableLoad() const;

  // Mode 4's white-balance measurement writes the tables of its gains here.
  void SetTables(const ByteTable red, const ByteTable green, const ByteTable blue);
  void GetTables(ByteTable red, ByteTable green, ByteTable blue) const;

  // -8 in mode 0 or when the file cannot be written whole; else 1.
  int ColorCorrectTableSave(const char* path, uint32_t deviceType) const;
  // A null path resets mode, shifts and tables. Otherwise -8 for a file
  // that cannot be read or is short, -15 for one that is not a table file;
  // on any failure nothing changes. A load cancels a pending measurement.
  int ColorCorrectTableLoad(const char* path);
  // The same, from the file's bytes.
  int LoadTableBytes(const uint8_t* data, size_t size);

  // True while the one-shot step waits for the next raw frame (every mode
  // but 4, whose measurement is the white balance's, on the colour frame).
  bool RawMeasurementDue() const;
  // The one-shot measurement on an 8-bit raw frame (row stride = width),
  // over `region` clamped to the frame, the Bayer colours by `bayerPhase`
  // (0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG, from the frame's top-left pixel).
  // Measured pixels are darkened by 10, modulo 256.
  void RawData8_Do_ColorCorrect(uint8_t* frame, int width, int height, int bayerPhase, FrameRegion region);
  // In mode 4 with a measurement pending and a frame of B, G, R pixels
  // (24 or 32 bits): clears it and answers true, and the caller runs the
  // white-balance measurement before the application. An 8-bit frame (a
  // grey Bayer mode) leaves the request for the next colour frame.
  bool TakeWhiteBalanceMeasurement(int bitCount);
  // The tables over 24- or 32-bit B, G, R pixels in every non-zero mode.
  void RgbData8_Do_ColorCorrect(uint8_t* pixels, int width, int height, int bitCount) const;
  // True in every non-zero mode, with the tables by byte of a B, G, R pixel.
  bool ActiveTables(ByteTable tables[3]) const;

 private:
  void ResetLocked();

  bool m_bMono;
  mutable platform::Mutex m_mtx{platform::LockId::kColourCorrection};
  ColourCorrectCallback m_pfColorCorrectCallback = nullptr;
  void* m_lpColorCorrectContext = nullptr;
  int m_nColorCorrectMode = kOff;
  int m_nColorCorrectTarget[3] = {180, 180, 180};
  bool m_bColorCorrectOnce = false;
  int m_nShift[3] = {};
  ByteTable m_byColorCorrectTable[3] = {};
  bool m_bColorCorrectTableLoaded = false;
};

}  // namespace zvc
