// The white-balance gains and colour matrix the FPGA uses now, read from
// its registers (the EEPROM's stored values are the map's readouts).
#include "ZVCApi.h"
#include "device/device.h"
#include "pipeline/auto/colour_fixed_point.h"

namespace zvc {

namespace {

constexpr int kGains = 3;
constexpr int kCoefficients = 9;

}  // namespace

int CDevice::ReadFpgaWords(uint8_t first, int count, uint16_t* words) {
  for (int i = 0; i < count; ++i) {
    const int ret = Fpga_RdReg(static_cast<uint8_t>(first + i), &words[i]);
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int CDevice::HWBMatrixUpload(float gains[3]) {
  if (gains == nullptr) return RET_PARAMERROR;
  uint16_t words[kGains];
  const int ret = ReadFpgaWords(fpga::kAwbR, kGains, words);
  if (ret != RET_SUCCESS) return ret;
  for (int i = 0; i < kGains; ++i) gains[i] = colour_fixed_point::GainFromWord(words[i]);
  return RET_SUCCESS;
}

int CDevice::HCCMMatrixUpload(float matrix[9]) {
  if (matrix == nullptr) return RET_PARAMERROR;
  uint16_t words[kCoefficients];
  const int ret = ReadFpgaWords(fpga::kCcmFirst, kCoefficients, words);
  if (ret != RET_SUCCESS) return ret;
  for (int i = 0; i < kCoefficients; ++i) matrix[i] = colour_fixed_point::CoefficientFromWord(words[i]);
  return RET_SUCCESS;
}

}  // namespace zvc
