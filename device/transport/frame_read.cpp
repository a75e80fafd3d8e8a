// Reading one raw frame, the decisions after a failed read, and finding a
// lost camera again.
#include <thread>

#include "ZVCApi.h"
#include "device/transport/stream_stop_scope.h"
#include "platform/driver/ZVCDriver.h"
#include "device/device.h"
#include "device/transport/transport_rules.h"
#include "platform/clock.h"

namespace zvc {

namespace {
constexpr int kSoftwareTrigger = 2;
constexpr uint16_t kResetAfterTimeout = 2;
constexpr uint16_t kResetAfterError = 3;
constexpr uint16_t kResetForSetUp = 1;
constexpr int kRecoverCloseWaitMs = 1000;
constexpr uint32_t kRecoverSettleMs = 500;

uint32_t TimeoutMs(int timeout) { return timeout < 0 ? platform::kInfinite : static_cast<uint32_t>(timeout); }
}  // namespace

int CDevice::Bus_CatchOneFrame(uint8_t* buffer, uint32_t size) {
  SharedGate gate(m_Lock);
  if (!OwnsCamera()) return RET_DEVICECLOSED;
  LogPrint(3, "CDevice:: ++ Bus_CatchOneFrame()");
  const int ret = ReadFrame(buffer, size);
  LogPrint(3, "CDevice:: -- Bus_CatchOneFrame()  nRet=%d ", ret);
  return ret;
}

int CDevice::ReadFrame(uint8_t* buffer, uint32_t size) {
  if (m_nDeviceType >= 46 && m_nDeviceType <= 51 && m_bPreCatchFrame) VendorCmd_PreCatchFrame();
  const platform::DriverHandle handle = m_hDevice.load();
  if (m_bIsStreamStart && TriggerModeFromShadow() == kSoftwareTrigger) VendorCmd_TriggerOneFrame();
  bool done;
  {
    // No read starts once the library is shutting down, so the abort that
    // cancelled the pending one leaves none behind.
    std::lock_guard<platform::Mutex> start(m_mtxReadStart);
    if (m_bReadsAborted) return RET_FAIL;
    m_bReadCancelled = false;
    m_bReadSwitched = false;
    if (m_bStreamSwitching) {
      // The stream is switching: this read is made once it has.
      m_bReadCancelled = m_bReadSwitched = true;
      return RET_FAIL;
    }
    m_hIoEvent.Reset();
    m_Overlapped.hEvent = &m_hIoEvent;
    if (m_bIsStreamStart) {
      done = platform::DriverDeviceIoControl(handle, ZVCDRV_IOCTL_STREAM_READ, nullptr, 0, buffer, size, nullptr,
                                             &m_Overlapped);
    } else {
      done = platform::DriverReadFile(handle, buffer, size, &m_Overlapped);
    }
  }
  uint32_t bytes = m_Overlapped.bytes;
  if (!done) {
    const uint32_t error = platform::GetLastError();
    if (error != platform::kErrorIoPending) {
      LogPrint(9,
               " ===== ERROR:  CDevice::Bus_CatchOneFrame -> Error1(DEVICE ERROR): System IO Error, code = 0x%08X "
               "ERROR ====== ",
               error);
      LogPrint(9, "%s", platform::ErrorText(error));
      return FailedReadCode(kBuild, error);
    }
    const int waited = ReadWaitOutcome(m_hIoEvent.Wait(TimeoutMs(m_nCaptureTimeOut)));
    if (waited == RET_TIMEOUT) {
      const uint32_t last = platform::GetLastError();
      LogPrint(
          9,
          " ===== ERROR:  CDevice::Bus_CatchOneFrame -> Error3(TIMEOUT): System IO Error, code = 0x%08X ERROR ===== ",
          last);
      LogPrint(9, "%s", platform::ErrorText(last));
    }
    if (waited != RET_SUCCESS) return waited;  // the read stays pending: the caller cancels it
    if (!platform::DriverGetOverlappedResult(handle, &m_Overlapped, &bytes, true)) {
      const uint32_t error = platform::GetLastError();
      LogPrint(9,
               " ===== ERROR:  CDevice::Bus_CatchOneFrame -> Error2(DEVICE ERROR): System IO Error, code = 0x%08X "
               "ERROR ====== ",
               error);
      LogPrint(9, "%s", platform::ErrorText(error));
      return FailedReadCode(kBuild, error);
    }
  }
  if (bytes == size) return RET_SUCCESS;
  if (bytes == 0) {
    LogPrint(9, " ===== ERROR:  CDevice::Bus_CatchOneFrame -> RET_ZEROFRAME");
    return RET_ZEROFRAME;
  }
  LogPrint(9, " ===== ERROR:  CDevice::Bus_CatchOneFrame -> Invalid Frame Need %u, Real: %u )", size, bytes);
  return RET_INVALIDFRAME;
}

int CDevice::ReadWaitOutcome(uint32_t waitResult) {
  if (waitResult == platform::kWaitObject0) return RET_SUCCESS;
  return waitResult == platform::kWaitTimeout ? RET_TIMEOUT : RET_FAIL;
}

void CDevice::FinishPendingRead() {
  // The cancel has ended the read, or closing the handle did; either way
  // the read is over before its buffer goes back to the caller.
  uint32_t bytes = 0;
  platform::DriverGetOverlappedResult(m_hDevice.load(), &m_Overlapped, &bytes, true);
}

int CDevice::CatchOneFrame(uint8_t* buffer, uint32_t size) {
  if (m_bReadsAborted) return RET_FAIL;  // the library is shutting down
  if (!IsOpen() && Recover() != RET_RECOVERY_SUCCESS) {
    // The 32-bit library's capture core says why the capture ends here.
    if (kBuild.debug32) LogPrint(9, "ZVCAPI::--CatchOneFrame Error! (RET_RECOVERY_FAIL)");
    return RET_RECOVERY_FAIL;
  }
  if (!OwnsCamera()) return RET_DEVICECLOSED;
  if (buffer == nullptr || size == 0) return RET_PARAMERROR;
  int ret;
  bool cancelled, switched;
  do {
    FrameReadScope bus(Locks());
    // Line-scan cameras redo their black level after a recovery.
    if (m_bNeedReInit) LineScan_AutoBlackLevel(true);
    // No read is in flight while this thread has the bus: the marks are
    // this read's from here on (a read that never starts leaves them clear).
    m_bReadCancelled = m_bReadSwitched = false;
    ret = Bus_CatchOneFrame(buffer, size);
    cancelled = ret != RET_SUCCESS && m_bReadCancelled;
    switched = cancelled && m_bReadSwitched;
    // A failed read is ended before the bus is free again: every read shares
    // one overlapped record, and the buffer goes back to its owner.
    if (ret != RET_SUCCESS && ret != RET_DEVICECLOSED && ret != RET_ZEROFRAME && ret != RET_INVALIDFRAME) CancelIo();
    // A stream switch ended the read (its frame would never come through
    // the pipe the camera left): it is made again once the switch, which
    // waits for the bus, is done.
  } while (switched && !m_bReadsAborted);
  // Reads the library itself ended (its shutdown, a preview stop) are no
  // fault of the camera: they start no reset or recovery.
  if (m_bReadsAborted || cancelled) return ret;
  if (kBuild.debug32) return AfterRead32(ret);
  if (ret == RET_SUCCESS || ret == RET_DEVICECLOSED) return ret;
  if (ret == RET_ZEROFRAME || ret == RET_INVALIDFRAME) {
    LogPrint(9, " ===== ERROR:  nRet=%d RET_ZEROFRAME or RET_ZEROFRAME  !! Do nothing !! ===== ", ret);
    return ret;
  }
  ++m_nResetCount;
  LogPrint(9, " ===== ERROR: Capture failed nRet=%d !! SEND 0XDB COMMAND [ COUNT = %d ] !! ===== ", ret, m_nResetCount);
  if (VendorCmd_ResetDevice(ret == RET_TIMEOUT ? kResetAfterTimeout : kResetAfterError) == RET_SUCCESS) {
    ++m_nUsbResetCount;
    LogPrint(9, " ===== ERROR:  Send 0xDB nRet=%d !! HW RESET, NOW RESET USB HOST [ COUNT = %d ] !! ===== ", ret,
             m_nUsbResetCount);
    UsbdCmd_Reset();
    return ret;
  }
  ++m_nRecoverCount;
  LogPrint(9, " ===== ERROR:   Send 0xDB nRet=%d !! FAILED, NOW RECOVER DEIVCE [ COUNT = %d ]  !! ===== ", ret,
           m_nRecoverCount);
  m_bNeedReInit = true;
  return Recover();
}

int CDevice::AfterRead32(int ret) {
  if (ret == RET_SUCCESS) {
    m_bReadFailedOnce = false;
    return ret;
  }
  if (ret == RET_DEVICECLOSED) return ret;
  FailedReadStep step = DecideAfterFailedRead32(ret, m_bReadFailedOnce, m_bCaptureRecover);
  if (step.action == AfterFailedRead::kRebootAndRecover) {
    if (VendorCmd_Reboot() == RET_SUCCESS) {
      m_bReadFailedOnce = false;
      platform::SleepMs(kRecoverSettleMs);
      return Recover();
    }
    step.action = AfterFailedRead::kResetSequence;
  }
  switch (step.action) {
    case AfterFailedRead::kAnswerAndMarkFailed: m_bReadFailedOnce = true; return ret;
    case AfterFailedRead::kResetSequence: {
      StreamStopScope<CDevice> stream(*this, m_bIsStreamStart);
      VendorCmd_ResetDevice(ret == RET_TIMEOUT ? kResetAfterTimeout : kResetAfterError);
      UsbdCmd_Reset();
      return ret;
    }
    default:
      if (step.reinitLineScan) m_bNeedReInit = true;
      return Recover();
  }
}

int CDevice::Recover() {
  LogPrint(3, "CDevice:: ++ Recover()  ");
  // The path stays this object's while it searches: an opening of another
  // object meanwhile would take this camera for its own.
  CloseHandleKeepingPath(kRecoverCloseWaitMs);
  platform::SleepMs(kRecoverSettleMs);
  if (OpenLostDevice() != RET_SUCCESS) {
    LogPrint(3, "CDevice:: -- Recover()  Error! ( Open Fail )");
    return RET_RECOVERY_FAIL;
  }
  int ret = Sensor_RestoreRelatedRegValue();
  // The camera was found and its FPGA registers written back: that is a
  // recovery also where the sensor group has no restore of its own, as
  // long as this process may write to the camera.
  if (ret == RET_NOTSUPPORT) ret = OwnsCamera() && IsOpen() ? RET_RECOVERY_SUCCESS : RET_RECOVERY_FAIL;
  VendorCmd_ResetDevice(kResetForSetUp);
  UsbdCmd_Reset();
  if (m_bIsStreamStart) VendorCmd_StartStream();
  LogPrint(3, "CDevice:: -- Recover()  ( Return = %d )", ret);
  return ret;
}

void CDevice::AbortPendingReads() {
  std::lock_guard<platform::Mutex> start(m_mtxReadStart);
  m_bReadsAborted = true;
  CancelReadInFlight();
}

void CDevice::CancelReadOf(std::thread::id reader) {
  std::lock_guard<platform::Mutex> start(m_mtxReadStart);
  if (m_Overlapped.issuer.load() == reader) CancelReadInFlight();
}

void CDevice::CancelReadInFlight(bool bySwitch) {
  const platform::DriverHandle handle = m_hDevice.load();
  if (handle == platform::kInvalidDriverHandle || m_Overlapped.done) return;
  m_bReadCancelled = true;
  m_bReadSwitched = bySwitch;
  platform::DriverCancelIoEx(handle, &m_Overlapped);
}

CDevice::StreamSwitchScope::StreamSwitchScope(CDevice& device) : m_Device(device), m_Reads(EndReadInFlight(device)) {}

CameraLocks& CDevice::StreamSwitchScope::EndReadInFlight(CDevice& device) {
  std::lock_guard<platform::Mutex> start(device.m_mtxReadStart);
  device.m_bStreamSwitching = true;
  device.CancelReadInFlight(true);
  // The ended read leaves the bus; the next one waits for the scope.
  return device.Locks();
}

CDevice::StreamSwitchScope::~StreamSwitchScope() {
  {
    std::lock_guard<platform::Mutex> start(m_Device.m_mtxReadStart);
    m_Device.m_bStreamSwitching = false;
  }
}

int CDevice::CancelIo() {
  SharedGate gate(m_Lock);
  const platform::DriverHandle handle = m_hDevice.load();
  if (handle == platform::kInvalidDriverHandle || !OwnsCamera()) return RET_DEVICECLOSED;
  if (!platform::DriverCancelIo(handle)) {
    LogPrint(4, "ZVCAPI::++CancelIo Fail!");
    LogPrint(4, "%s", platform::ErrorText(platform::GetLastError()));
  }
  // Only a read this thread started and still has pending is its to see
  // ended: a read another thread waits on is neither cancelled nor waited
  // for. A pending read of this thread means it is inside its frame read,
  // holding the frame read lock, so no other read can take the record
  // between this test and the wait.
  bool mine;
  {
    std::lock_guard<platform::Mutex> start(m_mtxReadStart);
    mine = m_Overlapped.issuer.load() == std::this_thread::get_id() && !m_Overlapped.done;
  }
  if (mine) FinishPendingRead();
  return RET_SUCCESS;
}

}  // namespace zvc
