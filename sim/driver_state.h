// The simulated driver's state: path slots with their cameras and faults,
// open handles with their pending reads, the journal and the EEPROM of
// every camera seen. One lock guards all of it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/driver/ZVCDriver.h"
#include "ZVCSim.h"
#include "eeprom.h"
#include "faults.h"
#include "journal.h"
#include "sim_camera.h"
#include "timed_tasks.h"

namespace zvcsim {

constexpr int kSlots = 32;

// Win32-style codes the driver answers.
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
  int openErrorSkip = 0;             // opens that still work before the error applies
  int openErrorCount = -1;           // opens that then fail (< 0: all)
  std::map<uint32_t, int> refusals;  // control code -> remaining count (< 0: always)
  RequestFaults requests;
  ReadFault read;
};

// What a pending read waits for.
enum class ReadWait {
  kFrame,    // the camera's next frame (a trigger)
  kHang,     // nothing: only cancel, close, unplug, reset or packet end end it
  kLate,     // a timed task that delivers a full frame
  kFailing,  // a timed task that ends it with an error
};

struct PendingRead {
  uint64_t request;
  uint8_t* buffer;
  uint32_t length;
  ZVCDrvCompletion completion;
  void* context;
  ReadWait wait;
  uint64_t journal;  // its journal entry, to record the outcome
};

struct Handle {
  int path;
  std::weak_ptr<SimCamera> camera;
  std::vector<PendingRead> reads;
};

using IdentityKey = std::tuple<int, int, int>;  // device type, serial, firmware

struct Driver {
  std::mutex lock;
  // Wakes the requests inside a delay or hold: a test ended them
  // (RequestFaults::delaysEnded) or reset the simulator.
  std::condition_variable delayEnded;
  Slot slots[kSlots];
  std::map<ZVCDrvHandle, Handle> handles;
  Journal journal;
  std::map<IdentityKey, std::shared_ptr<Eeprom>> eeproms;  // non-volatile, per camera
  TimedTasks tasks{lock};
  uint64_t resets = 0;
  ZVCDrvHandle nextHandle = 1;
  uint64_t nextRequest = 1;
};

// The one driver; never destroyed, since static destructors may still call in.
Driver& TheDriver();

// Slot number of a device path, or -1.
int PathNumber(const char* path);

// The camera behind a handle, or null with the reason (6 unknown handle,
// 1167 camera gone). *path is the handle's slot, or -1.
std::shared_ptr<SimCamera> CameraOf(Driver& d, ZVCDrvHandle handle, uint32_t* error, int* path);

// Puts a camera with power-on state into an empty slot; it gets the EEPROM
// its identity had before, or a fresh one.
void PlugSlot(Driver& d, int path, const CameraConfig& config);
// Takes the camera out of its slot; reads pending on it end with 1167.
void UnplugSlot(Driver& d, int path);

void CopyJournalData(ZVCSimJournalEntry& entry, const void* data, uint32_t length);

}  // namespace zvcsim
