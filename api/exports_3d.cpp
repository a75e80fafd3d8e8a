// 3D laser-profile exports: identity, callbacks, region, exposure and gain,
// start and data triggers, laser, profiles, acquisition, the settings the
// processing reads, rates and ownership. All at level 8 (the status query
// at 1). The first family and the ownership exports write the frame's
// lines; the others name themselves with the values set and print no
// out-values ("ZVCAPI:: ++ ZVC3D_SetZMap(0,0.00,5.00)", "ZVCAPI:: -- ZVC3D_SetZMap(0) nRet=1").
#include "api/export_frame.h"
#include "device/device.h"
#include "support/build_profile.h"

using namespace zvc;

namespace {

// Every export here logs at level 8 except ZVC3D_DeviceGetStatus. In the own-wording build,
// ExportLineLevel raises this to 10 for listed names and silences the rest; ZVC3D_GetCameraName
// and ZVC3D_DeviceOpen, for example, write nothing there.
constexpr int kLevel = kLevelLifeCycle;

// The exit line of the family's own exports.
int Exit(const char* name, int index, int ret) {
  // Writes "ZVCAPI:: -- name(index) nRet=ret" with no out-values and hands ret back, so an export
  // can return Exit(name, index, With3D(...)) in one statement. A silenced line still returns ret.
  ExitLine(kLevel, name, index).Write(ret);
  return ret;
}

// An exit line of the family's own shape with its out-values; the 32-bit
// library writes its own wording instead.
template <class... Args>
void FamilyExit(const char* name, int index, int ret, const char* format, Args... args) {
  // In the own-wording build, format and its arguments are ignored and only the name and result
  // are printed. Otherwise format receives the name as its first %s, then args in order:
  // RegisterExport with index 2 and result 1 gives "ZVCAPI:: -- ZVC3D_RegisterLiveImageCB(2, ...)
  // nRet=1". This branch calls ZVCLOG_Print at kLevel directly, without ExportLineLevel.
  if (kBuild.ownWordingExportLines) {
    ExitLine(kLevel, name, index).Write(ret);
    return;
  }
  ZVCLOG_Print(UserCallLog(), kLevel, format, name, args...);
}

// A value the processing reads, written directly.
template <class T>
void Put(T* out, T value) {
  // A null out-pointer is skipped, so getters built on Put accept null and still answer success.
  if (out != nullptr) *out = value;
}

template <class Op>
int With3D(int index, CallWait wait, Op&& op) {
  // This adds only the step from the device to its Acquisition3D. The -5 and -6 answers and the
  // manager's lifetime come from WithDevice and WithManager.
  return WithDevice(index, wait, [&](CDevice& d) { return op(d.Acq3D()); });
}
template <class Op>
int With3D(int index, Op&& op) {
  return With3D(index, CallWait::kNothing, std::forward<Op>(op));
}

template <class Callback>
int RegisterExport(const char* name, int index, Callback callback, void* context,
                   int (Acquisition3D::*reg)(Callback, void*)) {
  // The callback and context stay out of the entry line, which shows "(index, ...)".
  LogExportEntry(kLevel, name, "%d, ...", index);
  // reg picks the Acquisition3D member that stores the pair, so each register export below is one
  // call with its own member pointer.
  const int ret = With3D(index, [&](Acquisition3D& a) { return (a.*reg)(callback, context); });
  FamilyExit(name, index, ret, "ZVCAPI:: -- %s(%d, ...) nRet=%d", index, ret);
  return ret;
}

}  // namespace

// ---- identity

ZVC_EXPORT int ZVC3D_GetDeviceCount(int* pnCount) {
  LogExportEntry(kLevel, __func__, "...");
  // The result of GuardExport is dropped: the export answers RET_SUCCESS whatever happens inside,
  // even when an exception is caught. The ManagerCall keeps the manager alive while its count is
  // read.
  GuardExport([&] {
    const ManagerCall call;
    // A null pnCount is not an error: nothing is written and the export still returns success.
    if (pnCount == nullptr) return RET_SUCCESS;
    // The 32-bit library writes what ZVC_DeviceGetCount answers, -5 without a manager.
    if (call.Manager() != nullptr) {
      *pnCount = call.Manager()->GetDeviceNumOnUsbBus();
    } else if (kBuild.count3DIsWritten) {
      *pnCount = RET_DEVICENOTINIT;
    }
    return RET_SUCCESS;
  });
  // The count is the exit line's only value, -1 for a null pointer. Index 0 just fills the
  // ExitLine parameter, which the own wording does not print. Own-wording result:
  // "ZVCAPI::--ZVC3D_GetDeviceCount.Ret(1)".
  FamilyExit(__func__, 0, RET_SUCCESS, "ZVCAPI:: -- %s(...) pnCount=%d", pnCount != nullptr ? *pnCount : -1);
  return RET_SUCCESS;
}

ZVC_EXPORT int ZVC3D_GetDeviceInformation(int nIndex, int* pnDeviceType, int* pnSerialNumber,
                                          uint16_t* pwFirmwareVersion, uint16_t* pwFpgaVersion) {
  LogExportEntry(kLevel, __func__, "%d, %p, %p, %p, %p", nIndex, P(pnDeviceType), P(pnSerialNumber),
                 P(pwFirmwareVersion), P(pwFpgaVersion));
  // WithManagerIndex runs only the manager and index tests, without GetDeviceIfValid;
  // MDeviceGetInformationEx deals with the slot itself.
  const int ret = WithManagerIndex(nIndex, [&](CDeviceManager& m) {
    return m.MDeviceGetInformationEx(nIndex, pnDeviceType, pnSerialNumber, pwFirmwareVersion, pwFpgaVersion);
  });
  // The four out-values are read only in Write, after the call. A null pointer prints -1, and the
  // two versions print as "0x%04x", so 258 shows as 0x0102.
  ExitLine(kLevel, __func__, nIndex)
      .Out("pnDeviceType", pnDeviceType)
      .Out("pnSerialNumber", pnSerialNumber)
      .OutHex("pwFirmwareVersion", pwFirmwareVersion)
      .OutHex("pwFpgaVersion", pwFpgaVersion)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_Is3DCamera(int nIndex, bool* pb3DCamera) {
  LogExportEntry(kLevel, __func__, "%d, %p", nIndex, P(pb3DCamera));
  const int ret = With3D(nIndex, [&](Acquisition3D& a) {
    // Reached only when the index and device tests pass, so a failed call leaves pb3DCamera as the
    // caller had it.
    Put(pb3DCamera, a.IsSetUp());
    return RET_SUCCESS;
  });
  // The flag is read only when this call wrote it: a failed call may have
  // left the caller's variable unwritten, or been handed an address it cannot read.
  FamilyExit(__func__, nIndex, ret, "ZVCAPI:: -- %s(%d,...) pb3DCamera=%d nRet=%d", nIndex,
             ret == RET_SUCCESS && pb3DCamera != nullptr ? RawValue(pb3DCamera) : -1, ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_GetCameraName(int nIndex, char* pszName) {
  LogExportEntry(kLevel, __func__, "%d, %p", nIndex, P(pszName));
  // The name goes into the caller's buffer and is not printed on the exit line.
  const int ret = With3D(nIndex, [&](Acquisition3D& a) { return a.GetCameraName(pszName); });
  ExitLine(kLevel, __func__, nIndex).Write(ret);
  return ret;
}

// ---- callbacks

ZVC_EXPORT int ZVC3D_RegisterLiveImageCB(int nIndex, ZVC3D_LIVE_IMAGE_CALLBACK pfCallback, void* lpContext) {
  // Every callback registration goes through RegisterExport; the four below differ only in
  // callback type and member pointer.
  return RegisterExport(__func__, nIndex, pfCallback, lpContext, &Acquisition3D::RegisterLiveImageCB);
}

ZVC_EXPORT int ZVC3D_RegisterProfileDataCB(int nIndex, ZVC3D_PROFILE_DATA_CALLBACK pfCallback, void* lpContext) {
  return RegisterExport(__func__, nIndex, pfCallback, lpContext, &Acquisition3D::RegisterProfileDataCB);
}

ZVC_EXPORT int ZVC3D_RegisterProfileImageCB(int nIndex, ZVC3D_PROFILE_IMAGE_CALLBACK pfCallback, void* lpContext) {
  return RegisterExport(__func__, nIndex, pfCallback, lpContext, &Acquisition3D::RegisterProfileImageCB);
}

ZVC_EXPORT int ZVC3D_RegisterPointCloudDataCB(int nIndex, ZVC3D_POINT_CLOUD_DATA_CALLBACK pfCallback, void* lpContext) {
  return RegisterExport(__func__, nIndex, pfCallback, lpContext, &Acquisition3D::RegisterPointCloudDataCB);
}

ZVC_EXPORT int ZVC3D_RegisterPointCloudImageCB(int nIndex, ZVC3D_POINT_CLOUD_IMAGE_CALLBACK pfCallback,
                                               void* lpContext) {
  return RegisterExport(__func__, nIndex, pfCallback, lpContext, &Acquisition3D::RegisterPointCloudImageCB);
}

// ---- region

ZVC_EXPORT int ZVC3D_GetRoiMax(int nIndex, int* pnColMax, int* pnRowMax) {
  LogExportEntry(kLevel, __func__, "%d, %p, %p", nIndex, P(pnColMax), P(pnRowMax));
  const int ret = With3D(nIndex, [&](Acquisition3D& a) { return a.GetRoiMax(pnColMax, pnRowMax); });
  // Both maxima appear on the exit line, -1 for a null pointer.
  ExitLine(kLevel, __func__, nIndex).Out("pnColMax", pnColMax).Out("pnRowMax", pnRowMax).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_SetRoi(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize) {
  LogExportEntry(kLevel, __func__, "%d, %d, %d, %d, %d", nIndex, nColStart, nRowStart, nColSize, nRowSize);
  const int ret =
      With3D(nIndex, [&](Acquisition3D& a) { return a.Set3DRoi(nColStart, nRowStart, nColSize, nRowSize); });
  ExitLine(kLevel, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_GetRoi(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize) {
  LogExportEntry(kLevel, __func__, "%d, %p, %p, %p, %p", nIndex, P(pnColStart), P(pnRowStart), P(pnColSize),
                 P(pnRowSize));
  const int ret =
      With3D(nIndex, [&](Acquisition3D& a) { return a.Get3DRoi(pnColStart, pnRowStart, pnColSize, pnRowSize); });
  // The values are read after Get3DRoi returns, so a failed call prints whatever the caller's
  // variables already held.
  ExitLine(kLevel, __func__, nIndex)
      .Out("pnColStart", pnColStart)
      .Out("pnRowStart", pnRowStart)
      .Out("pnColSize", pnColSize)
      .Out("pnRowSize", pnRowSize)
      .Write(ret);
  return ret;
}

// ---- exposure and gain

ZVC_EXPORT int ZVC3D_GetExposureTimeRange(int nIndex, float* pfMinMs, float* pfMaxMs) {
  LogExportEntry(kLevel, __func__, "%d, %p, %p", nIndex, P(pfMinMs), P(pfMaxMs));
  // This uses the plain device rather than With3D, and the two limits are not printed.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.ExposureTimeGetRange(pfMinMs, pfMaxMs); });
  ExitLine(kLevel, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_SetExposureTime(int nIndex, float fExposureMs) {
  LogExportEntry(kLevel, __func__, "%d,%0.2f", nIndex, static_cast<double>(fExposureMs));
  // The value is set through the manager by index, not through the device object. The compact
  // "%d,%0.2f" gives an entry such as "ZVCAPI:: ++ ZVC3D_SetExposureTime(0,12.50)" for index 0 and
  // 12.5 ms.
  return Exit(__func__, nIndex,
              WithManager(nIndex, [&](CDeviceManager& m) { return m.MExposureTimeSet(nIndex, fExposureMs); }));
}

ZVC_EXPORT int ZVC3D_GetExposureTime(int nIndex, float* pfExposureMs) {
  // Only the index is logged, and the exit line carries no value; the time reaches the caller only
  // through pfExposureMs.
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex,
              WithManager(nIndex, [&](CDeviceManager& m) { return m.MExposureTimeGet(nIndex, pfExposureMs); }));
}

ZVC_EXPORT int ZVC3D_GetGainRange(int nIndex, int* pnMin, int* pnMax) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  // The 3D gain is the ZVC_RED parameter: its range, its setting and its reading below all use
  // ZVC_RED.
  return Exit(__func__, nIndex,
              WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetParamRange(nIndex, ZVC_RED, pnMin, pnMax); }));
}

ZVC_EXPORT int ZVC3D_SetGain(int nIndex, int nGain) {
  LogExportEntry(kLevel, __func__, "%d,%d", nIndex, nGain);
  return Exit(__func__, nIndex,
              WithManager(nIndex, [&](CDeviceManager& m) { return m.MSetParam(nIndex, ZVC_RED, nGain); }));
}

ZVC_EXPORT int ZVC3D_GetGain(int nIndex, int* pnGain) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  // pnGain is set to 0 before any test, so a call that fails with -5 or -6 still leaves 0 in a
  // non-null caller variable.
  Put(pnGain, 0);
  return Exit(__func__, nIndex, WithDevice(nIndex, [&](CDevice& d) { return d.GetParam(ZVC_RED, pnGain); }));
}

// ---- start trigger

ZVC_EXPORT int ZVC3D_SetStartTrigger(int nIndex, int nSource, bool bEnable, int nMode) {
  // bEnable is logged as 0 or 1 through the int conversion.
  LogExportEntry(kLevel, __func__, "%d,%d,%d,%d", nIndex, nSource, static_cast<int>(bEnable), nMode);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.SetStartTrigger(nSource, bEnable, nMode); }));
}

ZVC_EXPORT int ZVC3D_GetStartTrigger(int nIndex, int* pnSource, bool* pbEnable, int* pnMode) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.GetStartTrigger(pnSource, pbEnable, pnMode); }));
}

ZVC_EXPORT int ZVC3D_SetStartTriggerParameters(int nIndex, int nFilter, int nDelay) {
  LogExportEntry(kLevel, __func__, "%d,%d,%d", nIndex, nFilter, nDelay);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.SetStartTriggerParameters(nFilter, nDelay); }));
}

ZVC_EXPORT int ZVC3D_GetStartTriggerParameters(int nIndex, int* pnFilter, int* pnDelay) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.GetStartTriggerParameters(pnFilter, pnDelay); }));
}

// ---- data trigger

ZVC_EXPORT int ZVC3D_SetDataTriggerMode(int nIndex, int nMode) {
  LogExportEntry(kLevel, __func__, "%d,%d", nIndex, nMode);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) { return a.SetDataTriggerMode(nMode); }));
}

ZVC_EXPORT int ZVC3D_GetDataTriggerMode(int nIndex, int* pnMode) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) { return a.GetDataTriggerMode(pnMode); }));
}

ZVC_EXPORT int ZVC3D_SetDataTriggerInternalFrequency(int nIndex, int nFrequencyHz) {
  LogExportEntry(kLevel, __func__, "%d,%d", nIndex, nFrequencyHz);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.SetDataTriggerInternalFrequency(nFrequencyHz); }));
}

ZVC_EXPORT int ZVC3D_GetDataTriggerInternalFrequency(int nIndex, int* pnFrequencyHz) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.GetDataTriggerInternalFrequency(pnFrequencyHz); }));
}

ZVC_EXPORT int ZVC3D_SetDataTriggerExternalTriggerParameters(int nIndex, int nDivider, int nDelay, int nFilter,
                                                             int nEdge) {
  LogExportEntry(kLevel, __func__, "%d,%d,%d,%d,%d", nIndex, nDivider, nDelay, nFilter, nEdge);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                return a.SetDataTriggerExternalTriggerParameters(nDivider, nDelay, nFilter, nEdge);
              }));
}

ZVC_EXPORT int ZVC3D_GetDataTriggerExternalTriggerParameters(int nIndex, int* pnDivider, int* pnDelay, int* pnFilter,
                                                             int* pnEdge) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                return a.GetDataTriggerExternalTriggerParameters(pnDivider, pnDelay, pnFilter, pnEdge);
              }));
}

// ---- profiles and acquisition

ZVC_EXPORT int ZVC3D_SetMaxNumberOfProfilesToCapture(int nIndex, int nProfiles) {
  LogExportEntry(kLevel, __func__, "%d,%d", nIndex, nProfiles);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) { return a.SetMaxNumberOfProfiles(nProfiles); }));
}

ZVC_EXPORT int ZVC3D_GetMaxNumberOfProfilesToCapture(int nIndex, int* pnProfiles) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                // This answers the count held by the acquisition object and cannot fail once the
                // tests pass.
                Put(pnProfiles, a.NumberOfProfiles());
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_StartAcquisition(int nIndex) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [](Acquisition3D& a) { return a.StartAcquisition(); }));
}

ZVC_EXPORT int ZVC3D_StopAcquisition(int nIndex) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  // Gated with kLibraryThreads: on a thread for which MayWaitFor(CallWait::kLibraryThreads) is
  // false, the export returns -6 at once instead of stopping.
  return Exit(__func__, nIndex,
              With3D(nIndex, CallWait::kLibraryThreads, [](Acquisition3D& a) { return a.StopAcquisition(); }));
}

// ---- settings the processing reads, also while acquiring

ZVC_EXPORT int ZVC3D_SetObliterateInvalidData(int nIndex, bool bObliterate) {
  // Only the index is logged; the flag appears in neither line.
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                // The setter returns nothing, so success is answered once the tests pass.
                a.SetObliterateInvalidData(bObliterate);
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_GetObliterateInvalidData(int nIndex, bool* pbObliterate) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                // The fields are read with load(); they are the same settings the processing reads
                // while acquiring.
                Put(pbObliterate, a.Settings().obliterateInvalidData.load());
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_Set3DLaserLineBrightnessThreshold(int nIndex, int nThreshold) {
  LogExportEntry(kLevel, __func__, "%d,%d", nIndex, nThreshold);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                a.SetLaserLineThreshold(nThreshold);
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_Get3DLaserLineBrightnessThreshold(int nIndex, int* pnThreshold) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                Put(pnThreshold, a.Settings().laserLineThreshold.load());
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_SetZMap(int nIndex, float fMin, float fMax) {
  LogExportEntry(kLevel, __func__, "%d,%0.2f,%0.2f", nIndex, static_cast<double>(fMin), static_cast<double>(fMax));
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) { return a.SetZMap(fMin, fMax); }));
}

ZVC_EXPORT int ZVC3D_GetZMap(int nIndex, float* pfMin, float* pfMax) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                Put(pfMin, a.Settings().zMapMin.load());
                Put(pfMax, a.Settings().zMapMax.load());
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_SetYResolution(int nIndex, float fStep) {
  LogExportEntry(kLevel, __func__, "%d,%0.2f", nIndex, static_cast<double>(fStep));
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) { return a.SetYResolution(fStep); }));
}

ZVC_EXPORT int ZVC3D_GetYResolution(int nIndex, float* pfStep) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                Put(pfStep, a.Settings().yResolution.load());
                return RET_SUCCESS;
              }));
}

// ---- laser

ZVC_EXPORT int ZVC3D_LaserModeSet(int nIndex, int nMode) {
  LogExportEntry(kLevel, __func__, "%d,%d", nIndex, nMode);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) { return a.LaserModeSet(nMode); }));
}

ZVC_EXPORT int ZVC3D_LaserModeGet(int nIndex, int* pnMode) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                // This answers the mode held by the acquisition object; no device call is made.
                Put(pnMode, a.LaserMode());
                return RET_SUCCESS;
              }));
}

// ---- measurement range and rates

ZVC_EXPORT int ZVC3D_GetMeasurementRangeMax(int nIndex, int* pnFirst, int* pnSecond, int* pnThird) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.GetMeasurementRangeMax(pnFirst, pnSecond, pnThird); }));
}

ZVC_EXPORT int ZVC3D_GetMeasurementRange(int nIndex, float* pfXMin, float* pfXMax, float* pfZMin, float* pfZMax) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex,
              With3D(nIndex, [&](Acquisition3D& a) { return a.GetMeasurementRange(pfXMin, pfXMax, pfZMin, pfZMax); }));
}

ZVC_EXPORT int ZVC3D_GetTransmissionRate(int nIndex, float* pfRate) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                // Both rates come straight from Acquisition3D accessors, and neither can fail once
                // the tests pass.
                Put(pfRate, a.TransmissionRate());
                return RET_SUCCESS;
              }));
}

ZVC_EXPORT int ZVC3D_GetExternalTriggerRate(int nIndex, float* pfRate) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  return Exit(__func__, nIndex, With3D(nIndex, [&](Acquisition3D& a) {
                Put(pfRate, a.ExternalTriggerRate());
                return RET_SUCCESS;
              }));
}

// ---- ownership

ZVC_EXPORT int ZVC3D_DeviceOpen(int nIndex) {
  // IndexOnlyExport writes the frame's standard lines, "(index)" on entry and the result on exit.
  return IndexOnlyExport(kLevel, __func__, nIndex, [](CDevice& d) { return d.DeviceOpen(); });
}

ZVC_EXPORT int ZVC3D_DeviceClose(int nIndex) {
  LogExportEntry(kLevel, __func__, "%d", nIndex);
  const int ret =
      WithManager(nIndex, CallWait::kLibraryThreads, [&](CDeviceManager& m) { return m.MDeviceClose(nIndex); });
  ExitLine(kLevel, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_DeviceGetStatus(int nIndex, bool* pbOpen) {
  // Logged at getter level 1, the only export in this family not at level 8.
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbOpen));
  // Written out by hand instead of WithManager, so that pbOpen can be set to false when the index
  // test fails or the device object is missing.
  const int ret = GuardExport([&]() -> int {
    const ManagerCall call;
    // Either -5 (no manager or bad index) or -6 (an unbuilt camera on a thread that builds none);
    // in both cases false is written before returning.
    if (const int ret = IndexTest(call.Manager(), nIndex); ret != RET_SUCCESS) {
      Put(pbOpen, false);
      return ret;
    }
    CDevice* device = call.Manager()->GetDeviceIfValid(nIndex);
    // Open means a device object exists and owns its camera; a device that does not own it gives
    // false together with success.
    Put(pbOpen, device != nullptr && device->OwnsCamera());
    // A slot with no valid device object answers -5 after false has been written.
    return device != nullptr ? RET_SUCCESS : RET_DEVICENOTINIT;
  });
  // pbOpen is printed as its raw byte, or -1 for a null pointer.
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbOpen", pbOpen).Write(ret);
  return ret;
}
