/*
 * Decides which exports write lines in the own-wording build, and builds the text of those lines.
 * A constant table of 120 export names, kept in strcmp order, is searched by HasOwnWordingLines.
 * ExportLineLevel and the LogOwnWording functions in export_frame.cpp consult that search before
 * writing anything. OwnWordingEntry and OwnWordingExit only assemble strings from the name, the
 * formatted argument list and the result; they print nothing themselves. The table is constexpr
 * and nothing writes to it, so lookups need no locking.
 */
#include "api/export_lines_own_wording.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zvc {

namespace {
// Sorted, for a binary search.
constexpr const char* kOwnWordingExports[] = {"ZVC3D_Get3DLaserLineBrightnessThreshold",
                                              "ZVC3D_GetDataTriggerExternalTriggerParameters",
                                              "ZVC3D_GetDataTriggerInternalFrequency",
                                              "ZVC3D_GetDataTriggerMode",
                                              "ZVC3D_GetDeviceCount",
                                              "ZVC3D_GetDeviceInformation",
                                              "ZVC3D_GetExposureTime",
                                              "ZVC3D_GetExposureTimeRange",
                                              "ZVC3D_GetExternalTriggerRate",
                                              "ZVC3D_GetGain",
                                              "ZVC3D_GetGainRange",
                                              "ZVC3D_GetMaxNumberOfProfilesToCapture",
                                              "ZVC3D_GetMeasurementRange",
                                              "ZVC3D_GetObliterateInvalidData",
                                              "ZVC3D_GetRoi",
                                              "ZVC3D_GetRoiMax",
                                              "ZVC3D_GetStartTrigger",
                                              "ZVC3D_GetStartTriggerParameters",
                                              "ZVC3D_GetTransmissionRate",
                                              "ZVC3D_GetYResolution",
                                              "ZVC3D_GetZMap",
                                              "ZVC3D_HelperSaveToPCD",
                                              "ZVC3D_Inital",
                                              "ZVC3D_Is3DCamera",
                                              "ZVC3D_LaserModeGet",
                                              "ZVC3D_LaserModeSet",
                                              "ZVC3D_RegisterLiveImageCB",
                                              "ZVC3D_RegisterPointCloudDataCB",
                                              "ZVC3D_RegisterPointCloudImageCB",
                                              "ZVC3D_RegisterProfileDataCB",
                                              "ZVC3D_RegisterProfileImageCB",
                                              "ZVC3D_Set3DLaserLineBrightnessThreshold",
                                              "ZVC3D_SetDataTriggerExternalTriggerParameters",
                                              "ZVC3D_SetDataTriggerInternalFrequency",
                                              "ZVC3D_SetDataTriggerMode",
                                              "ZVC3D_SetExposureTime",
                                              "ZVC3D_SetGain",
                                              "ZVC3D_SetMaxNumberOfProfilesToCapture",
                                              "ZVC3D_SetObliterateInvalidData",
                                              "ZVC3D_SetRoi",
                                              "ZVC3D_SetStartTrigger",
                                              "ZVC3D_SetStartTriggerParameters",
                                              "ZVC3D_SetYResolution",
                                              "ZVC3D_SetZMap",
                                              "ZVC3D_StartAcquisition",
                                              "ZVC3D_StopAcquisition",
                                              "ZVC3D_UnInitial",
                                              "ZVC_AEGetRegion",
                                              "ZVC_AESetCallback",
                                              "ZVC_AESetCallbackEx",
                                              "ZVC_AESetExposureTimeRange",
                                              "ZVC_AESetMaxCount",
                                              "ZVC_AESetRegion",
                                              "ZVC_AESetTarget",
                                              "ZVC_AEStart",
                                              "ZVC_AEStartEx",
                                              "ZVC_AWAIBA_AutoBlackLevel",
                                              "ZVC_AWAIBA_GetBlackLevel",
                                              "ZVC_AWAIBA_GetGain",
                                              "ZVC_AWAIBA_GetSegmentNum",
                                              "ZVC_AWAIBA_IsUsed",
                                              "ZVC_AWAIBA_SetBlackLevel",
                                              "ZVC_AWAIBA_SetGain",
                                              "ZVC_AWBSetCallback",
                                              "ZVC_AWBSetRegion",
                                              "ZVC_AWBStart",
                                              "ZVC_CaptureGetDefaultFieldOfView",
                                              "ZVC_CaptureGetFieldOfView",
                                              "ZVC_CaptureGetRecover",
                                              "ZVC_CaptureGetTimeOut",
                                              "ZVC_CaptureRawData",
                                              "ZVC_CaptureRgbData",
                                              "ZVC_CaptureRgbDataEx",
                                              "ZVC_CaptureRgbDataToClipboard",
                                              "ZVC_CaptureSetFieldOfView",
                                              "ZVC_CaptureSetFieldOfViewEx",
                                              "ZVC_CaptureSetRecover",
                                              "ZVC_CaptureSetTimeOut",
                                              "ZVC_CheckFieldOfView",
                                              "ZVC_ColorCorrectionMatrixSet",
                                              "ZVC_ColorCorrectionSet",
                                              "ZVC_DeviceClose",
                                              "ZVC_DeviceGetCount",
                                              "ZVC_DeviceGetStatus",
                                              "ZVC_EmptyFrameBuffer",
                                              "ZVC_GetFixedFrameRateRang",
                                              "ZVC_GetParam",
                                              "ZVC_GetParamRange",
                                              "ZVC_GetSerials",
                                              "ZVC_HelperSaveToBmp",
                                              "ZVC_HelperSaveToTiff",
                                              "ZVC_Init",
                                              "ZVC_PreviewPause",
                                              "ZVC_PreviewSetCallback",
                                              "ZVC_PreviewSetCallbackEx",
                                              "ZVC_PreviewSetPos",
                                              "ZVC_PreviewStart",
                                              "ZVC_PreviewStartEx",
                                              "ZVC_SetFixedFrameRate",
                                              "ZVC_SetFixedFrameRateEx",
                                              "ZVC_SetFlatFieldCorrectionFieldOfView",
                                              "ZVC_SetParam",
                                              "ZVC_SetSerials",
                                              "ZVC_StartEndModeGet",
                                              "ZVC_StartEndModeSet",
                                              "ZVC_TriggerMethodGet",
                                              "ZVC_TriggerMethodSet",
                                              "ZVC_TriggerModeGet",
                                              "ZVC_TriggerModeSet",
                                              "ZVC_TriggerSignalPeriodGet",
                                              "ZVC_TriggerSignalPeriodGetRange",
                                              "ZVC_TriggerSignalPeriodSet",
                                              "ZVC_UnInit",
                                              "ZVC_WhiteBalanceAutoSet",
                                              "ZVC_WhiteBalanceAutoSetCallBack",
                                              "ZVC_WhiteBalanceAutoSetCallBackEx",
                                              "ZVC_WhiteBalanceMatrixGet",
                                              "ZVC_WhiteBalanceMatrixSet",
                                              "ZVC_WhiteBalancePresettingSet",
                                              "ZVC_WhiteBalanceSet"};
// Pins the table at 120 names, the count stated in export_lines_own_wording.h. Adding or dropping
// a name stops the build until this number is changed as well, and OwnWordingExportCount reports
// the same size.
static_assert(std::size(kOwnWordingExports) == 120);
}  // namespace

// Returns false at once for null. The binary search needs the table in strcmp byte order: "ZVC3D_"
// names sort before "ZVC_" names because '3' comes before '_', and a name inserted out of place
// can make the search miss it or its neighbours. For example, "ZVC_Init" is found, while
// "ZVC3D_GetCameraName" is not in the table and returns false, so that export writes no lines in
// this build.
bool HasOwnWordingLines(const char* name) {
  // The comparator compares characters through strcmp; without it the pointers themselves would be
  // ordered, and a name held in any other buffer, such as __func__, would not match.
  return name != nullptr && std::binary_search(std::begin(kOwnWordingExports), std::end(kOwnWordingExports), name,
                                               [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// This is the size of the table, 120 by the static_assert above.
size_t OwnWordingExportCount() { return std::size(kOwnWordingExports); }

// Null arguments mark an export without parameters and give "name." instead of a parenthesised
// list. An empty but non-null string still gives "name()". LogOwnWordingEntry and the formatted
// LogExportEntry always pass a formatted string, so only the argument-less LogExportEntry overload
// reaches the "name." form.
std::string OwnWordingEntry(const char* name, const char* arguments) {
  // Example: ("ZVC_SetParam", "0, 3, 10") gives "ZVCAPI::++ZVC_SetParam(0, 3, 10)"; ("ZVC_Init",
  // nullptr) gives "ZVCAPI::++ZVC_Init.".
  return arguments != nullptr ? std::string("ZVCAPI::++") + name + "(" + arguments + ")"
                              : std::string("ZVCAPI::++") + name + ".";
}

// The exit line never shows the index or any out-values, only the name and the result. Whether the
// export has parameters changes nothing but one space before "Ret".
std::string OwnWordingExit(const char* name, bool hasParameters, int ret) {
  // Example: ("ZVC_SetParam", true, 1) gives "ZVCAPI::--ZVC_SetParam.Ret(1)"; ("ZVC_UnInit",
  // false, -5) gives "ZVCAPI::--ZVC_UnInit. Ret(-5)".
  return std::string("ZVCAPI::--") + name + (hasParameters ? ".Ret(" : ". Ret(") + std::to_string(ret) + ")";
}

}  // namespace zvc
