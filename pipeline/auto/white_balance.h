// White balance of one colour camera: three gains (R, G, B) applied through
// 256-entry tables in software (modes 1 to 4: preset, measured once,
// measured on every frame, manual) or by the camera's FPGA (modes 5 to 8:
// preset, automatic once, automatic continuous, manual); the grey-world
// measurement that gives the software gains; and the automatic
// white-balance gain loop that steps the sensor's red, green and blue gains
// towards target means.
//
// Setters run on application threads, the frame steps on the thread that
// converts frames; one lock keeps settings, tables and callback pairs whole
// between them. Callbacks run on the converting thread outside the lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "device/capability/capability.h"
#include "device/fpga/fpga_shadow.h"
#include "pipeline/auto/auto_control_host.h"
#include "pipeline/corrections/colour_correction.h"
#include "pipeline/corrections/correction_tables.h"
#include "pipeline/auto/frame_regions.h"
#include "platform/sync/sync.h"
#include "support/camera_log.h"

namespace zvc {

using WhiteBalanceAutoCallback = void (*)(float* gains, void* context);
using WhiteBalanceAutoCallbackEx = void (*)(float red, float green, float blue, void* context);
using AwbCallback = void (*)(bool success, int red, int green, int blue, void* context);

class WhiteBalance {
 public:
  enum Mode : int {
    kOff = 0,
    kSoftPreset = 1,
    kSoftAutoOnce = 2,
    kSoftAutoContinuous = 3,
    kSoftManual = 4,
    kFpgaPreset = 5,
    kFpgaAutoOnce = 6,
    kFpgaAutoContinuous = 7,
    kFpgaManual = 8,
  };

  WhiteBalance(AutoControlHost& host, const DeviceCapability& cap, const FpgaRelateReg& shadow, const CameraLog& log,
               ColourCorrection& colourCorrection)
      : m_Host(host), m_Cap(cap), m_FpgaReg(shadow), m_Log(log), m_ColourCorrection(colourCorrection) {}
  WhiteBalance(const WhiteBalance&) = delete;
  WhiteBalance& operator=(const WhiteBalance&) = delete;

  // Construction, once the FPGA shadow and the capture size are known: the
  // gain loop's defaults, then the mode the FPGA was left in (or preset 0
  // of the camera's family) and the tables built from its gains.
  void AWBInit();
  void WhiteBalanceInit();

  // ---- white balance (-3 at once on a monochrome camera unless said)
  // 1; -1 outside 0..8 (and for a software preset whose stored index has
  // no preset); -3 without the capability a mode needs; an FPGA code.
  int WhiteBalanceSet(int mode);
  // The readers write their value, then answer -3 on a monochrome camera.
  int WhiteBalanceGet(int* mode) const;
  int WhiteBalanceAutoSet(int phi);
  int WhiteBalanceAutoGet(int* phi) const;
  // Modes 4 (next frame) and 8 (FPGA code); -6 in any other mode; -1 null,
  // and in mode 8 for gains the FPGA cannot hold (nothing kept or sent).
  int WhiteBalanceMatrixSet(const float gains[3]);
  int WhiteBalanceMatrixGet(float gains[3]) const;
  int WhiteBalanceAutoSetCallBack(WhiteBalanceAutoCallback callback, void* context);
  int WhiteBalanceAutoSetCallBackEx(WhiteBalanceAutoCallbackEx callback, void* context);
  // Mode 1 loads the index's gains (-1 for an index without a preset);
  // mode 5 answers the FPGA's code; the other modes keep any index for a
  // later switch. The index is stored only when the mode took it: a refused
  // one changes nothing.
  int WhiteBalancePresettingSet(int preset);
  int WhiteBalancePresettingGet(int* preset) const;

  // ---- gain loop
  int AWBSetRegion(int x, int y, int w, int h);
  // -3 on a monochrome camera with nothing written.
  int AWBGetRegion(int* x, int* y, int* w, int* h, bool* show) const;
  int AWBShowRegion(bool show);
  // -3 on a monochrome camera or one with a single global gain.
  int AWBSetCallback(AwbCallback callback, void* context);
  int AWBStart(bool start, int maxCount, int targetRed, int targetGreen, int targetBlue);
  bool AWBRunning() const;
  // The region as set and its show flag, for the preview overlay.
  bool AWBOverlay(int* x, int* y, int* w, int* h) const;
  // The region clamped to a frame, in rows of its buffer: counted from the
  // buffer's other end when it holds the image bottom-up (`rowsFromOtherEnd`:
  // every colour image; a raw frame whose image shows it upside down), so
  // the region covers the image's rows as set. False for a frame too small.
  bool UpdateAWBRealRegion(int width, int height, bool rowsFromOtherEnd, RealRegion* real) const;

  // ---- frame steps over 24- or 32-bit pixels (B, G, R; R, G, B with rgbOrder)
  void RgbData8_Do_AWB(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder = false);
  void RgbData8_Do_WhiteBalance(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder = false);
  // What the step does for a frame besides changing its pixels (its
  // measurement, table update and gains report); true when its gain tables
  // then apply to the frame, with them (R, G, B) and the current gains (the
  // tables' source, which the tables may lag), for the caller to apply
  // (colour_pass.h).
  bool RgbData8_PrepareWhiteBalance(const uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder,
                                    ByteTable tables[3], float gains[3]);
  // The measurement: 1 with new gains and tables, -1 when no pixel
  // qualified (gains unchanged), -3 for another bit count.
  int RgbData8_MakeTable_AWB(const uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder = false);
  // The measurement a colour correction of mode 4 asks for, of the image as
  // the white balance left it: the gains it gives become the colour
  // correction's tables (the white balance's gains and tables stay as they
  // are, so they act once) and are reported through the gains callback. A
  // region without a pixel that qualifies changes and reports nothing.
  void RgbData8_MeasureForColourCorrection(const uint8_t* pixels, int width, int height, int bitCount);

 private:
  bool Mono() const { return m_Cap.Has(CapField::bmMono); }
  // The region becomes the whole capture frame (with its log line). Under m_mtx.
  void RegionToFrameLocked();
  // Tables from m_fWBMatrix. Under m_mtx.
  void MakeWhiteBalanceTableLocked();
  // The grey-world gains of a frame's region: 1, -1 when no pixel
  // qualified, -3 for a bit count other than 24 or 32.
  int MeasureGains(const uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, float gains[3]) const;
  int LoadPresetLocked(int preset);
  // Calls the gains callback that is set (the pointer form first).
  void ReportGains(const float gains[3]);
  int ReadBackFpgaGains();

  AutoControlHost& m_Host;
  const DeviceCapability& m_Cap;
  const FpgaRelateReg& m_FpgaReg;
  const CameraLog& m_Log;
  ColourCorrection& m_ColourCorrection;

  mutable platform::Mutex m_mtx{platform::LockId::kWhiteBalance};
  // gain loop
  int m_nAWBX = 0, m_nAWBY = 0, m_nAWBW = 0, m_nAWBH = 0;
  bool m_bAWBShowRegion = false;
  AwbCallback m_pfAWBCallback = nullptr;
  void* m_lpAWBCallbackContext = nullptr;
  int m_nAWBMaxCount = 10;
  bool m_bAWBStart = false;
  int m_nAWBTargetR = 180, m_nAWBTargetG = 180, m_nAWBTargetB = 180;
  int m_nAWBCounter = 0;
  // white balance
  int m_nWBMode = kOff;
  bool m_bWBUpdate = false;
  ByteTable m_byWBTableB = {}, m_byWBTableG = {}, m_byWBTableR = {};
  int m_nWBAutoPhi = 0;
  float m_fWBMatrix[3] = {1.0f, 1.0f, 1.0f};
  WhiteBalanceAutoCallback m_pfWBAutoCallback = nullptr;
  void* m_lpWBAutoContext = nullptr;
  WhiteBalanceAutoCallbackEx m_pfWBAutoCallbackEx = nullptr;
  void* m_lpWBAutoContextEx = nullptr;
  int m_nWBPresetting = 0;
};

}  // namespace zvc
