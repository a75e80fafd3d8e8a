// 3D settings: start and data triggers, the laser, profiles per cloud and
// the application's callbacks.
#include <cmath>

#include "ZVCApi.h"
#include "device/scan3d/acquisition_3d.h"

namespace zvc {

namespace {

constexpr int kFixedRateTriggerMode = 3;       // trigger mode of the internal data trigger
constexpr int kExternalTriggerMode = 1;        // trigger mode of the external data trigger
constexpr uint16_t kOutputModeBits = 0x0300;   // IO_MODE bits 8-9
constexpr uint16_t kOutputModeLines = 0x0100;  // output mode 1: general output lines
constexpr uint8_t kLaserLine = 0x02;           // output line 1

// Accepts exactly what a 16-bit register holds, 0 to 65535, so the later static_cast<uint16_t>
// never wraps a negative or oversized value.
bool FitsRegister(int value) { return value >= 0 && value <= 0xFFFF; }

}  // namespace

int Acquisition3D::SetStartTrigger(int /*source*/, bool enable, int mode) {
  int ret = RET_SUCCESS;
  // SettingLock never waits: it refuses while a run is active or while another start or stop holds
  // the control mutex.
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  // The start trigger is start/end mode 1 (mode 0) or 2 (mode 1); off is 0.
  if (!enable) return m_Trigger.StartEndModeSet(0);
  // A mode other than 0 or 1 writes nothing. The answer is success on hardware with the
  // capture-control capability and RET_NOTSUPPORT otherwise.
  if (mode != 0 && mode != 1) return (m_Cap.m_FpgaCap & kFpgaCapCaptureControl) ? RET_SUCCESS : RET_NOTSUPPORT;
  // Mode 0 becomes start/end mode 1 and mode 1 becomes 2, so SetStartTrigger(0, true, 1) writes 2.
  return m_Trigger.StartEndModeSet(mode + 1);
}

// Takes no setting lock, so it also answers during a run. The source is always reported as 0.
int Acquisition3D::GetStartTrigger(int* source, bool* enable, int* mode) {
  int startEndMode = 0;
  const int ret = m_Trigger.StartEndModeGet(&startEndMode);
  if (ret != RET_SUCCESS) return ret;
  if (source != nullptr) *source = 0;
  if (enable != nullptr) *enable = startEndMode != 0;
  // Start/end modes 1 and 3 read back as mode 0, and every other value reads back as 1, including
  // 0 when the trigger is off.
  if (mode != nullptr) *mode = (startEndMode == 1 || startEndMode == 3) ? 0 : 1;
  return RET_SUCCESS;
}

int Acquisition3D::SetStartTriggerParameters(int filter, int delay) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  // Both values are checked before either is written, so a bad delay also leaves the filter
  // unchanged.
  if (!FitsRegister(filter) || !FitsRegister(delay)) return RET_PARAMERROR;
  const int filterRet = m_Trigger.CaptureStartFilterSet(static_cast<uint16_t>(filter));
  const int delayRet = m_Trigger.CaptureStartDelaySet(static_cast<uint16_t>(delay));
  // Both writes are attempted even if the first fails. Any failure becomes RET_FAIL rather than
  // the underlying code.
  return filterRet == RET_SUCCESS && delayRet == RET_SUCCESS ? RET_SUCCESS : RET_FAIL;
}

int Acquisition3D::GetStartTriggerParameters(int* filter, int* delay) {
  // Reads the register shadow m_FpgaReg, not the device. Without the capability, each requested
  // output is left untouched and RET_FAIL is returned.
  const bool supported = (m_Cap.m_FpgaCap & kFpgaCapCaptureControl) != 0;
  int ret = RET_SUCCESS;
  if (filter != nullptr) {
    if (supported) *filter = m_FpgaReg.wCapStartFilter;
    else ret = RET_FAIL;
  }
  if (delay != nullptr) {
    if (supported) *delay = m_FpgaReg.wCapStartDelay;
    else ret = RET_FAIL;
  }
  return ret;
}

int Acquisition3D::SetDataTriggerMode(int mode) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  // Free run, the fixed frame rate or the external trigger: trigger modes
  // 0, 3 and 1, with their capabilities and the stream and preview bracket.
  switch (mode) {
    case 0: return m_Trigger.TriggerModeSet(0);
    case 1: return m_Trigger.TriggerModeSet(kFixedRateTriggerMode);
    case 2: return m_Trigger.TriggerModeSet(kExternalTriggerMode);
    default: return RET_FAIL;
  }
}

int Acquisition3D::GetDataTriggerMode(int* mode) {
  const int triggerMode = m_Host.TriggerModeFromShadow();
  // Reverses the switch in SetDataTriggerMode: 3 reads 1, 0 reads 0, and any other nonzero trigger
  // mode reads 2.
  if (mode != nullptr) *mode = triggerMode == kFixedRateTriggerMode ? 1 : triggerMode != 0 ? 2 : 0;
  return RET_SUCCESS;
}

int Acquisition3D::SetDataTriggerInternalFrequency(int hz) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  return m_Trigger.SetFixedFrameRateEx(static_cast<float>(hz));
}

int Acquisition3D::GetDataTriggerInternalFrequency(int* hz) {
  float rate = 0.0f;
  const int ret = m_Trigger.GetFixedFrameRateEx(&rate);
  // Rounds to the nearest integer: 29.6 reads 30 and 29.4 reads 29. hz is left untouched when the
  // read fails.
  if (ret == RET_SUCCESS && hz != nullptr) *hz = static_cast<int>(rate + 0.5f);
  return ret;
}

int Acquisition3D::SetDataTriggerExternalTriggerParameters(int divider, int delay, int filter, int edge) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  // Every value is tried; any refusal makes the answer -8.
  bool ok = true;
  // A divider below 1 writes no period, but delay, filter and edge are still tried and the call
  // ends in RET_FAIL.
  if (divider >= 1) {
    // Trigger signals per frame, 8.8 fixed point: the whole number, at most 255.
    const uint16_t period = static_cast<uint16_t>(std::min(divider, 0xFF) << 8);
    // Divider 3 writes 0x0300. Divider 300 is clamped to 255 and writes 0xFF00. The fraction byte
    // is always 0 when written here.
    ok &= m_Host.Fpga_WriteRelateRegValue(fpga::kTrigSignalPeriod, period, nullptr) == RET_SUCCESS;
  } else {
    ok = false;
  }
  // Because && short-circuits, an out-of-range delay or filter skips its write and marks the call
  // failed.
  ok &= FitsRegister(delay) && m_Trigger.TriggerDelaySet(static_cast<uint16_t>(delay)) == RET_SUCCESS;
  ok &= FitsRegister(filter) && m_Trigger.GpioFilterSet(static_cast<uint16_t>(filter)) == RET_SUCCESS;
  // Edge 0 is the falling edge (trigger method 1), edge 1 the rising one (0).
  if (edge == 0 || edge == 1) ok &= m_Trigger.TriggerMethodSet(edge == 0 ? 1 : 0) == RET_SUCCESS;
  // An edge value other than 0 or 1 is ignored without causing a failure.
  return ok ? RET_SUCCESS : RET_FAIL;
}

int Acquisition3D::GetDataTriggerExternalTriggerParameters(int* divider, int* delay, int* filter, int* edge) {
  const uint16_t period = m_FpgaReg.wTrigSignalPeriod;
  // Adds the whole-number byte and the fraction byte, then rounds: 0x0280 (2.5) gives 3 and 0x0240
  // (2.25) gives 2.
  if (divider != nullptr) *divider = static_cast<int>((period >> 8) + (period & 0xFF) / 256.0f + 0.5f);
  if (delay != nullptr) *delay = m_FpgaReg.wTriggerDelay;
  if (filter != nullptr) *filter = m_FpgaReg.wIoFilter;
  if (edge != nullptr) {
    int method = 0;
    // The result is ignored, so a failed read leaves method 0 and reports edge 1 (rising).
    m_Trigger.TriggerMethodGet(&method);
    *edge = method == 1 ? 0 : 1;
  }
  return RET_SUCCESS;
}

// SetLaserMode takes no lock of its own, so TakeLaserState can call it from Init3D, which already
// holds the setting lock.
int Acquisition3D::LaserModeSet(int mode) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  return SetLaserMode(mode);
}

int Acquisition3D::SetLaserMode(int mode) {
  // Only mode 2 uses the strobe. Any other value, negatives included, takes the output-line path
  // and is stored as given, with the line driven high for every nonzero mode.
  if (mode == 2) {
    // The strobe drives the laser: output lines off, strobe on and inverted.
    if (m_Host.Fpga_UpdateRelateRegBits(fpga::kIoMode, kOutputModeBits, 0) != RET_SUCCESS ||
        m_Host.FlashEnableSet(true) != RET_SUCCESS || m_Host.FlashInvertSet(true) != RET_SUCCESS) {
      return RET_FAIL;
    }
  } else {
    // Output line 1 switches the laser.
    uint8_t direction = 0;
    if (m_Host.Fpga_UpdateRelateRegBits(fpga::kIoMode, kOutputModeBits, kOutputModeLines) != RET_SUCCESS ||
        m_Trigger.GpioGetDirection(&direction) != RET_SUCCESS ||
        m_Trigger.GpioSetDirection(direction | kLaserLine) != RET_SUCCESS ||
        m_Trigger.GpioOutStatusSet(mode != 0 ? 1 : 0) != RET_SUCCESS) {
      return RET_FAIL;
    }
  }
  // The mode is recorded only after every register step succeeded, so a failure leaves the
  // previous mode in place.
  m_nLaserMode = mode;
  return RET_SUCCESS;
}

int Acquisition3D::SetMaxNumberOfProfiles(int profiles) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  if (profiles < 1 || profiles > 0xFFFF) return RET_PARAMERROR;
  ret = m_Host.Fpga_WriteRelateRegValue(fpga::kMultiLine, static_cast<uint16_t>(profiles), nullptr);
  // The count is taken from the shadow after the write. AllocAcquisitionBuffers refuses to start a
  // run while this count is 0 or less.
  if (ret == RET_SUCCESS) m_nNumberOfProfiles = m_FpgaReg.wMultiLine;
  return ret;
}

// Stores a callback and its context as a pair under the setting lock, so neither changes during a
// run. AllocAcquisitionBuffers copies m_Callbacks into the assembler, so a registration takes
// effect at the next start.
template <class Callback>
int Acquisition3D::Register(Callback* slot, void** contextSlot, Callback callback, void* context) {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  *slot = callback;
  *contextSlot = context;
  return RET_SUCCESS;
}

int Acquisition3D::RegisterLiveImageCB(ZVC3D_LIVE_IMAGE_CALLBACK callback, void* context) {
  return Register(&m_Callbacks.live, &m_Callbacks.liveContext, callback, context);
}

int Acquisition3D::RegisterProfileDataCB(ZVC3D_PROFILE_DATA_CALLBACK callback, void* context) {
  return Register(&m_Callbacks.profileData, &m_Callbacks.profileDataContext, callback, context);
}

int Acquisition3D::RegisterProfileImageCB(ZVC3D_PROFILE_IMAGE_CALLBACK callback, void* context) {
  return Register(&m_Callbacks.profileImage, &m_Callbacks.profileImageContext, callback, context);
}

int Acquisition3D::RegisterPointCloudDataCB(ZVC3D_POINT_CLOUD_DATA_CALLBACK callback, void* context) {
  return Register(&m_Callbacks.pointCloudData, &m_Callbacks.pointCloudDataContext, callback, context);
}

int Acquisition3D::RegisterPointCloudImageCB(ZVC3D_POINT_CLOUD_IMAGE_CALLBACK callback, void* context) {
  return Register(&m_Callbacks.pointCloudImage, &m_Callbacks.pointCloudImageContext, callback, context);
}

}  // namespace zvc
