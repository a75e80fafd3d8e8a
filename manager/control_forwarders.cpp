// Forwarders of the control exports: Bayer and filter modes, the hardware
// LUT switch, the colour-correct mode and callback, the fixed frame rate read, the USB state, the frame restart,
// and the raw requests the manager sends itself (controller registers and
// reset, FPGA registers at their read addresses).
#include "ZVCApi.h"
#include "device/device.h"
#include "manager/device_manager.h"

namespace zvc {

namespace {
constexpr int kLastBayerMode = 23;
constexpr int kLastFilterMode = 5;
constexpr uint8_t kFrameRestartRegister = 11;
constexpr uint16_t kControllerCpuControl = 0xE600;  // the controller's CPU reset register

// A request of the manager's own: reply prefilled with 0xFF, so a camera
// that sends nothing back has refused.
int SendAcknowledged(CDevice& device, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                     uint8_t* reply, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) reply[i] = 0xFF;
  const int ret = device.VendorCmd(requestType, request, value, index, length, reply);
  if (ret != RET_SUCCESS) return ret;
  return reply[0] == 0 ? RET_SUCCESS : RET_FAIL;
}
}  // namespace

int CDeviceManager::MBayerGetDefaultMode(int index, int* mode) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  if (mode != nullptr) *mode = static_cast<int>(device->Capability().Get(CapField::bmBayerMode));
  return RET_SUCCESS;
}

int CDeviceManager::MBayerSetMode(int index, int mode) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  // A negative mode would index the tables of the effective mode.
  if (mode < 0 || mode > kLastBayerMode) return RET_PARAMERROR;
  // Never in the middle of a conversion or a drawing.
  const DisplayScope display(device->Runs());
  const ConversionScope convert(device->Capture());
  if (device->Sensor().BayerModeSet(mode)) device->Runs().UpdatePreviewBitmapInfo();
  return RET_SUCCESS;
}

int CDeviceManager::MFilterSetMode(int index, int mode) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  if (mode < 0 || mode > kLastFilterMode) return RET_PARAMERROR;
  const ConversionScope convert(device->Capture());
  device->Capture().SetFilterMode(mode);
  return RET_SUCCESS;
}

int CDeviceManager::MLutSetEnable(int index, bool enable) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  return device->Luts().LutSetEnable(enable);
}

int CDeviceManager::MLutGetEnable(int index, bool* enabled) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  return device->Luts().LutGetEnable(enabled);
}

int CDeviceManager::MColorCorrectSetCallback(int index, ColourCorrectCallback callback, void* context) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  return device->Corrections().ColourCorrect().ColorCorrectSetCallback(callback, context);
}

int CDeviceManager::MColorCorrectSet(int index, int mode, int redTarget, int greenTarget, int blueTarget) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  return device->Corrections().ColourCorrect().ColorCorrectSet(mode, redTarget, greenTarget, blueTarget);
}

int CDeviceManager::MColorCorrectGetEx(int index, int* mode, int* redTarget, int* greenTarget, int* blueTarget) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  return device->Corrections().ColourCorrect().ColorCorrectGetEx(mode, redTarget, greenTarget, blueTarget);
}

int CDeviceManager::MGetFixedFrameRate(int index, bool* enabled, float* fps) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  const int ret = device->Trigger().GetFixedFrameRateEx(fps);
  if (enabled != nullptr) *enabled = ret == RET_SUCCESS;
  return ret;
}

int CDeviceManager::MGetUsbState(int index, int* state) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  uint8_t byte = 0;
  const int ret = device->VendorCmd_UsbState(&byte);
  if (ret == RET_SUCCESS && state != nullptr) *state = byte;
  return ret;
}

int CDeviceManager::MFrameRestart(int index) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  if (!device->Capability().Has(CapField::bmFrameRestart)) return RET_NOTSUPPORT;
  return device->VendorCmd_WrSensor(kFrameRestartRegister, 1);
}

int CDeviceManager::MRdFx2Sfr(int index, uint16_t reg, uint8_t* value) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  if (value == nullptr) return RET_PARAMERROR;
  // The controller's special-function registers have 8-bit addresses.
  return device->VendorCmd_RdFx2Sfr(static_cast<uint8_t>(reg), value);
}

int CDeviceManager::MWrFx2Reg(int index, uint16_t reg, uint8_t value) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  uint8_t reply[1];
  return SendAcknowledged(*device, 0xC0, 0xC1, reg, value, reply, sizeof reply);
}

int CDeviceManager::MRdFx2Reg(int index, uint16_t reg, uint8_t* value) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  if (value == nullptr) return RET_PARAMERROR;
  uint8_t reply[2];
  const int ret = SendAcknowledged(*device, 0xC0, 0xC0, reg, 0, reply, sizeof reply);
  if (ret == RET_SUCCESS) *value = reply[1];
  return ret;
}

int CDeviceManager::MResetFx2(int index, uint8_t reset) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  // 1 holds the controller's CPU in reset, anything else releases it.
  uint8_t data = reset == 1 ? 1 : 0;
  return device->VendorCmd(0x40, 0xA0, kControllerCpuControl, 0, 1, &data);
}

int CDeviceManager::MRdFpgaRegEx(int index, uint8_t reg, uint16_t* value) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return RET_DEVICENOTINIT;
  if (value == nullptr) return RET_PARAMERROR;
  // The raw read: no capability gate of the register and no shadow.
  return device->VendorCmd_RdFpga(fpga::ReadAddress(reg), value);
}

}  // namespace zvc
