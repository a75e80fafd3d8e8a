// Life-cycle and diagnostic exports: they need no camera.
#include <cstring>
#include <new>

#include "api/export_frame.h"
#include "api/return_codes.h"
#include "device/device.h"
#include "platform/files/files.h"
#include "support/build_profile.h"

using namespace zvc;

namespace {

int UnInit(const char* name) {
  LogExportEntry(kLevelLifeCycle, name);
  const int ret = GuardExport([] { return Gated(CallWait::kCallsInside, RetireManager); });
  ExitLine(kLevelLifeCycle, name).Write(ret);
  return ret;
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
  const int ret = GuardExport([&] { return InstallManager(&built); });
  if (kBuild.ownWordingExportLines) {
    ExitLine(kLevelLifeCycle, __func__).Write(ret);
  } else if (ret == RET_SUCCESS && !built) {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() nRet=%d <HAS INITIALIZED>", __func__, ret);
  } else {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() nRet=%d, g_DeviceManager=%p", __func__, ret,
                 CurrentManagerForLog());
  }
  return ret;
}

ZVC_EXPORT int ZVC_UnInit(void) { return UnInit(__func__); }
ZVC_EXPORT int ZVC3D_UnInitial(void) { return UnInit(__func__); }

ZVC_EXPORT int ZVC3D_Inital(void) {
  LogExportEntry(kLevelLifeCycle, __func__);
  bool built = false;
  int ret = GuardExport([&] { return InstallManager(&built); });
  // The 32-bit library sets the cameras up on every call.
  if (ret == RET_SUCCESS && !built && !kBuild.init3DAfterInit) {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() nRet=%d <HAS INITIALIZED>", __func__, ret);
    return ret;
  }
  if (ret == RET_SUCCESS) {
    ret = GuardExport([] {
      const ManagerCall call;
      return call.Manager() != nullptr ? call.Manager()->Init3DCameras() : RET_DEVICENOTINIT;
    });
  }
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
    // A name longer than a path may be is refused and changes nothing.
    if (pszFolder != nullptr && std::strlen(pszFolder) > platform::kMaxPath) return static_cast<int>(RET_PARAMERROR);
    Library().bLogEnable = bEnable;
    if (pszFolder != nullptr) SetLogFolder(pszFolder, true);
    // A folder that cannot be made (an existing file, say) gets no logs:
    // that is a failure, also when no camera is there to try it yet.
    int ret = RET_SUCCESS;
    if (bEnable && pszFolder != nullptr && *pszFolder != '\0' && !platform::CreateFolderTree(pszFolder)) ret = RET_FAIL;
    const ManagerCall call;
    if (CDeviceManager* manager = call.Manager()) {
      for (int i = 0; i < kMaxDevices; ++i) {
        if (CDevice* device = manager->PeekDevice(i)) device->ZVCLOG_Init(bEnable, pszFolder);
      }
    }
    return ret;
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
