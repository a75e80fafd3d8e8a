/*
 * Keeps three 256-entry lookup tables, one per colour, and applies them to B, G, R frames; m_mtx
 * guards all settings and tables. The tables are filled in one of three ways: by per-channel
 * shifts, by loading a fixed-size file (DecodeColourCorrectFile, the inverse of
 * EncodeColourCorrectFile), or by a one-shot measurement. For the measurement, ColorCorrectSet
 * arms m_bColorCorrectOnce, and either the next raw frame or, in white balance mode,
 * TakeWhiteBalanceMeasurement consumes it. A raw measurement histograms a region of a Bayer frame,
 * turns the histogram into shifts or equalising tables under the lock, and posts the shifts to the
 * application's callback.
 */
#include "pipeline/corrections/colour_correction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/corrections/data_file.h"
#include "platform/sync/application_call.h"

namespace zvc {

namespace {

constexpr char kMagic[4] = {'Z', 'V', 'C', 'C'};
constexpr uint16_t kVersion = 1;

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

int ClampShift(int shift) { return std::clamp(shift, kShiftMin, kShiftMax); }

// The filter colour (ColourCorrection::Channel) of a pixel for a Bayer phase.
int BayerChannel(int phase, int x, int y) {
  // Each layout string lists the 2 x 2 Bayer cell row by row, indexed by 2 x (y & 1) + (x & 1).
  // Example: in phase 2, pixel (0, 0) is 'R' and (1, 0) is 'G'; in phase 0, pixel (1, 1) is 'R'.
  static const char* const kLayouts[4] = {"BGGR", "GRBG", "RGGB", "GBRG"};
  const char c = kLayouts[phase & 3][2 * (y & 1) + (x & 1)];
  return c == 'R' ? ColourCorrection::kRed : c == 'G' ? ColourCorrection::kGreen : ColourCorrection::kBlue;
}

struct Histograms {
  uint64_t count[256][3] = {};  // [value][channel]
  uint64_t pixels[3] = {};
  uint64_t sum[3] = {};
};

// Means to shifts, with the rounding each Bayer phase has always had:
// integer means for BGGR and RGGB, single-precision means with the
// difference truncated for GRBG, and rounded half up for GBRG.
int MeanShift(int phase, const Histograms& h, int channel) {
  const int g = ColourCorrection::kGreen;
  // Example for phase 0 or 2: a green sum of 1200 over 10 pixels gives 120, and a red sum of 460
  // over 5 gives 92, so the red shift is 28. Callers make sure every channel counted at least one
  // pixel, so no division is by zero.
  if (phase == 0 || phase == 2) {
    return static_cast<int>(h.sum[g] / h.pixels[g]) - static_cast<int>(h.sum[channel] / h.pixels[channel]);
  }
  const float difference = static_cast<float>(h.sum[g]) / static_cast<float>(h.pixels[g]) -
                           static_cast<float>(h.sum[channel]) / static_cast<float>(h.pixels[channel]);
  // Example: a difference of 27.4 gives 27 for GRBG and 27.9, so 27, for GBRG, while 27.6 gives 27
  // and 28. The cast truncates toward zero, so -3.7 gives -3 either way.
  return static_cast<int>(phase == 3 ? difference + 0.5f : difference);
}

// Cumulative histogram to a table: entry i = cumulative share x 255 in
// single precision, truncated (GRBG: rounded half up).
void EqualisingTable(const uint64_t* counts, size_t step, uint64_t total, bool rounded, uint8_t* table) {
  uint64_t cumulative = 0;
  for (int i = 0; i < 256; ++i) {
    // counts is read with a stride of step, so one channel's column of the [value][channel] array
    // can be walked directly. Example: with a total of 100, a cumulative 41 gives 104.55, stored
    // as 104, or as 105 when rounded.
    cumulative += counts[static_cast<size_t>(i) * step];
    float v = static_cast<float>(cumulative) / static_cast<float>(total) * 255.0f;
    if (rounded) v = std::clamp(v + 0.5f, 0.0f, 255.0f);
    table[i] = static_cast<uint8_t>(v);
  }
}

// Example in a 640 x 480 frame: x 600, y -20, width 100, height 50 becomes x 600, y 0, width 40,
// height 30. A region wholly outside the frame clamps to zero width and so measures the whole
// frame.
FrameRegion ClampRegion(FrameRegion r, int width, int height) {
  const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
  const int x1 = std::clamp(r.x + std::max(r.width, 0), x0, width);
  const int y1 = std::clamp(r.y + std::max(r.height, 0), y0, height);
  if (x1 == x0 || y1 == y0) return {0, 0, width, height};  // an empty region: the whole frame
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Layout: the magic, a zero 16-bit field, the version, the total file size, the device type and
// the mode. The three shifts follow at 20 and the three targets at 32, then the three tables in
// Channel index order.
void EncodeColourCorrectFile(const ColourCorrectFile& file, uint8_t out[kColourCorrectFileBytes]) {
  std::memcpy(out, kMagic, 4);
  PutU16(out + 4, 0);
  PutU16(out + 6, kVersion);
  PutU32(out + 8, static_cast<uint32_t>(kColourCorrectFileBytes));
  PutU32(out + 12, file.deviceType);
  PutU32(out + 16, static_cast<uint32_t>(file.mode));
  for (int c = 0; c < 3; ++c) {
    PutU32(out + 20 + 4 * c, static_cast<uint32_t>(file.shift[c]));
    PutU32(out + 32 + 4 * c, static_cast<uint32_t>(file.target[c]));
    std::memcpy(out + kColourCorrectHeaderBytes + 256 * c, file.table[c], 256);
  }
}

int DecodeColourCorrectFile(const uint8_t* data, size_t size, ColourCorrectFile* file) {
  // The header is checked before the full size. A buffer too short for a header fails; a wrong
  // header is another version; with a right header, a shorter buffer fails and a longer one is
  // another version.
  if (data == nullptr || size < kColourCorrectHeaderBytes) return RET_FAIL;
  if (std::memcmp(data, kMagic, 4) != 0 || GetU16(data + 4) != 0 || GetU16(data + 6) != kVersion ||
      GetU32(data + 8) != kColourCorrectFileBytes) {
    return RET_VERSIONERROR;
  }
  if (size < kColourCorrectFileBytes) return RET_FAIL;
  if (size > kColourCorrectFileBytes) return RET_VERSIONERROR;
  // Decoding goes into a local, so *file is left untouched on any failure. Mode and targets are
  // taken as they stand.
  ColourCorrectFile f;
  f.deviceType = GetU32(data + 12);
  f.mode = static_cast<int32_t>(GetU32(data + 16));
  for (int c = 0; c < 3; ++c) {
    f.shift[c] = static_cast<int32_t>(GetU32(data + 20 + 4 * c));
    f.target[c] = static_cast<int32_t>(GetU32(data + 32 + 4 * c));
    // A shift outside kShiftMin..kShiftMax refuses the file rather than being clamped.
    if (f.shift[c] != ClampShift(f.shift[c])) return RET_VERSIONERROR;
    std::memcpy(f.table[c], data + kColourCorrectHeaderBytes + 256 * c, 256);
  }
  *file = f;
  return RET_SUCCESS;
}

ColourCorrection::ColourCorrection(bool mono) : m_bMono(mono) {
  for (ByteTable& t : m_byColorCorrectTable) IdentityTable(t);
}

int ColourCorrection::ColorCorrectSet(int mode, int redTarget, int greenTarget, int blueTarget) {
  if (m_bMono) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_nColorCorrectMode = mode;
  m_nColorCorrectTarget[kRed] = redTarget;
  m_nColorCorrectTarget[kGreen] = greenTarget;
  m_nColorCorrectTarget[kBlue] = blueTarget;
  // Arms exactly one measurement and marks the tables as no longer the ones loaded from a file.
  m_bColorCorrectTableLoaded = false;
  m_bColorCorrectOnce = true;
  return RET_SUCCESS;
}

int ColourCorrection::ColorCorrectGetEx(int* mode, int* redTarget, int* greenTarget, int* blueTarget) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (mode != nullptr) *mode = m_nColorCorrectMode;
  if (redTarget != nullptr) *redTarget = m_nColorCorrectTarget[kRed];
  if (greenTarget != nullptr) *greenTarget = m_nColorCorrectTarget[kGreen];
  if (blueTarget != nullptr) *blueTarget = m_nColorCorrectTarget[kBlue];
  return RET_SUCCESS;
}

int ColourCorrection::ColorCorrectSetCallback(ColourCorrectCallback callback, void* context) {
  if (m_bMono) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pfColorCorrectCallback = callback;
  m_lpColorCorrectContext = context;
  return RET_SUCCESS;
}

int ColourCorrection::SetShift(Channel channel, int shift) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // The shift is clamped and its table rebuilt at once, so the next frame uses it without a new
  // measurement.
  m_nShift[channel] = ClampShift(shift);
  BuildShiftTable(m_nShift[channel], m_byColorCorrectTable[channel]);
  return RET_SUCCESS;
}

int ColourCorrection::GetShift(Channel channel) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_nShift[channel];
}

bool ColourCorrection::IsColorCorrectTableLoad() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bColorCorrectTableLoaded;
}

void ColourCorrection::SetTables(const ByteTable red, const ByteTable green, const ByteTable blue) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  std::memcpy(m_byColorCorrectTable[kRed], red, 256);
  std::memcpy(m_byColorCorrectTable[kGreen], green, 256);
  std::memcpy(m_byColorCorrectTable[kBlue], blue, 256);
}

void ColourCorrection::GetTables(ByteTable red, ByteTable green, ByteTable blue) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  std::memcpy(red, m_byColorCorrectTable[kRed], 256);
  std::memcpy(green, m_byColorCorrectTable[kGreen], 256);
  std::memcpy(blue, m_byColorCorrectTable[kBlue], 256);
}

int ColourCorrection::ColorCorrectTableSave(const char* path, uint32_t deviceType) const {
  if (path == nullptr) return RET_PARAMERROR;
  uint8_t bytes[kColourCorrectFileBytes];
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (m_nColorCorrectMode == kOff) return RET_FAIL;  // nothing to save
    ColourCorrectFile file;
    file.deviceType = deviceType;
    file.mode = m_nColorCorrectMode;
    for (int c = 0; c < 3; ++c) {
      file.shift[c] = m_nShift[c];
      file.target[c] = m_nColorCorrectTarget[c];
      std::memcpy(file.table[c], m_byColorCorrectTable[c], 256);
    }
    // Encoding runs under the lock, so mode, shifts, targets and tables form one consistent
    // snapshot. The file is written only after the lock is released.
    EncodeColourCorrectFile(file, bytes);
  }
  return WriteWholeFile(path, {{bytes, sizeof bytes}}) ? RET_SUCCESS : RET_FAIL;
}

int ColourCorrection::ColorCorrectTableLoad(const char* path) {
  if (path == nullptr) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    ResetLocked();
    return RET_SUCCESS;
  }
  std::vector<uint8_t> data;
  // A file longer than kColourCorrectFileBytes is answered the same way DecodeColourCorrectFile
  // answers an overlong buffer.
  switch (ReadWholeFile(path, kColourCorrectFileBytes, &data)) {
    case FileRead::kDone: return LoadTableBytes(data.data(), data.size());
    case FileRead::kTooLong: return RET_VERSIONERROR;
    case FileRead::kCannotRead: break;
  }
  return RET_FAIL;
}

int ColourCorrection::LoadTableBytes(const uint8_t* data, size_t size) {
  ColourCorrectFile file;
  // Decoding runs before the lock is taken, so a bad file returns with every setting unchanged.
  const int ret = DecodeColourCorrectFile(data, size, &file);
  if (ret != RET_SUCCESS) return ret;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_nColorCorrectMode = file.mode;
  for (int c = 0; c < 3; ++c) {
    m_nShift[c] = file.shift[c];
    m_nColorCorrectTarget[c] = file.target[c];
    std::memcpy(m_byColorCorrectTable[c], file.table[c], 256);
  }
  m_bColorCorrectTableLoaded = true;
  // A measurement asked for earlier would overwrite the loaded tables.
  m_bColorCorrectOnce = false;
  return RET_SUCCESS;
}

// The caller must hold m_mtx. Mode, shifts and tables go back to off, zero and identity.
void ColourCorrection::ResetLocked() {
  m_nColorCorrectMode = kOff;
  m_bColorCorrectTableLoaded = false;
  m_bColorCorrectOnce = false;
  for (int c = 0; c < 3; ++c) {
    m_nShift[c] = 0;
    IdentityTable(m_byColorCorrectTable[c]);
  }
}

bool ColourCorrection::RawMeasurementDue() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bColorCorrectOnce && m_nColorCorrectMode != kWhiteBalance;
}

void ColourCorrection::RawData8_Do_ColorCorrect(uint8_t* frame, int width, int height, int bayerPhase,
                                                FrameRegion region) {
  if (frame == nullptr || width <= 0 || height <= 0) return;
  int mode;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // The arm is consumed under the lock before measuring, so two frames arriving together cannot
    // both measure.
    if (!m_bColorCorrectOnce || m_nColorCorrectMode == kWhiteBalance) return;  // mode 4 measures in the RGB step
    m_bColorCorrectOnce = false;
    mode = m_nColorCorrectMode;
  }
  // Any other mode has already spent the arm here and measures nothing.
  if (mode != kMeanShifts && mode != kEqualise && mode != kEqualiseGrey) return;

  const FrameRegion r = ClampRegion(region, width, height);
  auto histograms = std::make_unique<Histograms>();
  Histograms& h = *histograms;
  for (int y = r.y; y < r.y + r.height; ++y) {
    uint8_t* row = frame + static_cast<size_t>(y) * width;
    for (int x = r.x; x < r.x + r.width; ++x) {
      const int c = BayerChannel(bayerPhase, x, y);
      ++h.count[row[x]][c];
      ++h.pixels[c];
      h.sum[c] += row[x];
      row[x] = static_cast<uint8_t>(row[x] - 10);  // shows the measured region in this frame
    }
  }

  ColourCorrectCallback callback = nullptr;
  void* context = nullptr;
  int shifts[3] = {};
  bool measured = h.pixels[kRed] > 0 && h.pixels[kGreen] > 0 && h.pixels[kBlue] > 0;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (mode == kMeanShifts) {
      if (measured) {
        m_nShift[kRed] = ClampShift(MeanShift(bayerPhase & 3, h, kRed));
        // Green is the reference, so its shift is set to 0 while red and blue move toward its
        // mean.
        m_nShift[kGreen] = 0;
        m_nShift[kBlue] = ClampShift(MeanShift(bayerPhase & 3, h, kBlue));
        for (int c = 0; c < 3; ++c) BuildShiftTable(m_nShift[c], m_byColorCorrectTable[c]);
      }
      // Whether or not anything was measured, the current shifts are copied for the callback, and
      // measured tells the application whether they are new.
      std::copy(m_nShift, m_nShift + 3, shifts);
      callback = m_pfColorCorrectCallback;
      context = m_lpColorCorrectContext;
    } else if (mode == kEqualise) {
      for (int c = 0; c < 3; ++c) {
        // Each colour gets its own table from its own histogram, read with a stride of 3, and a
        // colour with no pixels keeps its old table. Only GRBG (phase 1) rounds.
        if (h.pixels[c] > 0)
          EqualisingTable(&h.count[0][c], 3, h.pixels[c], (bayerPhase & 3) == 1, m_byColorCorrectTable[c]);
      }
    } else {
      // Grey equalisation pools all three colours into one histogram. Its total is the region's
      // pixel count, which equals the pooled count, and the one table is copied to every colour.
      uint64_t grey[256];
      for (int i = 0; i < 256; ++i) grey[i] = h.count[i][0] + h.count[i][1] + h.count[i][2];
      EqualisingTable(grey, 1, static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.height), false,
                      m_byColorCorrectTable[kRed]);
      std::memcpy(m_byColorCorrectTable[kGreen], m_byColorCorrectTable[kRed], 256);
      std::memcpy(m_byColorCorrectTable[kBlue], m_byColorCorrectTable[kRed], 256);
    }
  }
  // A region that holds no pixel of some colour gives no shifts.
  if (callback != nullptr) {
    const int red = shifts[kRed], green = shifts[kGreen], blue = shifts[kBlue];
    // The call is posted with every value captured by copy, after m_mtx has been released.
    platform::PostApplicationCall(
        [=] { platform::CallApplication("colour-correct callback", callback, measured, red, green, blue, context); });
  }
}

bool ColourCorrection::TakeWhiteBalanceMeasurement(int bitCount) {
  // Only a B, G, R frame can take the white balance measurement. As in the raw step, taking it
  // disarms the request, so it is measured once.
  if (bitCount != 24 && bitCount != 32) return false;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (m_nColorCorrectMode != kWhiteBalance || !m_bColorCorrectOnce) return false;
  m_bColorCorrectOnce = false;
  return true;
}

void ColourCorrection::RgbData8_Do_ColorCorrect(uint8_t* pixels, int width, int height, int bitCount) const {
  // Only B, G, R pixels: an 8-bit frame has no three channels to map.
  if (pixels == nullptr || width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 32)) return;
  ByteTable tables[3];
  // The tables are copied out so the lookup over the whole frame runs without holding m_mtx; with
  // the mode off, the frame is left untouched.
  if (!ActiveTables(tables)) return;
  LookUpChannels(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), bitCount / 8, tables[0], tables[1],
                 tables[2]);
}

bool ColourCorrection::ActiveTables(ByteTable tables[3]) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (m_nColorCorrectMode == kOff) return false;
  // Tables go out in B, G, R byte order, so tables[0] maps the first byte of each pixel.
  std::memcpy(tables[0], m_byColorCorrectTable[kBlue], sizeof(ByteTable));
  std::memcpy(tables[1], m_byColorCorrectTable[kGreen], sizeof(ByteTable));
  std::memcpy(tables[2], m_byColorCorrectTable[kRed], sizeof(ByteTable));
  return true;
}

}  // namespace zvc
