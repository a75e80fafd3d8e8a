// Life-cycle and diagnostic exports: they need no camera.
#include <cstring>
#include <new>

#include "api/export_frame.h"
#include "api/return_codes.h"
#include "device/device.h"
#include "platform/files.h"
#include "support/build_profile.h"

using namespace zvc;

namespace {


// Builds the manager unless one exists. 1 (with *built false when it
// existed already), or -8 when it cannot be made.
int BuildManager(bool* built) {
  *built = false;
  if (g_DeviceManager.load() != nullptr) return RET_SUCCESS;
  bool success = false;
  CDeviceManager* manager = new (std::nothrow) CDeviceManager(&success);
  if (manager == nullptr) return RET_FAIL;
  g_DeviceManager = manager;
  *built = true;
  return RET_SUCCESS;
}

int UnInit(const char* name) {
  LogExportEntry(kLevelLifeCycle, name);
  delete g_DeviceManager.exchange(nullptr);
  ExitLine(kLevelLifeCycle, name).Write(RET_SUCCESS);
  return RET_SUCCESS;
}

int GetVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision) {
  int* out[4] = {pnMajor, pnMinor, pnBuild, pnRevision};
  for (int i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = kBuild.version[i];
  }
  return RET_SUCCESS;
}

}  // namespace

ZVC_EXPORT int ZVC_Init(void) {
  LogExportEntry(kLevelLifeCycle, __func__);
  bool built = false;
  const int ret = GuardExport([&] { return BuildManager(&built); });
  if (kBuild.ownWordingExportLines) {
    ExitLine(kLevelLifeCycle, __func__).Write(ret);
  } else if (ret == RET_SUCCESS && !built) {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() nRet=%d <HAS INITIALIZED>", __func__, ret);
  } else {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() nRet=%d, g_DeviceManager=%p", __func__, ret,
                 static_cast<void*>(g_DeviceManager.load()));
  }
  return ret;
}

ZVC_EXPORT int ZVC_UnInit(void) { return UnInit(__func__); }
ZVC_EXPORT int ZVC3D_UnInitial(void) { return UnInit(__func__); }

ZVC_EXPORT int ZVC3D_Inital(void) {
  LogExportEntry(kLevelLifeCycle, __func__);
  bool built = false;
  int ret = GuardExport([&] { return BuildManager(&built); });
  // The 32-bit library sets the cameras up on every call.
  if (ret == RET_SUCCESS && !built && !kBuild.init3DAfterInit) {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() nRet=%d <HAS INITIALIZED>", __func__, ret);
    return ret;
  }
  if (ret == RET_SUCCESS) ret = GuardExport([] { return g_DeviceManager.load()->Init3DCameras(); });
  ExitLine(kLevelLifeCycle, __func__).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_GetVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision) {
  return GetVersion(pnMajor, pnMinor, pnBuild, pnRevision);
}

ZVC_EXPORT int ZVC3D_GetAPIVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision) {
  return GetVersion(pnMajor, pnMinor, pnBuild, pnRevision);
}

ZVC_EXPORT int ZVC_LogSet(bool bEnable, const char* pszFolder) {
  return GuardExport([&] {
    Library().bLogEnable = bEnable;
    if (pszFolder != nullptr) SetLogFolder(std::string(pszFolder).substr(0, platform::kMaxPath));
    if (CDeviceManager* manager = g_DeviceManager.load()) {
      for (int i = 0; i < kMaxDevices; ++i) {
        if (CDevice* device = manager->PeekDevice(i)) device->ZVCLOG_Init(bEnable, pszFolder);
      }
    }
    return RET_SUCCESS;
  });
}

ZVC_EXPORT int ZVC_LogGet(bool* pbEnable, char* pszFolder) {
  if (pbEnable != nullptr) *pbEnable = Library().bLogEnable;
  if (pszFolder != nullptr) {
    const std::string folder = LogFolder();
    std::memcpy(pszFolder, folder.c_str(), folder.size() + 1);  // at most 260 bytes
  }
  return RET_SUCCESS;
}

ZVC_EXPORT int ZVC_GetErrorInfo(int nCode, char* pszText) {
  const char* text = ReturnCodeText(nCode);
  const int ret = text != nullptr ? RET_SUCCESS : RET_ILLEGALOPERATION;
  // An unknown code answers -6 with the text of -7, as callers have always seen.
  if (text == nullptr) text = ReturnCodeText(RET_NOPRIVILEGE);
  if (pszText != nullptr) std::strcpy(pszText, text);
  return ret;
}
