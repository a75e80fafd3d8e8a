/*
 * Implements the WhiteBalance methods declared in white_balance.h. Setters from application
 * threads store the mode, gains, preset index, region and callbacks under m_mtx; WhiteBalanceSet
 * also drives the FPGA through the host and raises m_bWBUpdate. RgbData8_PrepareWhiteBalance reads
 * that flag once per frame, then rebuilds tables, measures grey-world gains or reads the FPGA
 * gains back. It copies the tables out so the pixels are changed outside the lock. RgbData8_Do_AWB
 * is a separate loop that moves each sensor colour gain by at most one per frame until no step is
 * left or the frame count runs out. Both report through callbacks posted with copied values, never
 * under the lock.
 */
#include "pipeline/auto/white_balance.h"

#include <algorithm>
#include <cmath>

#include "ZVCApi.h"
#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/auto/colour_fixed_point.h"
#include "pipeline/auto/colour_presets.h"
#include "platform/sync/application_call.h"

namespace zvc {

namespace {
// Bit 0 of the colour-mode register; WhiteBalanceInit reads it as "FPGA white balance on", and
// mode 0 and modes 1 to 4 clear it.
constexpr uint16_t kFpgaWhiteBalanceOn = 0x0001;
// The gain loop's step of one channel: the distance to its target, halved
// for red and blue, rounded and limited to one step.
int GainStep(int target, float mean, float scale) {
  // The conversion truncates toward zero, so the step is 0 only for a result strictly between -1
  // and 1. For target 180 that means a mean between 179 and 181 with scale 1.0, and between 178.5
  // and 182.5 with scale 0.5. With mean 170.2 and scale 0.5 the result is (180 - 170.7) * 0.5 +
  // 0.5 = 5.15, giving 5.
  const int d = static_cast<int>((static_cast<float>(target) - (mean + 0.5f)) * scale + 0.5f);
  // Never more than one gain unit per colour per frame, however far the mean is from its target; 5
  // above becomes 1.
  return std::clamp(d, -1, 1);
}
}  // namespace

// The caller holds m_mtx; the region becomes (0, 0) and the capture size.
void WhiteBalance::RegionToFrameLocked() {
  m_nAWBX = m_nAWBY = 0;
  m_Host.CaptureSize(&m_nAWBW, &m_nAWBH);
  m_Log.Print(3, "CDevice:: >> AWBSetRegion(%d, %d, %d, %d).", m_nAWBX, m_nAWBY, m_nAWBW, m_nAWBH);
}

void WhiteBalance::AWBInit() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bAWBStart = false;
  m_nAWBCounter = 0;
  m_nAWBX = m_nAWBY = m_nAWBW = m_nAWBH = 0;
  // On a monochrome camera the region stays all zero.
  if (!Mono()) RegionToFrameLocked();
  m_bAWBShowRegion = false;
  m_nAWBMaxCount = 10;
  m_nAWBTargetR = m_nAWBTargetG = m_nAWBTargetB = 180;
  m_pfAWBCallback = nullptr;
  m_lpAWBCallbackContext = nullptr;
}

void WhiteBalance::WhiteBalanceInit() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (!Mono()) RegionToFrameLocked();
  m_nWBAutoPhi = 0;
  m_pfWBAutoCallback = nullptr;
  m_lpWBAutoContext = nullptr;
  m_pfWBAutoCallbackEx = nullptr;
  m_lpWBAutoContextEx = nullptr;
  m_nWBMode = kOff;
  m_bWBUpdate = false;
  // Taken from the FPGA register shadow, not read from the camera here.
  const uint16_t colourMode = m_FpgaReg.ColorMode;
  if (!Mono() && (colourMode & kFpgaWhiteBalanceOn) != 0) {
    // The FPGA white balance was left on: take its mode and gains.
    static constexpr int kModes[4] = {kFpgaPreset, kFpgaAutoOnce, kFpgaAutoContinuous, kFpgaManual};
    // Bits 1-2 pick the FPGA mode: for 0x0005, (5 >> 1) & 3 = 2 gives mode 7.
    m_nWBMode = kModes[(colourMode >> 1) & 3];
    // Bits 3-7 hold the preset index: 0x0019 has bits 1-2 clear (mode 5) and (25 >> 3) & 31 = 3.
    if (m_nWBMode == kFpgaPreset) m_nWBPresetting = (colourMode >> 3) & 31;
    float gains[3];
    // If the read fails, m_fWBMatrix keeps the gains it held before.
    if (m_Host.Fpga_AwbMatrixGet(gains) == RET_SUCCESS) std::copy(gains, gains + 3, m_fWBMatrix);
  } else {
    m_nWBPresetting = 0;
    GetWhiteBalancePreset(m_Host.DeviceType(), 0, m_fWBMatrix);
  }
  // Tables are built in every branch, so software modes have valid tables from the first frame.
  MakeWhiteBalanceTableLocked();
}

void WhiteBalance::MakeWhiteBalanceTableLocked() {
  // m_fWBMatrix is ordered R, G, B, so each table gets the gain of its own channel.
  BuildGainTable(m_fWBMatrix[0], m_byWBTableR);
  BuildGainTable(m_fWBMatrix[1], m_byWBTableG);
  BuildGainTable(m_fWBMatrix[2], m_byWBTableB);
}

int WhiteBalance::LoadPresetLocked(int preset) {
  float gains[3];
  const int ret = GetWhiteBalancePreset(m_Host.DeviceType(), preset, gains);
  // Gains are copied only on success, so an index without a preset leaves m_fWBMatrix as it was.
  if (ret == RET_SUCCESS) std::copy(gains, gains + 3, m_fWBMatrix);
  return ret;
}

int WhiteBalance::WhiteBalanceSet(int mode) {
  if (Mono()) return RET_NOTSUPPORT;
  if (mode < kOff || mode > kFpgaManual) return RET_PARAMERROR;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Modes 0 to 4 also accept RET_NOTSUPPORT from the FPGA call, so the software modes can still be
  // chosen when the host does not handle that step. The FPGA modes need RET_SUCCESS.
  auto accepted = [](int ret) { return ret == RET_SUCCESS || ret == RET_NOTSUPPORT; };
  switch (mode) {
    case kOff:
    case kSoftPreset: {
      // A stored index without a preset loads nothing and changes nothing.
      float gains[3];
      // The stored index is checked before the FPGA is touched, so a refusal leaves both the FPGA
      // and the mode unchanged.
      if (mode == kSoftPreset && GetWhiteBalancePreset(m_Host.DeviceType(), m_nWBPresetting, gains) != RET_SUCCESS) {
        return RET_PARAMERROR;
      }
      if (m_Cap.Has(CapField::bmSetColorMode)) {
        const int ret = m_Host.ColorModeUpdate(kFpgaWhiteBalanceOn, 0);
        if (!accepted(ret)) return ret;
      }
      // Mode 0 keeps the gains and the flag; the frame step then returns false, so no tables
      // apply.
      if (mode == kSoftPreset) {
        std::copy(gains, gains + 3, m_fWBMatrix);
        m_bWBUpdate = true;
      }
      break;
    }
    case kSoftAutoOnce:
    case kSoftAutoContinuous:
    case kSoftManual: {
      // Modes 2 to 4 stop the FPGA's own white balance. The flag makes the next frame rebuild
      // tables (mode 4) or measure (mode 2); mode 3 measures on every frame anyway.
      const int ret = m_Host.Fpga_AwbDisable();
      if (!accepted(ret)) return ret;
      m_bWBUpdate = true;
      break;
    }
    case kFpgaPreset: {
      // The FPGA preset uses the index last stored by WhiteBalancePresettingSet.
      const int ret = m_Host.Fpga_AwbPresettingSet(m_nWBPresetting);
      if (ret != RET_SUCCESS) return ret;
      m_bWBUpdate = true;
      break;
    }
    case kFpgaAutoOnce:
    case kFpgaAutoContinuous: {
      if (mode == kFpgaAutoOnce) {
        const int ret = m_Host.Fpga_AwbDisable();
        if (ret != RET_SUCCESS) return ret;
      }
      const CapField automatic = mode == kFpgaAutoOnce ? CapField::bmAwbAutoOnce : CapField::bmAwbAutoContinuous;
      // For mode 6 this check follows the disable above, so a refusal here returns -3 with the
      // FPGA white balance already off.
      if (!m_Cap.Has(CapField::bmSetColorMode) || !m_Cap.Has(automatic)) return RET_NOTSUPPORT;
      // Bits 0-2: on, and automatic once (bit 1) or continuous (bit 2).
      const int ret = m_Host.ColorModeUpdate(0x0007, mode == kFpgaAutoOnce ? 0x0003 : 0x0005);
      if (ret != RET_SUCCESS) return ret;
      m_bWBUpdate = true;
      break;
    }
    case kFpgaManual: {
      // Mode 8 sends the current gains and raises no flag; the frame step neither reports nor
      // applies anything in this mode.
      const int ret = m_Host.Fpga_AwbMatrixSet(m_fWBMatrix);
      if (ret != RET_SUCCESS) return ret;
      break;
    }
  }
  // The mode changes only after every host step succeeded; each early return leaves the previous
  // mode in place.
  m_nWBMode = mode;
  return RET_SUCCESS;
}

int WhiteBalance::WhiteBalanceGet(int* mode) const {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (mode != nullptr) *mode = m_nWBMode;
  }
  // The mode is written even on a monochrome camera, before -3 is returned.
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int WhiteBalance::WhiteBalanceAutoSet(int phi) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // No range check here: phi is passed as it stands to MeasureGreyWorldGains on the next
    // measurement.
    m_nWBAutoPhi = phi;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int WhiteBalance::WhiteBalanceAutoGet(int* phi) const {
  if (phi == nullptr) return RET_PARAMERROR;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    *phi = m_nWBAutoPhi;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int WhiteBalance::WhiteBalanceMatrixSet(const float gains[3]) {
  if (Mono()) return RET_NOTSUPPORT;
  // AllFinite refuses NaN and infinite gains before anything is stored.
  if (gains == nullptr || !AllFinite(gains, 3)) return RET_PARAMERROR;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (m_nWBMode == kSoftManual) {
    // Mode 4 only stores the gains; the next frame step builds their tables.
    std::copy(gains, gains + 3, m_fWBMatrix);
    m_bWBUpdate = true;
    return RET_SUCCESS;
  }
  if (m_nWBMode == kFpgaManual) {
    // Gains the FPGA cannot hold are refused, and kept neither.
    if (!colour_fixed_point::GainsFit(gains, 3)) return RET_PARAMERROR;
    // Once they fit, the gains are stored even if the FPGA call below then fails; its code is
    // returned as it stands.
    std::copy(gains, gains + 3, m_fWBMatrix);
    return m_Host.Fpga_AwbMatrixSet(m_fWBMatrix);
  }
  // Modes 0 to 3 and 5 to 7 own their gains, so setting them is refused.
  return RET_ILLEGALOPERATION;
}

int WhiteBalance::WhiteBalanceMatrixGet(float gains[3]) const {
  if (gains == nullptr) return RET_PARAMERROR;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    std::copy(m_fWBMatrix, m_fWBMatrix + 3, gains);
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int WhiteBalance::WhiteBalanceAutoSetCallBack(WhiteBalanceAutoCallback callback, void* context) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_pfWBAutoCallback = callback;
    m_lpWBAutoContext = context;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int WhiteBalance::WhiteBalanceAutoSetCallBackEx(WhiteBalanceAutoCallbackEx callback, void* context) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_pfWBAutoCallbackEx = callback;
    m_lpWBAutoContextEx = context;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int WhiteBalance::WhiteBalancePresettingSet(int preset) {
  if (Mono()) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // The index is kept once the mode took it: a refused one changes nothing.
  if (m_nWBMode == kSoftPreset) {
    // In mode 1 the index must name a preset; in modes other than 1 and 5 it is stored unchecked
    // and tested when WhiteBalanceSet switches mode.
    const int ret = LoadPresetLocked(preset);
    if (ret != RET_SUCCESS) return ret;
    m_bWBUpdate = true;
  } else if (m_nWBMode == kFpgaPreset) {
    const int ret = m_Host.Fpga_AwbPresettingSet(preset);
    if (ret != RET_SUCCESS) return ret;
    m_bWBUpdate = true;
  }
  m_nWBPresetting = preset;
  return RET_SUCCESS;
}

int WhiteBalance::WhiteBalancePresettingGet(int* preset) const {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (preset != nullptr) *preset = m_nWBPresetting;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

// ---- gain loop settings

int WhiteBalance::AWBSetRegion(int x, int y, int w, int h) {
  if (Mono()) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Stored as given; each frame clamps it to its own size through UpdateAWBRealRegion.
  m_nAWBX = x;
  m_nAWBY = y;
  m_nAWBW = w;
  m_nAWBH = h;
  m_Log.Print(3, "CDevice:: >> AWBSetRegion(%d, %d, %d, %d).", x, y, w, h);
  return RET_SUCCESS;
}

int WhiteBalance::AWBGetRegion(int* x, int* y, int* w, int* h, bool* show) const {
  if (Mono()) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (x != nullptr) *x = m_nAWBX;
  if (y != nullptr) *y = m_nAWBY;
  if (w != nullptr) *w = m_nAWBW;
  if (h != nullptr) *h = m_nAWBH;
  if (show != nullptr) *show = m_bAWBShowRegion;
  return RET_SUCCESS;
}

int WhiteBalance::AWBShowRegion(bool show) {
  if (Mono()) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bAWBShowRegion = show;
  return RET_SUCCESS;
}

int WhiteBalance::AWBSetCallback(AwbCallback callback, void* context) {
  // The loop steps one gain per colour through GainGet/GainSet(colour), so a camera with a single
  // global gain is refused.
  if (Mono() || m_Cap.Has(CapField::bmGlobalGain)) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pfAWBCallback = callback;
  m_lpAWBCallbackContext = context;
  m_Log.Print(3, "CDevice:: >> AWBSetCallback(0x%04x, 0x%04x).",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(callback)),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
  return RET_SUCCESS;
}

int WhiteBalance::AWBStart(bool start, int maxCount, int targetRed, int targetGreen, int targetBlue) {
  if (Mono() || m_Cap.Has(CapField::bmGlobalGain)) return RET_NOTSUPPORT;
  m_Log.Print(3, "CDevice:: ++ AWBStart(%d, %d, %d, %d, %d)", start, maxCount, targetRed, targetGreen, targetBlue);
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // The counter restarts, so each start gets the full maxCount frames. With maxCount 0 or less,
    // the first frame stops the loop and reports failure.
    m_nAWBCounter = 0;
    m_nAWBMaxCount = maxCount;
    m_nAWBTargetR = targetRed;
    m_nAWBTargetG = targetGreen;
    m_nAWBTargetB = targetBlue;
    m_bAWBStart = start;
  }
  m_Log.Print(3, "CDevice:: -- AWBStart()");
  return RET_SUCCESS;
}

bool WhiteBalance::AWBRunning() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bAWBStart;
}

// The pointers are written without a null check and must all be valid.
bool WhiteBalance::AWBOverlay(int* x, int* y, int* w, int* h) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  *x = m_nAWBX;
  *y = m_nAWBY;
  *w = m_nAWBW;
  *h = m_nAWBH;
  return m_bAWBShowRegion && !Mono();
}

bool WhiteBalance::UpdateAWBRealRegion(int width, int height, bool rowsFromOtherEnd, RealRegion* real) const {
  int x, y, w, h;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    x = m_nAWBX, y = m_nAWBY, w = m_nAWBW, h = m_nAWBH;
  }
  // The region is copied under the lock and clamped outside it; for a frame too small, *real is
  // left unwritten.
  if (!ClampRegion(x, y, w, h, width, height, kAWBRegionMin, rowsFromOtherEnd, real)) return false;
  m_Log.Print(3, "CDevice:: >> UpdateAWBRealRegion(%d, %d, %d, %d).", real->x, real->y, real->w, real->h);
  return true;
}

// ---- frame steps

void WhiteBalance::ReportGains(const float gains[3]) {
  WhiteBalanceAutoCallback callback;
  void* context;
  WhiteBalanceAutoCallbackEx callbackEx;
  void* contextEx;
  {
    // Each callback and its context are read together under the lock, so a callback is never
    // paired with a context set for another one.
    std::lock_guard<platform::Mutex> lock(m_mtx);
    callback = m_pfWBAutoCallback;
    context = m_lpWBAutoContext;
    callbackEx = m_pfWBAutoCallbackEx;
    contextEx = m_lpWBAutoContextEx;
  }
  if (callback == nullptr && callbackEx == nullptr) return;
  const float red = gains[0], green = gains[1], blue = gains[2];
  platform::PostApplicationCall([=] {
    // The application may write into the array it is handed.
    float copy[3] = {red, green, blue};
    // When both forms are set, only the pointer form is called.
    if (callback != nullptr) {
      platform::CallApplication("white balance gains callback", callback, copy, context);
    } else {
      platform::CallApplication("white balance gains callback (extended)", callbackEx, copy[0], copy[1], copy[2],
                                contextEx);
    }
  });
}

int WhiteBalance::ReadBackFpgaGains() {
  float gains[3];
  // The host call runs outside the lock. On failure the stored gains stay, and no tables are
  // rebuilt, since the FPGA applies its gains itself.
  const int ret = m_Host.Fpga_AwbMatrixGet(gains);
  if (ret == RET_SUCCESS) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    std::copy(gains, gains + 3, m_fWBMatrix);
  }
  return ret;
}

int WhiteBalance::MeasureGains(const uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder,
                               float gains[3]) const {
  m_Log.Print(3, "CDevice:: ++ RgbData8_MakeTable_AWB.");
  if (bitCount != 24 && bitCount != 32) return RET_NOTSUPPORT;
  if (pixels == nullptr) return RET_PARAMERROR;
  RealRegion region;
  // Rows are counted from the buffer's other end, because the colour images measured here are
  // stored bottom-up.
  if (!UpdateAWBRealRegion(width, height, true, &region)) return RET_PARAMERROR;
  int phi;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    phi = m_nWBAutoPhi;
  }
  const int ret = MeasureGreyWorldGains(pixels, width, bitCount, rgbOrder, region, phi, gains);
  if (ret == RET_SUCCESS) {
    m_Log.Print(3, "CDevice:: --RgbData8_MakeTable_AWB. [%0.2f, %0.2f, %0.2f]", gains[0], gains[1], gains[2]);
  }
  return ret;
}

int WhiteBalance::RgbData8_MakeTable_AWB(const uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder) {
  float gains[3];
  const int ret = MeasureGains(pixels, width, height, bitCount, rgbOrder, gains);
  if (ret != RET_SUCCESS) return ret;
  // Gains and tables are replaced under one lock, so a frame step copying them never sees one
  // without the other.
  std::lock_guard<platform::Mutex> lock(m_mtx);
  std::copy(gains, gains + 3, m_fWBMatrix);
  MakeWhiteBalanceTableLocked();
  return RET_SUCCESS;
}

void WhiteBalance::RgbData8_MeasureForColourCorrection(const uint8_t* pixels, int width, int height, int bitCount) {
  float gains[3];
  // The pixels are always taken as B, G, R here, and m_fWBMatrix and its tables are not touched.
  if (MeasureGains(pixels, width, height, bitCount, false, gains) != RET_SUCCESS) return;
  ByteTable tables[3];  // red, green, blue
  for (int k = 0; k < 3; ++k) BuildGainTable(gains[k], tables[k]);
  m_ColourCorrection.SetTables(tables[0], tables[1], tables[2]);
  ReportGains(gains);
}

void WhiteBalance::RgbData8_Do_WhiteBalance(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder) {
  ByteTable tables[3];
  float gains[3];
  // The tables are copies, so the pixels are changed without holding m_mtx.
  if (RgbData8_PrepareWhiteBalance(pixels, width, height, bitCount, rgbOrder, tables, gains)) {
    ApplyGainTables(pixels, width, height, bitCount, rgbOrder, tables[0], tables[1], tables[2]);
  }
}

bool WhiteBalance::RgbData8_PrepareWhiteBalance(const uint8_t* pixels, int width, int height, int bitCount,
                                                bool rgbOrder, ByteTable tables[3], float gains[3]) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  int mode;
  bool update;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    mode = m_nWBMode;
    update = m_bWBUpdate;
    // Whatever a step below does with the flag, it is due only once.
    if (update && mode != kSoftAutoContinuous && mode != kFpgaAutoContinuous) m_bWBUpdate = false;
  }
  bool report = false;
  switch (mode) {
    case kSoftPreset:
    case kSoftManual:
      if (update) {
        std::lock_guard<platform::Mutex> lock(m_mtx);
        MakeWhiteBalanceTableLocked();
        // Mode 4 rebuilds its tables without reporting them; mode 1 reports the preset's gains.
        report = mode == kSoftPreset;
      }
      break;
    case kSoftAutoOnce:
      if (update) {
        // The result is not checked: when no pixel qualified, the previous gains are still
        // reported.
        RgbData8_MakeTable_AWB(pixels, width, height, bitCount, rgbOrder);
        report = true;
      }
      break;
    case kSoftAutoContinuous:
      RgbData8_MakeTable_AWB(pixels, width, height, bitCount, rgbOrder);
      report = true;
      break;
    case kFpgaPreset:
    case kFpgaAutoOnce:
      if (update) {
        ReadBackFpgaGains();
        report = true;
      }
      break;
    case kFpgaAutoContinuous:
      ReadBackFpgaGains();
      report = true;
      break;
    // Mode 0, mode 8 and any other value return here, with nothing copied or reported.
    default: return false;
  }
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // The copies are taken after the step, so they hold any gains and tables it just changed.
    std::copy(m_fWBMatrix, m_fWBMatrix + 3, gains);
    std::copy(m_byWBTableR, m_byWBTableR + 256, tables[0]);
    std::copy(m_byWBTableG, m_byWBTableG + 256, tables[1]);
    std::copy(m_byWBTableB, m_byWBTableB + 256, tables[2]);
  }
  if (report) ReportGains(gains);
  // Only modes 1 to 4 on 24- or 32-bit frames apply tables; FPGA modes may report gains but return
  // false, for example mode 7 on a 24-bit frame.
  return mode >= kSoftPreset && mode <= kSoftManual && (bitCount == 24 || bitCount == 32);
}

void WhiteBalance::RgbData8_Do_AWB(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder) {
  AwbCallback callback;
  void* context;
  bool success = false;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // While the loop is stopped, a frame does nothing and calls no callback.
    if (!m_bAWBStart) return;
    callback = m_pfAWBCallback;
    context = m_lpAWBCallbackContext;
  }
  int counter, maxCount, targets[3];
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    counter = m_nAWBCounter;
    maxCount = m_nAWBMaxCount;
    targets[0] = m_nAWBTargetR, targets[1] = m_nAWBTargetG, targets[2] = m_nAWBTargetB;
  }
  // With maxCount 10, the frames seen at counts 0 to 9 may step the gains. The next one stops the
  // loop and reports success as false.
  if (counter >= maxCount) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_bAWBStart = false;
  } else {
    // Frames without three colour bytes per pixel are not measured.
    if (pixels == nullptr || (bitCount != 24 && bitCount != 32)) return;
    RealRegion region;
    float means[3];
    // A region without a pixel free of 255 gives no mean: the frame counts
    // and no gain moves.
    const bool measured = UpdateAWBRealRegion(width, height, true, &region) &&
                          MeanUnsaturatedColour(pixels, width, bitCount, rgbOrder, region, means);
    int step[3] = {0, 0, 0};
    if (measured) {
      // Red and blue use half the distance, green the whole of it; for example, a red mean of 182
      // at target 180 gives no step.
      step[0] = GainStep(targets[0], means[0], 0.5f);
      step[1] = GainStep(targets[1], means[1], 1.0f);
      step[2] = GainStep(targets[2], means[2], 0.5f);
    }
    // The loop succeeds only when a measured frame needs no step in any of the three colours, and
    // then it stops itself.
    if (measured && step[0] == 0 && step[1] == 0 && step[2] == 0) {
      success = true;
      std::lock_guard<platform::Mutex> lock(m_mtx);
      ++m_nAWBCounter;
      m_bAWBStart = false;
    } else {
      for (int colour = 0; colour < 3 && measured; ++colour) {
        int32_t gain = 0;
        // The step is added to the gain the host reports now, so gains the application changed
        // meanwhile are stepped from there.
        m_Host.GainGet(colour, &gain);
        m_Host.GainSet(colour, gain + step[colour]);
      }
      std::lock_guard<platform::Mutex> lock(m_mtx);
      ++m_nAWBCounter;
    }
  }
  // The callback follows every counted frame, with the three gains read back after any change.
  if (callback != nullptr) {
    int32_t gains[3] = {0, 0, 0};
    for (int colour = 0; colour < 3; ++colour) m_Host.GainGet(colour, &gains[colour]);
    platform::PostApplicationCall([=] {
      platform::CallApplication("AWB callback", callback, success, static_cast<int>(gains[0]),
                                static_cast<int>(gains[1]), static_cast<int>(gains[2]), context);
    });
  }
}

}  // namespace zvc
