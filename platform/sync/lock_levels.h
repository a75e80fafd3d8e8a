// Every lock of the library, with its level in the one lock order: level 1
// is taken first, and a thread that holds a lock takes only locks of a
// greater level (besides the same recursive lock again). The locks of one
// kind share an id: every camera's frame read lock (CameraLocks::m_csBus)
// is one entry. Two locks of one level are never nested, not even the same
// lock of two cameras.
//
// docs/architecture.md ("Locks") lists the same names and levels with what
// each lock guards; the lock tests keep the two equal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc::platform {

enum class LockId : uint8_t {
  kManagerLifeCycle,
  kManagerSlot,
  kAcquisition3DControl,
  kAcquisition3DThread,
  kParamBlock,
  kRunOperation,
  kPreviewThread,
  kPreviewShow,
  kPreviewCallbacks,
  kCaptureApi,
  kRunState,
  kPreviewRead,
  kPreviewReadGate,
  kPreviewDisplay,
  kCatchRawData,
  kConvert,
  kFrameRead,
  kAutoExposure,
  kWhiteBalance,
  kColourMatrix,
  kLutDownload,
  kEepromWrite,
  kRegisters,
  kDriverHandle,
  kIoGate,
  kRecordStart,
  kRecorderFile,
  kUsbTreeCheck,
  kOwnership,
  kReadStart,
  kColourCorrection,
  kDriverPaths,
  kFieldOfViewRecords,
  kBitmapInfoCopy,
  kImageCorrections,
  kHueSaturationTable,
  kFlatField,
  kCalibrationMap,
  kCalibrationRawWork,
  kCalibrationRgbWork,
  kLib3DBinding,
  kLib3DRegion,
  kFrameRateTimer,
  kManagerCalls,
  kDrawingRegistry,
  kDrawingSurface,
  kOwnershipMarks,
  kPendingReads,
  kLogFolder,
  kDebugSink,
  kLogFile,
  kCount
};

// A wait orders like a lock (waiting for a preview operation, for a thread
// to end, for a preview to leave its frame read) but is no mutex: a thread
// may call the application while it holds one.
enum class LockKind : uint8_t { kLock, kWait };

struct LockLevel {
  LockId id;
  const char* name;  // as docs/architecture.md names it
  int level;
  LockKind kind = LockKind::kLock;
};

inline constexpr LockLevel kLockLevels[] = {
    {LockId::kManagerLifeCycle, "manager_lifetime::g_mtxLifeCycle", 1},
    {LockId::kManagerSlot, "CDeviceManager::m_slotLock", 2},
    {LockId::kAcquisition3DControl, "Acquisition3D::m_mtxControl", 3},
    {LockId::kAcquisition3DThread, "Acquisition3D threads", 4, LockKind::kWait},
    {LockId::kParamBlock, "CDevice::m_mtxParamBlock", 4},
    {LockId::kRunOperation, "RunOwner operation", 5, LockKind::kWait},
    {LockId::kPreviewThread, "RunOwner preview threads", 6, LockKind::kWait},
    {LockId::kPreviewShow, "PreviewReadGate show", 7, LockKind::kWait},
    {LockId::kPreviewCallbacks, "RunOwner::m_mtxCallbacks", 8},
    {LockId::kCaptureApi, "CaptureRoad::m_csCaptureApi", 9},
    {LockId::kRunState, "RunOwner::m_mtxState", 10},
    {LockId::kPreviewRead, "PreviewReadGate read", 11, LockKind::kWait},
    {LockId::kPreviewReadGate, "PreviewReadGate::m_mtx", 12},
    {LockId::kPreviewDisplay, "RunOwner::m_csDisplay", 13},
    {LockId::kCatchRawData, "CaptureRoad::m_csCatchRawData", 14},
    {LockId::kConvert, "CaptureRoad::m_csConvert", 14},
    {LockId::kFrameRead, "CameraLocks::m_csBus", 15},
    {LockId::kAutoExposure, "AutoExposure::m_mtx", 16},
    {LockId::kWhiteBalance, "WhiteBalance::m_mtx", 16},
    {LockId::kColourMatrix, "ColourMatrix::m_mtx", 16},
    {LockId::kLutDownload, "LutTables::m_csDownload", 17},
    {LockId::kEepromWrite, "EepromMap::m_csWrite", 18},
    {LockId::kRegisters, "CameraLocks::m_csRegisters", 19},
    {LockId::kDriverHandle, "CDevice::m_csHandle", 19},
    {LockId::kIoGate, "CZVCLock::m_lock", 20},
    {LockId::kRecordStart, "CDeviceManager::m_csRecord", 22},
    {LockId::kRecorderFile, "AviRecorder::m_mtxFile", 23},
    {LockId::kUsbTreeCheck, "CDeviceManager::m_csChecking", 24},
    {LockId::kOwnership, "CDevice::m_mtxOwnership", 24},
    {LockId::kReadStart, "CDevice::m_mtxReadStart", 24},
    {LockId::kColourCorrection, "ColourCorrection::m_mtx", 25},
    {LockId::kDriverPaths, "CDeviceManager::m_mtxPaths", 25},
    {LockId::kFieldOfViewRecords, "FieldOfViewRecords::m_mtx", 25},
    {LockId::kBitmapInfoCopy, "RunOwner::m_mtxBitmapInfoCopy", 25},
    {LockId::kImageCorrections, "ImageCorrections::m_mtx", 25},
    {LockId::kHueSaturationTable, "ImageCorrections::m_mtxHueSaturationTable", 25},
    {LockId::kFlatField, "FlatField::m_mtx", 25},
    {LockId::kCalibrationMap, "CalibrationMap::m_mtx", 25},
    {LockId::kCalibrationRawWork, "CalibrationMap::m_mtxRawWork", 25},
    {LockId::kCalibrationRgbWork, "CalibrationMap::m_mtxRgbWork", 25},
    {LockId::kLib3DBinding, "Lib3DBinding::m_mutex", 25},
    {LockId::kLib3DRegion, "Acquisition3D::m_mtxLibRegion", 25},
    {LockId::kFrameRateTimer, "PeriodicTimer::m_mtx", 25},
    {LockId::kManagerCalls, "manager_lifetime::g_mtxCalls", 25},
    {LockId::kDrawingRegistry, "drawing::Registry::mutex", 25},
    {LockId::kDrawingSurface, "drawing::WindowSurface::mutex", 25},
    {LockId::kOwnershipMarks, "ownership_lock::Marks().lock", 25},
    {LockId::kPendingReads, "driver_file::g_pendingLock", 25},
    {LockId::kLogFolder, "library_state::g_logFolder.lock", 25},
    {LockId::kDebugSink, "debug_channel::g_sinkLock", 26},
    {LockId::kLogFile, "CLog::m_lock", 26},
};

constexpr size_t kLockCount = static_cast<size_t>(LockId::kCount);
static_assert(sizeof kLockLevels / sizeof kLockLevels[0] == kLockCount, "one row per lock id");

constexpr bool RowsInIdOrder() {
  for (size_t i = 0; i < kLockCount; ++i) {
    if (static_cast<size_t>(kLockLevels[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInIdOrder(), "the rows follow the ids");

constexpr const LockLevel& LockLevelOf(LockId id) { return kLockLevels[static_cast<size_t>(id)]; }

}  // namespace zvc::platform
