// The parameter block gathered from the camera's current settings and
// applied back to them.
#include <cmath>
#include <cstring>

#include "ZVCApi.h"
#include "device/device.h"
#include "support/build_profile.h"

namespace zvc {

namespace {

namespace tb = trigger_bits;

constexpr uint16_t kSoftwareStartBit = 0x8000;  // register 65: a command, never a setting
constexpr uint8_t kCaptureControlRegisters[] = {fpga::kStartEndMode, 66, 67, fpga::kMultiLine};
constexpr int kStrobeDelayParam = ZVC_STROBEDELAY;
constexpr int kMaxBayerMode = 23;
constexpr int kMaxFilterMode = 5;

// Sensors whose global-reset shutter and pre-exposure the block carries.
bool KeepsPreExposure(int type) {
  return type == 96 || type == 97 || type == 102 || type == 103 || type == 122 || type == 123;
}
bool KeepsGlobalReset(int type, uint16_t firmware) {
  if (type == 96 || type == 97) return (firmware >> 8) >= 20;
  return KeepsPreExposure(type) && firmware >= 0x1414;  // 20.20
}

ParamFieldOfView ToBlock(const FieldOfView& f) { return {f.nColStart, f.nRowStart, f.nColSize, f.nRowSize, f.AmCol}; }

uint16_t Bits(int value, int shift, int mask) { return static_cast<uint16_t>((value & mask) << shift); }
int Field(uint16_t word, int shift, int mask) { return (word >> shift) & mask; }

// White balance, colour matrix and software auto exposure, as their parts
// report them. The block is packed: values pass through aligned locals.
void CollectAutoControls(AutoControls& controls, ParamBlock* b) {
  WhiteBalance& wb = controls.Balance();
  int mode = 0, preset = 0, autoValue = 0;
  float gains[3] = {};
  wb.WhiteBalanceGet(&mode);  // a monochrome camera answers -3 with its values
  wb.WhiteBalanceAutoGet(&autoValue);
  wb.WhiteBalancePresettingGet(&preset);
  wb.WhiteBalanceMatrixGet(gains);
  b->byWBMode = static_cast<uint8_t>(mode);
  b->nWBAutoValue = autoValue;
  b->byWBPresetting = static_cast<uint8_t>(preset);
  std::memcpy(b->fWBGains, gains, sizeof gains);

  ColourMatrix& ccm = controls.Matrix();
  float matrix[9] = {};
  ccm.ColorCorrectionGet(&mode);
  ccm.ColorCorrectionPresettingGet(&preset);
  ccm.ColorCorrectionMatrixGet(matrix);
  b->byCCMMode = static_cast<uint8_t>(mode);
  b->byCCMPresetting = static_cast<uint8_t>(preset);
  std::memcpy(b->fCCMMatrix, matrix, sizeof matrix);

  AutoExposure& ae = controls.Exposure();
  int32_t region[4] = {};
  float minMs = 0.0f, maxMs = 0.0f;
  ae.AEGetRegion(&region[0], &region[1], &region[2], &region[3], nullptr);
  ae.AEGetExposureTimeRange(&minMs, &maxMs);
  std::memcpy(b->nAERegion, region, sizeof region);
  b->fAEMinExpMs = minMs;
  b->fAEMaxExpMs = maxMs;
}

// A block from a file or an EEPROM may hold any bytes: its setters refuse
// what they would refuse from an application (gains, a matrix or times
// that are no numbers among them), and that setting stays.
void ApplyAutoControls(AutoControls& controls, const ParamBlock& b) {
  WhiteBalance& wb = controls.Balance();
  float gains[3];
  std::memcpy(gains, b.fWBGains, sizeof gains);
  wb.WhiteBalanceSet(b.byWBMode);
  wb.WhiteBalanceAutoSet(b.nWBAutoValue);
  wb.WhiteBalancePresettingSet(b.byWBPresetting);
  wb.WhiteBalanceMatrixSet(gains);  // taken in the manual modes only

  ColourMatrix& ccm = controls.Matrix();
  float matrix[9];
  std::memcpy(matrix, b.fCCMMatrix, sizeof matrix);
  ccm.ColorCorrectionSet(b.byCCMMode);
  ccm.ColorCorrectionPresettingSet(b.byCCMPresetting);  // taken in the preset modes only
  ccm.ColorCorrectionMatrixSet(matrix);                 // taken in the manual modes only

  AutoExposure& ae = controls.Exposure();
  ae.AESetRegion(b.nAERegion[0], b.nAERegion[1], b.nAERegion[2], b.nAERegion[3]);
  ae.AESetExposureTimeRange(b.fAEMinExpMs, b.fAEMaxExpMs);
  ae.AESetMaxCount(b.nAEMaxCount);  // -1 while the sensor's own AE can be asked
  ae.AESetTarget(b.nAETarget);
  ae.AEStartEx((b.byFlags & kParamFlagAutoExposure) != 0);
}

}  // namespace

int CDevice::CollectParam(ParamBlock* block) {
  if (block == nullptr) return RET_PARAMERROR;
  ParamBlock b{};
  b.wSignature = kParamSignature;
  b.byMajorVersion = kBuild.paramBlockVersion[0];
  b.byMinorVersion = kBuild.paramBlockVersion[1];
  b.previewFov = ToBlock(m_Fov[kPreviewFov]);
  b.captureFov = ToBlock(m_Fov[kCaptureFov]);
  ExposureLinesGet(&b.nExposureLines);
  GainGetRed(&b.nGainRed);
  GainGetGreen(&b.nGainGreen);
  GainGetBlue(&b.nGainBlue);
  const CalibrationMap& map = m_Corrections.Calibration();
  bool aeStarted = false;
  int aeMaxCount = 0, aeTarget = 0;
  m_AutoControls.Exposure().AEGetStatusEx(&aeStarted, &aeMaxCount, &aeTarget);
  const SensorOrientation orientation = Orientation();  // both flags of one moment
  b.byFlags = static_cast<uint8_t>(
      (orientation.flipSoft ? kParamFlagFlip : 0) | (orientation.mirrorSoft ? kParamFlagMirror : 0) |
      (map.Preview() ? kParamFlagCalibrationPreview : 0) | (map.Capture() ? kParamFlagCalibrationCapture : 0) |
      (aeStarted ? kParamFlagAutoExposure : 0));
  CollectAutoControls(m_AutoControls, &b);
  // A sensor that runs its own auto exposure never gives up.
  bool sensorAE = false;
  b.nAEMaxCount = AECGetEnable(&sensorAE) == RET_SUCCESS ? -1 : aeMaxCount;
  b.nAETarget = aeTarget;

  const int triggerMode = TriggerModeFromShadow();
  bool globalReset = false;
  b.byGlobalResetShutter = KeepsGlobalReset(m_nDeviceType, m_wFirmwareVersion) && triggerMode != 0 &&
                           GlobalResetShutterGet(&globalReset) == RET_SUCCESS && globalReset;
  b.wPreExposureLines = KeepsPreExposure(m_nDeviceType) ? m_Sensor.PreExposureLines() : 0;
  if (m_Trigger.GetFixedFrameRateEx(&b.fFixedFrameRate) != RET_SUCCESS) b.fFixedFrameRate = 0.0f;
  b.wTriggerDelay = m_FpgaReg.wTriggerDelay;
  b.wStrobeDelay = m_FpgaReg.wStrobeDelay;

  const uint16_t wm = m_FpgaReg.WorkingMode;
  int32_t flashMode = 0;
  if (!IsCMOS2592() || FlashGetMode(&flashMode) != RET_SUCCESS) flashMode = 0;
  bool flashEnable = false, flashInvert = false;
  FlashEnableGet(&flashEnable);
  FlashInvertGet(&flashInvert);
  int sensitivity = 0;
  m_Luts.SensitivityGetMode(&sensitivity);
  // The FPGA's switch when it corrects bad pixels, else the software one
  // (answered with -3).
  bool badPixel = false;
  int badPixelLevel = 0;
  BadPixelCorrectionGet(&badPixel, &badPixelLevel);
  b.wTriggerBits = static_cast<uint16_t>(
      Bits(triggerMode, tb::kModeShift, tb::kModeMask) | Bits(wm >> 9, tb::kMethodShift, tb::kMethodMask) |
      Bits(flashMode, tb::kFlashModeShift, tb::kFlashModeMask) | Bits(flashEnable, tb::kFlashEnableShift, 1) |
      Bits(flashInvert, tb::kFlashInvertShift, 1) | Bits(m_Capture.Is16BitData(), tb::k16BitShift, 1) |
      Bits(sensitivity, tb::kSensitivityShift, tb::kSensitivityMask) | Bits(badPixel, tb::kBadPixelShift, 1) |
      Bits(badPixelLevel, tb::kBadPixelLevelShift, tb::kBadPixelLevelMask));

  b.nCaptureTimeOut = m_nCaptureTimeOut;
  b.byCaptureRecover = m_bCaptureRecover;
  b.byBayerMode = static_cast<uint8_t>(m_Sensor.BayerMode());
  b.byFilterMode = static_cast<uint8_t>(m_Capture.FilterMode());
  b.nContrast = m_Corrections.Contrast();
  b.nBrightness = m_Corrections.Brightness();
  b.nGamma = m_Corrections.Gamma();
  b.nSaturation = m_Corrections.Saturation();
  b.nSensitivity = sensitivity;
  m_Trigger.GpioGetDirection(&b.byGpioDirection);
  // Read from the camera, not the shadow: the input pin's level is live.
  if (m_Cap.Has(CapField::bmGpioNormal) && Fpga_RdReg(fpga::kIoStatus, &b.wIoStatus) != RET_SUCCESS) b.wIoStatus = 0;
  if (m_Cap.m_FpgaCap & kFpgaCapCaptureControl) {
    uint16_t* words[] = {&b.wStartEndMode, &b.wCapStartFilter, &b.wCapStartDelay, &b.wMultiLine};
    for (size_t i = 0; i < 4; ++i) {
      if (Fpga_RdReg(kCaptureControlRegisters[i], words[i]) != RET_SUCCESS) *words[i] = 0;
    }
  }
  b.wIoFilter = m_FpgaReg.wIoFilter;
  *block = b;
  return RET_SUCCESS;
}

int CDevice::ApplyParam(const ParamBlock& b) {
  const ParamStage stage = StageOf(b);
  if (stage == ParamStage::kRefused) return RET_FATALERROR;
  // On a camera set up for 3D the capture window is the 3D region, of the
  // camera and of the 3D library alike: a block whose window cannot be one
  // is refused before anything of it is applied.
  const ParamFieldOfView& cv = b.captureFov;
  const Region3D window{cv.nColStart, cv.nRowStart, cv.nColSize, cv.nRowSize};
  const bool region3D = m_3D.IsSetUp();
  if (region3D && !m_3D.IsRegionWindow(window, cv.nAddressMode)) return RET_3DNOTSUPPORT;

  // Every setter answers for itself; a refused value leaves that setting as
  // it was and the block goes on with the next one.
  if (b.nExposureLines >= 0) ExposureLinesSet(static_cast<uint32_t>(b.nExposureLines));
  GainSetRed(b.nGainRed);
  GainSetGreen(b.nGainGreen);
  GainSetBlue(b.nGainBlue);
  const ParamFieldOfView& pv = b.previewFov;
  PreviewSetFieldOfView(pv.nColStart, pv.nRowStart, pv.nColSize, pv.nRowSize, pv.nAddressMode, pv.nAddressMode,
                        m_Fov[kPreviewFov].usMultiFrameNum);
  if (region3D) {
    m_3D.SetRegionWindow(window);
  } else {
    CaptureSetFieldOfView(cv.nColStart, cv.nRowStart, cv.nColSize, cv.nRowSize, cv.nAddressMode, cv.nAddressMode,
                          m_Fov[kCaptureFov].usMultiFrameNum);
  }
  // A window change keeps the exposure time, which moves the line count
  // on sensors whose line length follows the window: the block holds the
  // lines of its own window.
  if (b.nExposureLines >= 0) ExposureLinesSet(static_cast<uint32_t>(b.nExposureLines));
  FlipSet((b.byFlags & kParamFlagFlip) != 0);
  MirrorSet((b.byFlags & kParamFlagMirror) != 0);
  CalibrationMap& map = m_Corrections.Calibration();
  map.SetPreview((b.byFlags & kParamFlagCalibrationPreview) != 0);
  map.SetCapture((b.byFlags & kParamFlagCalibrationCapture) != 0);
  ApplyAutoControls(m_AutoControls, b);
  if (stage < ParamStage::kTrigger) return RET_SUCCESS;

  const uint16_t bits = CurrentTriggerBits(b);
  m_Trigger.TriggerModeSet(Field(bits, tb::kModeShift, tb::kModeMask));  // 5 to 7 mean free run
  m_Trigger.TriggerMethodSet(Field(bits, tb::kMethodShift, tb::kMethodMask));
  m_Trigger.SetFixedFrameRateEx(b.fFixedFrameRate);
  Fpga_WriteRelateRegValue(fpga::kTriggerDelay, b.wTriggerDelay, nullptr);
  GlobalResetShutterSet(b.byGlobalResetShutter != 0);
  PreExposureLinesSet(b.wPreExposureLines);
  LogPrint(4, "ZVCAPI::++SetParam. ( Param = %04d, Value = %04d [%s] )", kStrobeDelayParam, b.wStrobeDelay,
           ParamLogName(kStrobeDelayParam));
  Fpga_WriteRelateRegValue(fpga::kStrobeDelay, b.wStrobeDelay, nullptr);
  FlashSetMode(Field(bits, tb::kFlashModeShift, tb::kFlashModeMask));
  FlashEnableSet(Field(bits, tb::kFlashEnableShift, 1) != 0);
  FlashInvertSet(Field(bits, tb::kFlashInvertShift, 1) != 0);
  SetData16Bits(Field(bits, tb::k16BitShift, 1) != 0);
  m_Luts.SensitivitySetMode(Field(bits, tb::kSensitivityShift, tb::kSensitivityMask));
  BadPixelCorrectionSet(Field(bits, tb::kBadPixelShift, 1) != 0,
                        Field(bits, tb::kBadPixelLevelShift, tb::kBadPixelLevelMask));
  if (stage < ParamStage::kCapture) return RET_SUCCESS;

  m_nCaptureTimeOut = b.nCaptureTimeOut;
  m_bCaptureRecover = b.byCaptureRecover != 0;
  if (stage < ParamStage::kProcessing) return RET_SUCCESS;

  if (b.byBayerMode <= kMaxBayerMode && m_Sensor.BayerModeSet(b.byBayerMode)) m_Runs.UpdatePreviewBitmapInfo();
  if (b.byFilterMode <= kMaxFilterMode) m_Capture.SetFilterMode(b.byFilterMode);
  m_Corrections.ProcessContrastSet(b.nContrast);
  m_Corrections.ProcessBrightnessSet(b.nBrightness);
  m_Corrections.GammaSetValue(b.nGamma);
  m_Corrections.ProcessSaturationSet(b.nSaturation);
  if (stage < ParamStage::kSensitivity) return RET_SUCCESS;

  m_Luts.SensitivitySetMode(b.nSensitivity);
  if (stage < ParamStage::kGpio) return RET_SUCCESS;

  m_Trigger.GpioSetDirection(b.byGpioDirection);
  Fpga_WriteRelateRegValue(fpga::kIoStatus, b.wIoStatus, nullptr);
  if (stage < ParamStage::kCaptureControl) return RET_SUCCESS;

  const uint16_t words[] = {static_cast<uint16_t>(b.wStartEndMode & ~kSoftwareStartBit), b.wCapStartFilter,
                            b.wCapStartDelay, b.wMultiLine};
  for (size_t i = 0; i < 4; ++i) Fpga_WriteRelateRegValue(kCaptureControlRegisters[i], words[i], nullptr);
  Fpga_WriteRelateRegValue(fpga::kIoFilter, b.wIoFilter, nullptr);
  return RET_SUCCESS;
}

}  // namespace zvc
