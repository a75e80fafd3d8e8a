// Device-file I/O on the camera driver with Win32 file semantics: open a
// device path, control codes, overlapped frame reads completed through an
// event, cancel and close. Failures leave their code in GetLastError().
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/ownership_lock.h"
#include "platform/sync/sync.h"

namespace zvc::platform {

using DriverHandle = uint64_t;
constexpr DriverHandle kInvalidDriverHandle = 0;

// One overlapped operation. hEvent is set when it completes; the other
// fields belong to the I/O layer.
struct Overlapped {
  Event* hEvent = nullptr;
  std::atomic<bool> done{true};
  std::atomic<uint32_t> bytes{0};
  std::atomic<uint32_t> error{0};
  uint64_t request = 0;
  // The thread that started the last read on this record: only it may
  // wait for that read after a cancel of its own.
  std::atomic<std::thread::id> issuer{};
};

// Whom the driver's cameras are shared with, and so the scope of their
// ownership marks.
OwnershipScope DriverOwnershipScope();

DriverHandle DriverCreateFile(const char* path, uint32_t access, uint32_t share);
bool DriverCloseHandle(DriverHandle handle);

// Control code. With an Overlapped, a synchronous completion also sets its
// event; the stream-read code runs as an overlapped read of `out`.
bool DriverDeviceIoControl(DriverHandle handle, uint32_t code, const void* in, uint32_t inLength, void* out,
                           uint32_t outLength, uint32_t* returned, Overlapped* overlapped);

// Overlapped read of exactly `length` bytes. FALSE with last error 997 when
// it is pending.
bool DriverReadFile(DriverHandle handle, void* buffer, uint32_t length, Overlapped* overlapped);

// Result of an overlapped operation; with wait, blocks until it completes.
bool DriverGetOverlappedResult(DriverHandle handle, Overlapped* overlapped, uint32_t* bytes, bool wait);

// Cancels the calling thread's pending reads on the handle. Each cancelled
// read completes with 995; finish it with DriverGetOverlappedResult.
bool DriverCancelIo(DriverHandle handle);

// Cancels the read of one overlapped record, whichever thread started it.
// It completes with 995; its owner finishes it as usual.
bool DriverCancelIoEx(DriverHandle handle, Overlapped* overlapped);

}  // namespace zvc::platform
