// The simulated camera driver: path slots, handles, control codes, frame
// reads and the journal. One lock guards all of it; completions of reads run
// under that lock, so a cancel or close that returns has ended every write
// into the reader's buffer.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ZVCDriver.h"
#include "ZVCSim.h"
#include "sim_camera.h"

namespace zvcsim {
namespace {

constexpr int kSlots = 32;
constexpr char kPathPrefix[] = "\\\\.\\qvusbimager-";

constexpr uint32_t kOk = 0;
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kAborted = 995;
constexpr uint32_t kPending = 997;
constexpr uint32_t kNotConnected = 1167;

struct Slot {
  std::shared_ptr<SimCamera> camera;
  uint32_t openError = kOk;
  int openErrorSkip = 0;    // opens that still work before the error applies
  int openErrorCount = -1;  // opens that then fail (< 0: all)
  std::map<uint32_t, int> refusals;  // control code -> remaining count (< 0: always)
};

struct PendingRead {
  uint64_t request;
  void* buffer;
  uint32_t length;
  ZVCDrvCompletion completion;
  void* context;
};

struct Handle {
  int path;
  std::weak_ptr<SimCamera> camera;  // expires on unplug
  std::vector<PendingRead> reads;
};

struct Driver {
  std::mutex lock;
  Slot slots[kSlots];
  std::map<ZVCDrvHandle, Handle> handles;
  std::vector<ZVCSimJournalEntry> journal;
  ZVCDrvHandle nextHandle = 1;
  uint64_t nextRequest = 1;
};

Driver& TheDriver() {
  static Driver* driver = new Driver();  // outlives every static destructor that might still call in
  return *driver;
}

int PathNumber(const char* path) {
  if (path == nullptr) return -1;
  const size_t prefix = sizeof(kPathPrefix) - 1;
  if (std::strlen(path) != prefix + 1 || strncasecmp(path, kPathPrefix, prefix) != 0) return -1;
  const int n = static_cast<unsigned char>(path[prefix]) - '0';
  return (n >= 0 && n < kSlots) ? n : -1;
}

constexpr size_t kJournalLimit = 1u << 18;

ZVCSimJournalEntry& Record(Driver& d, int call, int path, uint32_t code) {
  // A long-running application must not grow the journal without bound:
  // past the limit the older half goes.
  if (d.journal.size() >= kJournalLimit) {
    d.journal.erase(d.journal.begin(), d.journal.begin() + static_cast<long>(kJournalLimit / 2));
  }
  ZVCSimJournalEntry entry{};
  entry.call = call;
  entry.path = path;
  entry.code = code;
  d.journal.push_back(entry);
  return d.journal.back();
}

void CopyData(ZVCSimJournalEntry& entry, const void* data, uint32_t length) {
  entry.dataLength = length;
  if (data != nullptr) std::memcpy(entry.data, data, std::min<uint32_t>(length, sizeof entry.data));
}

// The camera behind a handle, or null (with the reason) when the handle is
// unknown or its camera was unplugged.
std::shared_ptr<SimCamera> CameraOf(Driver& d, ZVCDrvHandle handle, uint32_t* error, int* path) {
  auto it = d.handles.find(handle);
  if (it == d.handles.end()) {
    *error = kInvalidHandle;
    *path = -1;
    return nullptr;
  }
  *path = it->second.path;
  auto camera = it->second.camera.lock();
  *error = camera ? kOk : kNotConnected;
  return camera;
}

bool Refused(Slot& slot, uint32_t code) {
  auto it = slot.refusals.find(code);
  if (it == slot.refusals.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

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

void CompleteAll(Handle& h, uint32_t error) {
  for (const PendingRead& read : h.reads) read.completion(read.context, 0, error);
  h.reads.clear();
}

uint32_t ControlRequest(SimCamera& camera, ZVCSimJournalEntry& entry, const void* in, uint32_t inLength, void* out,
                        uint32_t outLength, uint32_t* returned) {
  if (in == nullptr || inLength != sizeof(IO_BLOCK_EX)) return kInvalidParameter;
  IO_BLOCK_EX block;
  std::memcpy(&block, in, sizeof block);
  entry.requestType = block.bmRequestType;
  entry.request = block.bRequest;
  entry.value = static_cast<uint16_t>(block.uOffset);
  entry.index = static_cast<uint16_t>(block.uIndex);
  entry.length = static_cast<uint16_t>(block.uLength);
  // A malformed record is refused: fields wider than the setup packet, a
  // direction flag that contradicts the request type, or a data stage whose
  // buffer is not the one the record names.
  const bool wellFormed = block.uOffset <= 0xFFFF && block.uIndex <= 0xFFFF && block.uLength <= 0xFFFF &&
                          block.fTransferDirectionIn == (block.bmRequestType & 0x80) &&
                          (block.uLength == 0 || (block.pbyData != nullptr && out == block.pbyData &&
                                                  outLength >= block.uLength));
  if (!wellFormed) return kInvalidParameter;
  const bool in_ = (block.bmRequestType & 0x80) != 0;
  if (!in_) CopyData(entry, block.pbyData, block.uLength);
  const RequestResult result =
      camera.ControlRequest(block.bmRequestType, block.bRequest, static_cast<uint16_t>(block.uOffset),
                            static_cast<uint16_t>(block.uIndex), block.pbyData, static_cast<uint16_t>(block.uLength));
  if (result == RequestResult::kStall) return kGenFailure;
  if (in_) CopyData(entry, block.pbyData, block.uLength);
  *returned = block.uLength;
  return kOk;
}

}  // namespace
}  // namespace zvcsim

using namespace zvcsim;

extern "C" {

uint32_t ZVCDrv_Open(const char* path, uint32_t, uint32_t, ZVCDrvHandle* handle) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  const int n = PathNumber(path);
  ZVCSimJournalEntry& entry = Record(d, ZVCSIM_CALL_OPEN, n, 0);
  uint32_t error = kOk;
  if (n < 0 || handle == nullptr) {
    error = kNotFound;
  } else if (OpenFails(d.slots[n])) {
    error = d.slots[n].openError;
  } else if (!d.slots[n].camera) {
    error = kNotFound;
  } else {
    const ZVCDrvHandle h = d.nextHandle++;
    d.handles[h] = Handle{n, d.slots[n].camera, {}};
    *handle = h;
  }
  entry.result = error;
  return error;
}

uint32_t ZVCDrv_Close(ZVCDrvHandle handle) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  auto it = d.handles.find(handle);
  ZVCSimJournalEntry& entry = Record(d, ZVCSIM_CALL_CLOSE, it == d.handles.end() ? -1 : it->second.path, 0);
  if (it == d.handles.end()) {
    entry.result = kInvalidHandle;
    return kInvalidHandle;
  }
  CompleteAll(it->second, kAborted);
  d.handles.erase(it);
  return kOk;
}

uint32_t ZVCDrv_Ioctl(ZVCDrvHandle handle, uint32_t code, const void* in, uint32_t inLength, void* out,
                      uint32_t outLength, uint32_t* returned) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  uint32_t bytes = 0;
  uint32_t error = kOk;
  int path = -1;
  std::shared_ptr<SimCamera> camera = CameraOf(d, handle, &error, &path);
  ZVCSimJournalEntry& entry = Record(d, ZVCSIM_CALL_IOCTL, path, code);
  if (camera && Refused(d.slots[path], code)) error = kGenFailure;
  if (camera && error == kOk) {
    switch (code) {
      case ZVCDRV_IOCTL_RESET_DEVICE:
      case ZVCDRV_IOCTL_RESET_PIPE:
      case ZVCDRV_IOCTL_CLEAR_FEATURE:
        break;
      case ZVCDRV_IOCTL_GET_DESCRIPTOR:
        if (out == nullptr || outLength < 18) {
          error = kInsufficientBuffer;
        } else {
          camera->Descriptor(static_cast<uint8_t*>(out));
          bytes = 18;
          CopyData(entry, out, 18);
        }
        break;
      case ZVCDRV_IOCTL_DRIVER_VERSION:
        if (out == nullptr || outLength < 4) {
          error = kInsufficientBuffer;
        } else {
          const uint32_t version = camera->DriverVersion();
          std::memcpy(out, &version, 4);  // native byte order, as the driver writes it
          bytes = 4;
          CopyData(entry, out, 4);
        }
        break;
      case ZVCDRV_IOCTL_CONTROL_REQUEST:
        error = ControlRequest(*camera, entry, in, inLength, out, outLength, &bytes);
        break;
      default:
        error = kInvalidParameter;
        break;
    }
  }
  entry.result = error;
  if (returned != nullptr) *returned = bytes;
  return error;
}

uint32_t ZVCDrv_StartRead(ZVCDrvHandle handle, uint32_t code, void* buffer, uint32_t length,
                          ZVCDrvCompletion completion, void* context, uint64_t* request) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  uint32_t error = kOk;
  int path = -1;
  std::shared_ptr<SimCamera> camera = CameraOf(d, handle, &error, &path);
  ZVCSimJournalEntry& entry = Record(d, ZVCSIM_CALL_READ, path, code);
  entry.length = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
  if (camera && (completion == nullptr || (buffer == nullptr && length > 0))) error = kInvalidParameter;
  if (camera && error == kOk && code != ZVCDRV_READ_FILE && code != ZVCDRV_IOCTL_STREAM_READ) {
    error = kInvalidParameter;
  }
  if (!camera || error != kOk) {
    entry.result = error;
    return error;
  }
  // The camera sends no frames yet: the read stays pending until it is
  // cancelled, its handle closed or its camera unplugged.
  const uint64_t id = d.nextRequest++;
  d.handles[handle].reads.push_back(PendingRead{id, buffer, length, completion, context});
  if (request != nullptr) *request = id;
  entry.result = kPending;
  return kPending;
}

uint32_t ZVCDrv_CancelRead(ZVCDrvHandle handle, uint64_t request) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  auto it = d.handles.find(handle);
  ZVCSimJournalEntry& entry = Record(d, ZVCSIM_CALL_CANCEL, it == d.handles.end() ? -1 : it->second.path, 0);
  if (it == d.handles.end()) {
    entry.result = kInvalidHandle;
    return kInvalidHandle;
  }
  auto& reads = it->second.reads;
  for (auto r = reads.begin(); r != reads.end(); ++r) {
    if (r->request == request) {
      r->completion(r->context, 0, kAborted);
      reads.erase(r);
      break;
    }
  }
  return kOk;
}

int ZVCSim_PlugCamera(int path, int deviceType, int serial, int firmwareVersion, int fpgaVersion) {
  if (path < 0 || path >= kSlots || deviceType < 0 || deviceType > 255 || serial < 0 || serial > 255 ||
      firmwareVersion < 0 || firmwareVersion > 0xFFFF || fpgaVersion < 0 || fpgaVersion > 0xFFFF) {
    return -1;
  }
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  if (d.slots[path].camera) return -1;
  d.slots[path].camera = std::make_shared<SimCamera>(CameraIdentity{deviceType, serial, firmwareVersion, fpgaVersion});
  return 1;
}

int ZVCSim_UnplugCamera(int path) {
  if (path < 0 || path >= kSlots) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  if (!d.slots[path].camera) return -1;
  d.slots[path].camera.reset();
  // Reads pending on the vanished camera end with "device not connected".
  for (auto& [h, handle] : d.handles) {
    if (handle.path == path && handle.camera.expired()) CompleteAll(handle, kNotConnected);
  }
  return 1;
}

void ZVCSim_Reset(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  for (Slot& slot : d.slots) slot = Slot{};
  for (auto& [h, handle] : d.handles) CompleteAll(handle, kNotConnected);
  d.journal.clear();
}

int ZVCSim_SetUsbIds(int path, int vendorId, int productId) {
  if (path < 0 || path >= kSlots || vendorId < 0 || vendorId > 0xFFFF || productId < 0 || productId > 0xFFFF) {
    return -1;
  }
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  if (!d.slots[path].camera) return -1;
  d.slots[path].camera->SetUsbIds(static_cast<uint16_t>(vendorId), static_cast<uint16_t>(productId));
  return 1;
}

int ZVCSim_SetDriverVersion(int path, uint32_t version) {
  if (path < 0 || path >= kSlots) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  if (!d.slots[path].camera) return -1;
  d.slots[path].camera->SetDriverVersion(version);
  return 1;
}

int ZVCSim_SetOpenError(int path, uint32_t error) { return ZVCSim_SetOpenErrorEx(path, error, 0, -1); }

int ZVCSim_SetOpenErrorEx(int path, uint32_t error, int skip, int count) {
  if (path < 0 || path >= kSlots || skip < 0) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  d.slots[path].openError = error;
  d.slots[path].openErrorSkip = skip;
  d.slots[path].openErrorCount = count;
  return 1;
}

int ZVCSim_RefuseIoctl(int path, uint32_t code, int count) {
  if (path < 0 || path >= kSlots) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  d.slots[path].refusals[code] = count;
  return 1;
}

int ZVCSim_JournalCount(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  return static_cast<int>(d.journal.size());
}

int ZVCSim_JournalGet(int i, ZVCSimJournalEntry* entry) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  if (entry == nullptr || i < 0 || static_cast<size_t>(i) >= d.journal.size()) return -1;
  *entry = d.journal[static_cast<size_t>(i)];
  return 1;
}

void ZVCSim_JournalClear(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  d.journal.clear();
}

}  // extern "C"
