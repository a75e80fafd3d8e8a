// Where parameter blocks are kept: the camera's EEPROM and parameter files.
#include <cstdio>
#include <cstring>
#include <memory>

#include "ZVCApi.h"
#include "device/device.h"
#include "pipeline/corrections/data_file.h"
#include "platform/files/files.h"
#include "support/call_gate.h"

namespace zvc {

std::unique_lock<platform::Mutex> CDevice::HoldParamBlock() {
  // A callback's thread waits for no other thread's load: that one may be
  // stopping the very preview the callback runs on.
  if (!MayWaitFor(CallWait::kLibraryThreads)) {
    return std::unique_lock<platform::Mutex>(m_mtxParamBlock, std::try_to_lock);
  }
  return std::unique_lock<platform::Mutex>(m_mtxParamBlock);
}

int CDevice::ParamProgram() {
  const auto held = HoldParamBlock();
  if (!held) return RET_ILLEGALOPERATION;
  ParamBlock block{};
  CollectParam(&block);
  return m_Eeprom.ProgramParam(reinterpret_cast<const uint8_t*>(&block));
}

int CDevice::ParamErase() {
  const auto held = HoldParamBlock();
  if (!held) return RET_ILLEGALOPERATION;
  // Zero bytes carry no signature: nothing is applied from them later.
  const uint8_t zeros[sizeof(ParamBlock)] = {};
  return m_Eeprom.ProgramParam(zeros);
}

int CDevice::LoadParamFromCamera() {
  // A block programs windows, formats and triggers: none while the 3D
  // acquisition runs, and the 3D set-up and region stay as the load found
  // them until it has applied its window.
  int refused = RET_SUCCESS;
  const auto runs = m_3D.HoldOffRuns(&refused);
  if (refused != RET_SUCCESS) return refused;
  const auto held = HoldParamBlock();
  if (!held) return RET_ILLEGALOPERATION;
  if (const int beside = m_Runs.Beside(CameraCall::kChange); beside != RET_SUCCESS) return beside;
  ParamBlock block{};
  const int ret = m_Eeprom.ReadParam(reinterpret_cast<uint8_t*>(&block));
  if (ret != RET_SUCCESS) return ret;
  return ApplyParam(block);
}

void CDevice::ApplyStoredParam() {
  // Under construction no other thread reaches the camera.
  ParamBlock block{};
  if (m_Eeprom.ReadParam(reinterpret_cast<uint8_t*>(&block)) == RET_SUCCESS) ApplyParam(block);
}

int CDevice::SaveParamToFile(const char* path) {
  if (path == nullptr) return RET_PARAMERROR;
  ParamBlock block{};
  {
    const auto held = HoldParamBlock();
    if (!held) return RET_ILLEGALOPERATION;
    CollectParam(&block);
  }
  return WriteWholeFile(path, {{&block, sizeof block}}) ? RET_SUCCESS : RET_FAIL;
}

int CDevice::LoadParamFromFile(const char* path) {
  if (path == nullptr) return RET_PARAMERROR;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::OpenRegularFileForReading(path), &std::fclose);
  if (!file) return RET_FAIL;
  ParamBlock block{};
  const int ret = ReadParamFile(file.get(), &block);
  if (ret != RET_SUCCESS) return ret;
  // As a load from the camera.
  int refused = RET_SUCCESS;
  const auto runs = m_3D.HoldOffRuns(&refused);
  if (refused != RET_SUCCESS) return refused;
  const auto held = HoldParamBlock();
  if (!held) return RET_ILLEGALOPERATION;
  if (const int beside = m_Runs.Beside(CameraCall::kChange); beside != RET_SUCCESS) return beside;
  return ApplyParam(block);
}

}  // namespace zvc
