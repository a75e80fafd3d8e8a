// Where parameter blocks are kept: the camera's EEPROM and parameter files.
#include <cstdio>
#include <cstring>
#include <memory>

#include "ZVCApi.h"
#include "device/device.h"
#include "pipeline/data_file.h"
#include "platform/files.h"

namespace zvc {

int CDevice::ParamProgram() {
  ParamBlock block{};
  CollectParam(&block);
  return m_Eeprom.ProgramParam(reinterpret_cast<const uint8_t*>(&block));
}

int CDevice::ParamErase() {
  // Zero bytes carry no signature: nothing is applied from them later.
  const uint8_t zeros[sizeof(ParamBlock)] = {};
  return m_Eeprom.ProgramParam(zeros);
}

int CDevice::LoadParamFromCamera() {
  // A block programs windows, formats and triggers: none while the 3D
  // acquisition runs.
  if (const int refused = m_Preview.Beside(CameraCall::kChange); refused != RET_SUCCESS) return refused;
  ParamBlock block{};
  const int ret = m_Eeprom.ReadParam(reinterpret_cast<uint8_t*>(&block));
  if (ret != RET_SUCCESS) return ret;
  return ApplyParam(block);
}

void CDevice::ApplyStoredParam() {
  ParamBlock block{};
  if (m_Eeprom.ReadParam(reinterpret_cast<uint8_t*>(&block)) == RET_SUCCESS) ApplyParam(block);
}

int CDevice::SaveParamToFile(const char* path) {
  if (path == nullptr) return RET_PARAMERROR;
  ParamBlock block{};
  CollectParam(&block);
  return WriteWholeFile(path, {{&block, sizeof block}}) ? RET_SUCCESS : RET_FAIL;
}

int CDevice::LoadParamFromFile(const char* path) {
  if (path == nullptr) return RET_PARAMERROR;
  if (const int refused = m_Preview.Beside(CameraCall::kChange); refused != RET_SUCCESS) return refused;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::OpenRegularFileForReading(path), &std::fclose);
  if (!file) return RET_FAIL;
  ParamBlock block{};
  const int ret = ReadParamFile(file.get(), &block);
  if (ret != RET_SUCCESS) return ret;
  return ApplyParam(block);
}

}  // namespace zvc
