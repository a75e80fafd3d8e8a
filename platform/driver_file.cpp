/*
 * Gives the driver's C calls Win32 device-file semantics, leaving each result in the last error.
 * Reads go through StartRead, which lists the Overlapped in g_pending before starting the driver
 * read. OnReadComplete then takes it off the list and publishes bytes, error and done, whether it
 * runs inside the start call or later on a driver thread. The cancel functions find request ids in
 * that list. DriverGetOverlappedResult waits on done.
 */
#include "platform/driver_file.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/driver/ZVCDriver.h"
#include "platform/sync/sync.h"

namespace zvc::platform {

namespace {

// Reads in flight, so a cancel can find the ones its thread started.
struct PendingRead {
  DriverHandle handle;
  std::thread::id thread;
  // Zero until ZVCDrv_StartRead answers; the entry is listed before the driver gives the id.
  uint64_t request;
  Overlapped* overlapped;
};

// Guards g_pending, which the calling threads and the driver's completion threads all touch.
Mutex g_pendingLock{LockId::kPendingReads};
std::vector<PendingRead> g_pending;

void Forget(Overlapped* overlapped) {
  std::lock_guard<Mutex> lock(g_pendingLock);
  g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(),
                                 [&](const PendingRead& p) { return p.overlapped == overlapped; }),
                  g_pending.end());
}

void OnReadComplete(void* context, uint32_t bytes, uint32_t error) {
  auto* overlapped = static_cast<Overlapped*>(context);
  // done is stored after bytes and error, so a waiter that sees done also sees the final values.
  Forget(overlapped);
  overlapped->bytes = bytes;
  overlapped->error = error;
  overlapped->done = true;
  if (overlapped->hEvent != nullptr) overlapped->hEvent->Set();
}

bool StartRead(DriverHandle handle, uint32_t code, void* buffer, uint32_t length, Overlapped* overlapped) {
  if (overlapped == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Cleared before the start, because the completion may set them before ZVCDrv_StartRead returns.
  if (overlapped->hEvent != nullptr) overlapped->hEvent->Reset();
  overlapped->done = false;
  overlapped->issuer = std::this_thread::get_id();
  overlapped->bytes = 0;
  overlapped->error = kErrorIoPending;
  {
    // Registered before the start: the completion may run at once.
    std::lock_guard<Mutex> lock(g_pendingLock);
    g_pending.push_back({handle, std::this_thread::get_id(), 0, overlapped});
  }
  uint64_t request = 0;
  const uint32_t started = ZVCDrv_StartRead(handle, code, buffer, length, OnReadComplete, overlapped, &request);
  // The driver gives no completion for a read that did not start, so the record is finished here
  // instead.
  if (started != kErrorSuccess && started != kErrorIoPending) {
    Forget(overlapped);
    overlapped->error = started;
    overlapped->done = true;
    SetLastError(started);
    return false;
  }
  {
    std::lock_guard<Mutex> lock(g_pendingLock);
    // The completion may already have removed the entry, in which case nothing is updated.
    for (PendingRead& p : g_pending) {
      if (p.overlapped == overlapped) p.request = request;
    }
  }
  overlapped->request = request;
  // A pending read answers false with 997, as Win32 does; its result comes later through
  // DriverGetOverlappedResult.
  if (started == kErrorIoPending) {
    SetLastError(kErrorIoPending);
    return false;
  }
  // A start that answers 0 has already run the completion, so the record holds the read's own
  // error.
  const uint32_t error = overlapped->error;
  SetLastError(error);
  return error == kErrorSuccess;
}

}  // namespace

OwnershipScope DriverOwnershipScope() {
  return ZVCDrv_OwnershipScope() == ZVCDRV_OWNERSHIP_PROCESS ? OwnershipScope::kProcess : OwnershipScope::kMachine;
}

DriverHandle DriverCreateFile(const char* path, uint32_t access, uint32_t share) {
  ZVCDrvHandle handle = 0;
  const uint32_t error = ZVCDrv_Open(path, access, share, &handle);
  if (error != kErrorSuccess) {
    SetLastError(error);
    return kInvalidDriverHandle;
  }
  SetLastError(kErrorSuccess);
  return handle;
}

bool DriverCloseHandle(DriverHandle handle) {
  const uint32_t error = ZVCDrv_Close(handle);
  SetLastError(error);
  return error == kErrorSuccess;
}

bool DriverDeviceIoControl(DriverHandle handle, uint32_t code, const void* in, uint32_t inLength, void* out,
                           uint32_t outLength, uint32_t* returned, Overlapped* overlapped) {
  // The stream-read code becomes an overlapped read into `out`; `in` and `returned` are not used
  // for it.
  if (code == ZVCDRV_IOCTL_STREAM_READ) return StartRead(handle, code, out, outLength, overlapped);
  uint32_t bytes = 0;
  const uint32_t error = ZVCDrv_Ioctl(handle, code, in, inLength, out, outLength, &bytes);
  if (returned != nullptr) *returned = bytes;
  // A synchronous control code completes its record at once, so callers can wait on it like a
  // read.
  if (overlapped != nullptr) {
    overlapped->bytes = bytes;
    overlapped->error = error;
    overlapped->done = true;
    if (overlapped->hEvent != nullptr) overlapped->hEvent->Set();
  }
  SetLastError(error);
  return error == kErrorSuccess;
}

bool DriverReadFile(DriverHandle handle, void* buffer, uint32_t length, Overlapped* overlapped) {
  return StartRead(handle, ZVCDRV_READ_FILE, buffer, length, overlapped);
}

bool DriverGetOverlappedResult(DriverHandle, Overlapped* overlapped, uint32_t* bytes, bool wait) {
  if (overlapped == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // With an event the wait blocks until the completion sets it; without one it spins with yield.
  while (!overlapped->done) {
    if (!wait) {
      SetLastError(kErrorIoIncomplete);
      return false;
    }
    if (overlapped->hEvent != nullptr) {
      overlapped->hEvent->Wait(kInfinite);
    } else {
      std::this_thread::yield();
    }
  }
  if (bytes != nullptr) *bytes = overlapped->bytes;
  const uint32_t error = overlapped->error;
  SetLastError(error);
  return error == kErrorSuccess;
}

bool DriverCancelIo(DriverHandle handle) {
  std::vector<uint64_t> requests;
  {
    std::lock_guard<Mutex> lock(g_pendingLock);
    for (const PendingRead& p : g_pending) {
      // Ids are gathered under the lock and cancelled outside it. ZVCDrv_CancelRead returns only
      // after the completion has run, and the completion takes this lock in Forget.
      if (p.handle == handle && p.thread == std::this_thread::get_id()) requests.push_back(p.request);
    }
  }
  for (uint64_t request : requests) ZVCDrv_CancelRead(handle, request);
  SetLastError(kErrorSuccess);
  return true;
}

bool DriverCancelIoEx(DriverHandle handle, Overlapped* overlapped) {
  std::vector<uint64_t> requests;
  {
    std::lock_guard<Mutex> lock(g_pendingLock);
    for (const PendingRead& p : g_pending) {
      // Matches by record, whichever thread started the read.
      if (p.handle == handle && p.overlapped == overlapped) requests.push_back(p.request);
    }
  }
  for (uint64_t request : requests) ZVCDrv_CancelRead(handle, request);
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace zvc::platform
