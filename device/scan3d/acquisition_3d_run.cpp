// The 3D acquisition's run: buffers, the capture thread that fills the ring
// of raw frames, the processing thread that empties it, and the bounded stop.
#include <algorithm>
#include <cstring>

#include "ZVCApi.h"
#include "device/scan3d/acquisition_3d.h"
#include "support/call_gate.h"

namespace zvc {

namespace {
constexpr uint32_t kSlotWaitMs = 200;   // the capture thread's wait for a free slot
constexpr uint32_t kFrameWaitMs = 200;  // the processing thread's wait for a frame
constexpr uint32_t kCaptureGraceMs = 100;
constexpr uint32_t kFailedReadPauseMs = 10;  // a failing camera is not asked again at once
constexpr uint32_t kThreadStopMs = 1000;
// A slot holds at least the watermark header a zero frame is cleared over.
constexpr size_t kZeroFrameBytes = 32;
}  // namespace

double Acquisition3D::TriggerSignalsPerFrame() const {
  const int mode = m_Host.TriggerModeFromShadow();
  if (mode == 0 || mode == 3) return 1.0;
  // The signal period in 8.8 fixed point, fraction included: the camera
  // makes a frame whenever its signals reach the next multiple of it, and
  // never more than one a signal.
  return std::max(m_FpgaReg.wTrigSignalPeriod / 256.0, 1.0);
}

bool Acquisition3D::AllocAcquisitionBuffers(const FieldOfView& fov) {
  FreeAcquisitionBuffers();
  if (m_nNumberOfProfiles <= 0) return false;
  m_nColSize = fov.nColSize;
  m_nRowSize = fov.nRowSize;
  if (m_nColSize <= 0 || m_nRowSize <= 0) return false;
  // A slot takes the bytes a read delivers: two per sample with 16-bit transfer.
  const size_t slotBytes = std::max<size_t>(fov.ulTotalBytes, kZeroFrameBytes);
  if (!m_Ring.Allocate(m_nRingSize, slotBytes)) return false;
  ScanAssembler::Setup setup;
  setup.deviceIndex = m_Host.DeviceIndex();
  setup.columns = m_nColSize;
  setup.rows = m_nRowSize;
  setup.profiles = m_nNumberOfProfiles;
  setup.profileImageHeight = m_nProfileImageHeight;
  setup.signalsPerFrame = TriggerSignalsPerFrame();
  setup.lib = m_pLib;
  setup.handle = m_h3DRunParam;
  setup.callbacks = m_Callbacks;
  if (!m_Assembler.Allocate(setup)) {
    m_Ring.Free();
    return false;
  }
  m_hCaptureStop.Reset();
  m_hDealStop.Reset();
  return true;
}

bool Acquisition3D::ConvertsRunWindow(const FieldOfView& window) {
  const int64_t pixels = int64_t{window.nColSize} * window.nRowSize;
  return pixels <= int64_t{window.ulTotalBytes} && SyncLibraryRegion(window) == RET_SUCCESS;
}

void Acquisition3D::FreeAcquisitionBuffers() {
  m_Ring.Free();
  m_Assembler.Free();
}

int Acquisition3D::StartAcquisition() {
  // The callbacks run on the processing thread, so from one of them this
  // acquisition runs: the start answers as for a running one, or -6 once a
  // stop began (which holds the control lock until this thread has ended).
  if (ServesRun(this)) return m_hDealStop.IsSet() ? RET_ILLEGALOPERATION : RET_SUCCESS;
  // Another library thread (a preview's, where its callbacks run) waits for
  // no start or stop under way: that one may be stopping this very thread's
  // preview for its stream switch.
  const bool mayWait = MayWaitFor(CallWait::kLibraryThreads);
  std::unique_lock<platform::Mutex> lock(m_mtxControl, std::defer_lock);
  if (mayWait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return RET_ILLEGALOPERATION;
  }
  if (m_b3DAcquiring) return RET_SUCCESS;
  if (!m_b3DInited) return RET_3DNOTINIT;
  // The camera's frames become the acquisition's, with the format and
  // window they have now: the ring is made for them.
  FrameFormat run;
  if (const int claimed = m_Host.BeginAcquisitionRun(mayWait, &run); claimed != RET_SUCCESS) return claimed;
  // The library converts frames of the run's window, whatever changed the
  // camera's window since the region was last handed over: what it reads
  // of a frame is what the ring's slot holds.
  if (!ConvertsRunWindow(run.window) || !AllocAcquisitionBuffers(run.window)) {
    m_Host.EndAcquisitionRun();
    return RET_3DINITFAIL;
  }
  m_RunFormat = run;
  m_Log.Print(3, "CDevice:: ++ StartAcquisition");
  m_Host.SwitchRunStream(true);
  if (!m_CaptureThread.Start([this] { CaptureThreadX(); })) {
    m_Host.SwitchRunStream(false);
    EndRun();
    return RET_FAIL;
  }
  if (!m_DealThread.Start([this] { DealThreadX(); })) {
    m_hCaptureStop.Set();
    EndCaptureThread();
    m_Host.SwitchRunStream(false);
    EndRun();
    return RET_FAIL;
  }
  m_b3DAcquiring = true;
  m_Log.Print(3, "CDevice:: -- StartAcquisition");
  return RET_SUCCESS;
}

void Acquisition3D::CaptureThreadX() {
  m_Log.Print(3, "CDevice:: ++ CaptureThreadX");
  while (!m_hCaptureStop.IsSet()) {
    if (m_Ring.Full()) {
      m_Ring.frameFreed.Wait(kSlotWaitMs);
      if (m_Ring.Full()) continue;
    }
    uint8_t* slot = m_Ring.WriteSlot();
    const int ret = m_Road.ReadRunFrame(slot, m_RunFormat);
    m_Log.Print(3, "===== CDevice::CaptureThreadX Catpure image m_nCurWriteIndex=%02d DataBuffer=%p nRet=%d",
                m_Ring.WriteIndex(), static_cast<void*>(slot), ret);
    if (ret == RET_SUCCESS) {
      m_Log.Print(3, "===== CDevice::CaptureThreadX Catpure is OK m_nImagecount = %d ", m_Ring.Count());
    } else if (ret == RET_ZEROFRAME) {
      m_Log.Print(3, "===== CDevice::CaptureThreadX Catpure is a zeroframe m_nImagecount = %d ", m_Ring.Count());
      std::memset(slot, 0, kZeroFrameBytes);  // its time stamp reads 0: the scan ends there
    } else {
      m_Log.Print(3, "===== CDevice::CaptureThreadX Catpure is failed!");
      m_hCaptureStop.Wait(kFailedReadPauseMs);
      continue;
    }
    m_Ring.Commit();
  }
  m_Log.Print(3, "CDevice:: -- CaptureThreadX");
}

void Acquisition3D::DealThreadX() {
  m_Log.Print(3, "CDevice:: ++ DealThreadX");
  m_Assembler.ResetScan();
  while (!m_hDealStop.IsSet()) {
    if (m_Ring.Empty()) {
      m_Ring.frameReady.Wait(kFrameWaitMs);
      if (m_Ring.Empty()) continue;
    }
    uint8_t* frame = m_Ring.ReadSlot();
    const FrameMark mark = ReadFrameMark(frame);
    m_Log.Print(3, "===== CDevice::DealThreadX DEAL IMAGE m_nCurReadIndex=%02d watermark=%u timestamp=%llu",
                m_Ring.ReadIndex(), mark.watermark, static_cast<unsigned long long>(mark.timeStamp));
    if (mark.timeStamp == 0) {
      m_Log.Print(3, "===== CDevice::DealThreadX DEAL IMAGE 098 : found a zeroframe, so end one 3d frame!");
    }
    if (!m_Assembler.Process(frame, m_hDealStop)) break;
    m_Ring.Release();
  }
  m_Log.Print(3, "CDevice:: -- DealThreadX");
}

int Acquisition3D::StopAcquisition() {
  // It waits for the acquisition's threads: on one of them (from a 3D
  // callback) it would wait for itself. Other library threads do not get
  // here: the export's gate answers -6 there.
  if (ServesRun(this)) return RET_ILLEGALOPERATION;
  std::lock_guard<platform::Mutex> lock(m_mtxControl);
  StopLocked();
  return RET_SUCCESS;
}

void Acquisition3D::StopForClose(const std::function<void()>& giveUp) {
  std::lock_guard<platform::Mutex> lock(m_mtxControl);
  StopLocked();
  giveUp();
}

void Acquisition3D::StopLocked() {
  if (!m_b3DAcquiring) return;
  m_Log.Print(3, "CDevice:: ++ StopAcquisition");
  m_hCaptureStop.Set();
  m_hDealStop.Set();
  m_Ring.frameReady.Set();  // the processing thread need not wait out its turn
  m_Ring.frameFreed.Set();
  EndCaptureThread();
  m_Host.SwitchRunStream(false);
  WaitForThread(m_DealThread, kThreadStopMs, " ===== ERROR:  StopAcquisition deal thread stop error");
  m_b3DAcquiring = false;
  EndRun();
  m_Log.Print(3, "CDevice:: -- StopAcquisition");
}

void Acquisition3D::EndCaptureThread() {
  // The packet end ends the frame read the thread waits on. The stream
  // stops only once the thread has gone, so the switch never meets a read
  // of the acquisition's.
  if (!m_CaptureThread.WaitFor(kCaptureGraceMs)) m_Host.VendorCmd_SendPktEnd();
  WaitForThread(m_CaptureThread, kThreadStopMs, " ===== ERROR:  StopAcquisition capture thread stop error");
}

void Acquisition3D::EndRun() {
  FreeAcquisitionBuffers();
  // Captures, previews and changes may go on from here.
  m_Host.EndAcquisitionRun();
}

void Acquisition3D::WaitForThread(RunThread& worker, uint32_t boundMs, const char* error) {
  if (!worker.WaitFor(boundMs)) {
    m_Log.Print(9, "%s", error);
    // Never killed: a read that began after the first packet end is ended
    // again until the thread has gone; where the camera refuses the packet
    // end, the driver cancels the read that thread waits on.
    do {
      m_Host.VendorCmd_SendPktEnd();
      m_Host.CancelReadOf(worker.Id());
    } while (!worker.WaitFor(kCaptureGraceMs));
  }
  worker.Join();
}

}  // namespace zvc
