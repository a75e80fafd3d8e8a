// The driver interface the library calls: open, close, control codes and
// frame reads. Every call runs under the driver lock and is journalled.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/driver/ZVCDriver.h"
#include "ZVCSim.h"
#include "requests/control_request.h"
#include "driver_state.h"
#include "frame_reads.h"

using namespace zvcsim;

namespace {

// The entry is value-initialised, so result, length and journalled data start at zero unless a
// call fills them.
ZVCSimJournalEntry NewEntry(int call, int path, uint32_t code) {
  ZVCSimJournalEntry entry{};
  entry.call = call;
  entry.path = path;
  entry.code = code;
  return entry;
}

// A count of 0, or no entry at all, refuses nothing. A positive count is used up per refusal, and
// a negative count refuses every call.
bool Refused(Slot& slot, uint32_t code) {
  auto it = slot.refusals.find(code);
  if (it == slot.refusals.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

// The skip is used up before the count. A count of 0 ends the fault, and a negative count never
// ends it.
bool OpenFails(Slot& slot) {
  if (slot.openError == kOk) return false;
  if (slot.openErrorSkip > 0) {
    --slot.openErrorSkip;
    return false;
  }
  if (slot.openErrorCount == 0) return false;
  if (slot.openErrorCount > 0) --slot.openErrorCount;
  return true;
}

// The resets report success with no data. The descriptor needs 18 bytes and the version 4,
// otherwise kInsufficientBuffer. Any other code gives kInvalidParameter.
uint32_t SimpleIoctl(SimCamera& camera, ZVCSimJournalEntry& entry, uint32_t code, void* out, uint32_t outLength,
                     uint32_t* bytes) {
  switch (code) {
    case ZVCDRV_IOCTL_RESET_DEVICE:
    case ZVCDRV_IOCTL_RESET_PIPE:
    case ZVCDRV_IOCTL_CLEAR_FEATURE: return kOk;
    case ZVCDRV_IOCTL_GET_DESCRIPTOR:
      if (out == nullptr || outLength < 18) return kInsufficientBuffer;
      camera.Descriptor(static_cast<uint8_t*>(out));
      *bytes = 18;
      break;
    case ZVCDRV_IOCTL_DRIVER_VERSION: {
      if (out == nullptr || outLength < 4) return kInsufficientBuffer;
      const uint32_t version = camera.Config().driverVersion;
      std::memcpy(out, &version, 4);  // native byte order, as the driver writes it
      *bytes = 4;
      break;
    }
    default: return kInvalidParameter;
  }
  // Only codes that produced reply bytes reach this line, so only their data is copied into the
  // journal.
  CopyJournalData(entry, out, *bytes);
  return kOk;
}

}  // namespace

extern "C" {

uint32_t ZVCDrv_OwnershipScope(void) {
  // Simulated cameras exist only inside the process that plugged them, so
  // their ownership is the process's own, unless a test that runs several
  // processes against one lock folder asks for a shared scope.
  const char* shared = std::getenv("ZVCSIM_SHARED_OWNERSHIP");
  return shared != nullptr && std::strcmp(shared, "1") == 0 ? ZVCDRV_OWNERSHIP_MACHINE : ZVCDRV_OWNERSHIP_PROCESS;
}

uint32_t ZVCDrv_Open(const char* path, uint32_t, uint32_t, ZVCDrvHandle* handle) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  const int n = PathNumber(path);
  ZVCSimJournalEntry entry = NewEntry(ZVCSIM_CALL_OPEN, n, 0);
  uint32_t error = kOk;
  // A bad path or null handle is answered before any fault. The open fault comes before the camera
  // check, so an armed error is reported, and its skip or count used up, even on an empty slot.
  if (n < 0 || handle == nullptr) {
    error = kNotFound;
  } else if (OpenFails(d.slots[n])) {
    error = d.slots[n].openError;
  } else if (!d.slots[n].camera) {
    error = kNotFound;
  } else {
    // Handle numbers only grow and are never reused. The handle keeps its own reference to the
    // slot's camera.
    const ZVCDrvHandle h = d.nextHandle++;
    d.handles[h] = Handle{n, d.slots[n].camera, {}};
    *handle = h;
  }
  entry.result = error;
  d.journal.Append(entry);
  return error;
}

uint32_t ZVCDrv_Close(ZVCDrvHandle handle) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  auto it = d.handles.find(handle);
  ZVCSimJournalEntry entry = NewEntry(ZVCSIM_CALL_CLOSE, it == d.handles.end() ? -1 : it->second.path, 0);
  if (it == d.handles.end()) {
    entry.result = kInvalidHandle;
  } else {
    // Outstanding reads end with kAborted before the handle disappears.
    EndHandleReads(d, it->second, kAborted);
    d.handles.erase(it);
  }
  d.journal.Append(entry);
  return entry.result;
}

uint32_t ZVCDrv_Ioctl(ZVCDrvHandle handle, uint32_t code, const void* in, uint32_t inLength, void* out,
                      uint32_t outLength, uint32_t* returned) {
  Driver& d = TheDriver();
  // A unique_lock, because RunControlRequest receives the lock and may release it while a request
  // is delayed.
  std::unique_lock<std::mutex> lock(d.lock);
  uint32_t bytes = 0;
  uint32_t error = kOk;
  int path = -1;
  std::shared_ptr<SimCamera> camera = CameraOf(d, handle, &error, &path);
  ZVCSimJournalEntry entry = NewEntry(ZVCSIM_CALL_IOCTL, path, code);
  // A refusal is tested only for a live camera, and it uses up one of the code's refusals.
  if (camera && Refused(d.slots[path], code)) error = kGenFailure;
  if (camera && error == kOk) {
    if (code == ZVCDRV_IOCTL_CONTROL_REQUEST) {
      // Drops this reference, so the request must find the camera again once a delay has let other
      // calls change the slot.
      camera.reset();  // looked up again after a delay
      error = RunControlRequest(d, lock, handle, entry, in, inLength, out, outLength, &bytes);
    } else {
      error = SimpleIoctl(*camera, entry, code, out, outLength, &bytes);
    }
  }
  entry.result = error;
  d.journal.Append(entry);
  // returned gets the byte count only on success and 0 otherwise.
  if (returned != nullptr) *returned = error == kOk ? bytes : 0;
  return error;
}

uint32_t ZVCDrv_StartRead(ZVCDrvHandle handle, uint32_t code, void* buffer, uint32_t length,
                          ZVCDrvCompletion completion, void* context, uint64_t* request) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  uint32_t error = kOk;
  int path = -1;
  std::shared_ptr<SimCamera> camera = CameraOf(d, handle, &error, &path);
  ZVCSimJournalEntry entry = NewEntry(ZVCSIM_CALL_READ, path, code);
  // The journal length field holds 16 bits, so longer reads are recorded as 0xFFFF.
  entry.length = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
  if (camera) {
    // A read needs a completion, a buffer unless its length is 0, and one of the two read codes.
    if (completion == nullptr || (buffer == nullptr && length > 0) ||
        (code != ZVCDRV_READ_FILE && code != ZVCDRV_IOCTL_STREAM_READ)) {
      error = kInvalidParameter;
    } else if (code == ZVCDRV_IOCTL_STREAM_READ && !camera->frames.streaming) {
      error = kGenFailure;  // the stream pipe carries nothing until the stream starts
    }
  }
  // Only failures are journalled here. A valid read passes the entry on to BeginRead.
  if (error != kOk) {
    entry.result = error;
    d.journal.Append(entry);
    return error;
  }
  return BeginRead(d, handle, *camera, path, entry,
                   ReadTarget{static_cast<uint8_t*>(buffer), length, completion, context}, request);
}

uint32_t ZVCDrv_CancelRead(ZVCDrvHandle handle, uint64_t request) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  auto it = d.handles.find(handle);
  ZVCSimJournalEntry entry = NewEntry(ZVCSIM_CALL_CANCEL, it == d.handles.end() ? -1 : it->second.path, 0);
  if (it == d.handles.end()) {
    entry.result = kInvalidHandle;
  } else {
    // An unknown handle gives kInvalidHandle and path -1 in the journal. Otherwise the request is
    // ended with kAborted.
    EndRead(d, it->second, request, kAborted);
  }
  d.journal.Append(entry);
  return entry.result;
}

}  // extern "C"
