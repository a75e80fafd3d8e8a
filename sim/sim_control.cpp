// The simulator's own C interface: plugging cameras, injecting faults and
// looking at the camera state and the journal.
#include <cstring>
#include <mutex>

#include "ZVCSim.h"
#include "driver_state.h"
#include "frame_reads.h"
#include "profiles/sensor_profile.h"
#include "sim_access.h"

using namespace zvcsim;

namespace {

// Request numbers index the per-request fault tables, so only 0 to 255 pass. Any other value makes
// the export answer -1 before a slot is reached.
bool ValidRequest(int request) { return request >= 0 && request <= 0xFF; }

// Runs f(slot) on a path slot, plugged or not; -1 for a bad path.
template <typename F>
int OnSlot(int path, F&& f) {
  // Reaches the slot whether or not a camera is plugged, so faults can be armed on an empty slot.
  // f returns nothing, so success is always 1.
  if (!ValidPath(path)) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  f(d.slots[path]);
  return 1;
}

// Normal, zero and hang reads ignore param. Short and late reads need a non-negative param. An
// unknown kind is refused.
bool ValidReadFault(int kind, int param) {
  switch (kind) {
    case ZVCSIM_READ_NORMAL:
    case ZVCSIM_READ_ZERO:
    case ZVCSIM_READ_HANG: return true;
    case ZVCSIM_READ_SHORT:
    case ZVCSIM_READ_LATE: return param >= 0;
    case ZVCSIM_READ_ERROR:
    case ZVCSIM_READ_COMPLETION_ERROR:
      // A read that fails needs a failure code: not success, not pending.
      return param != 0 && static_cast<uint32_t>(param) != kPending;
    default: return false;
  }
}

}  // namespace

extern "C" {

// The limits keep deviceType and serial within a byte and both versions within 16 bits. All other
// settings take the CameraConfig defaults, for example vendor 0x1CE6 and product 0x0001.
int ZVCSim_PlugCamera(int path, int deviceType, int serial, int firmwareVersion, int fpgaVersion) {
  if (!ValidPath(path) || deviceType < 0 || deviceType > 255 || serial < 0 || serial > 255 || firmwareVersion < 0 ||
      firmwareVersion > 0xFFFF || fpgaVersion < 0 || fpgaVersion > 0xFFFF) {
    return -1;
  }
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  // An occupied slot is refused, not replaced, so a camera must be unplugged before another
  // identity can take its place.
  if (d.slots[path].camera) return -1;
  CameraConfig config;
  config.identity = CameraIdentity{deviceType, serial, firmwareVersion, fpgaVersion};
  PlugSlot(d, path, config);
  return 1;
}

int ZVCSim_UnplugCamera(int path) {
  return OnCamera(path, [&](Driver& d, SimCamera&) {
    UnplugSlot(d, path);
    return 1;
  });
}

// Unplugs every slot and then replaces it with a default Slot, which also drops all armed faults
// and counters.
void ZVCSim_Reset(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  for (int path = 0; path < kSlots; ++path) {
    UnplugSlot(d, path);
    d.slots[path] = Slot{};
  }
  // Handles stay in the map, and ZVCSim_OpenHandleCount still counts them. Only their outstanding
  // reads end, with kNotConnected.
  for (auto& [h, handle] : d.handles) EndHandleReads(d, handle, kNotConnected);
  d.tasks.Clear();
  // Drops the EEPROM contents kept per identity, so a replugged camera does not find the data of
  // an earlier one.
  d.eeproms.clear();
  d.journal.Clear();
  ++d.resets;
  // Wakes threads waiting on delayEnded, so a request held in a delay can observe the changed
  // reset count.
  d.delayEnded.notify_all();
}

int ZVCSim_SetUsbIds(int path, int vendorId, int productId) {
  // The ids are range-checked before the lookup, so a bad id gives -1 even on an empty slot.
  if (vendorId < 0 || vendorId > 0xFFFF || productId < 0 || productId > 0xFFFF) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().vendorId = static_cast<uint16_t>(vendorId);
    camera.MutableConfig().productId = static_cast<uint16_t>(productId);
    return 1;
  });
}

int ZVCSim_SetDriverVersion(int path, uint32_t version) {
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().driverVersion = version;
    return 1;
  });
}

// A count of -1 never runs out in OpenFails, so every open of the path fails until the fault is
// replaced.
int ZVCSim_SetOpenError(int path, uint32_t error) { return ZVCSim_SetOpenErrorEx(path, error, 0, -1); }

// skip opens succeed first, then count opens fail. For example, skip 1 with count 2 lets open 1
// through, fails opens 2 and 3, and lets opens 4 onward succeed. A count of 0 disables the fault,
// and an error of kOk disables it whatever the counts.
int ZVCSim_SetOpenErrorEx(int path, uint32_t error, int skip, int count) {
  if (skip < 0) return -1;
  return OnSlot(path, [&](Slot& slot) {
    slot.openError = error;
    slot.openErrorSkip = skip;
    slot.openErrorCount = count;
  });
}

// The count replaces any earlier one for this code. In Refused, 0 refuses nothing, a positive
// count is used up one call at a time, and a negative count refuses every call, each with
// kGenFailure.
int ZVCSim_RefuseIoctl(int path, uint32_t code, int count) {
  return OnSlot(path, [&](Slot& slot) { slot.refusals[code] = count; });
}

// ackByte is kept as the fault's parameter. Each request number holds one ack fault, and a new
// call replaces the old one.
int ZVCSim_SetRequestAck(int path, int request, int ackByte, int count) {
  if (!ValidRequest(request) || ackByte < 0 || ackByte > 0xFF) return -1;
  return OnSlot(path, [&](Slot& slot) {
    slot.requests.ack[static_cast<size_t>(request)] = CountedFault{count, ackByte};
  });
}

int ZVCSim_FailRequest(int path, int request, int count) { return ZVCSim_FailRequestEx(path, request, 0, count); }

int ZVCSim_FailRequestEx(int path, int request, int skip, int count) {
  if (!ValidRequest(request) || skip < 0) return -1;
  return OnSlot(path, [&](Slot& slot) {
    slot.requests.fail[static_cast<size_t>(request)] = CountedFault{count, 0, skip};
  });
}

// delayMs goes in the parameter of the same delay table that ZVCSim_HoldRequest uses, so the later
// of the two calls wins for a request number.
int ZVCSim_DelayRequest(int path, int request, int delayMs, int count) {
  if (!ValidRequest(request) || delayMs < 0) return -1;
  return OnSlot(path, [&](Slot& slot) {
    slot.requests.delay[static_cast<size_t>(request)] = CountedFault{count, delayMs};
  });
}

// Bumps a per-request counter instead of clearing the delay table. The notification follows after
// OnSlot has released the lock, so waiting requests can wake, take the lock and compare the
// counter.
int ZVCSim_EndRequestDelays(int path, int request) {
  if (!ValidRequest(request)) return -1;
  if (OnSlot(path, [&](Slot& slot) { ++slot.requests.delaysEnded[static_cast<size_t>(request)]; }) != 1) return -1;
  TheDriver().delayEnded.notify_all();
  return 1;
}

int ZVCSim_HoldRequest(int path, int request, int count) {
  if (!ValidRequest(request)) return -1;
  return OnSlot(path, [&](Slot& slot) {
    // kHeldUntilReleased takes the place of a millisecond delay. ZVCSim_EndRequestDelays or
    // ZVCSim_Reset is what wakes the held requests.
    slot.requests.delay[static_cast<size_t>(request)] = CountedFault{count, kHeldUntilReleased};
  });
}

// Lets a test wait until a request is actually sitting in its delay before releasing it. A bad
// path still gives -1, so that value is never a count.
int ZVCSim_RequestsInDelay(int path, int request) {
  if (!ValidRequest(request)) return -1;
  int inDelay = 0;
  if (OnSlot(path, [&](Slot& slot) { inDelay = slot.requests.delaying[static_cast<size_t>(request)]; }) != 1) return -1;
  return inDelay;
}

int ZVCSim_SetReadFault(int path, int kind, int count, int param) {
  if (!ValidReadFault(kind, param)) return -1;
  // A slot holds one read fault, and this call replaces the earlier one whatever its kind.
  return OnSlot(path, [&](Slot& slot) { slot.read = ReadFault{kind, CountedFault{count, param}}; });
}

int ZVCSim_GetFpgaRegister(int path, int reg, uint16_t* value) {
  if (reg < 0 || reg >= FpgaRegisters::kCount || value == nullptr) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    *value = camera.fpga.Get(reg);
    return 1;
  });
}

// Set writes the value as stored, unlike the host path WriteFpga, whose command bits have effects.
int ZVCSim_SetFpgaRegister(int path, int reg, uint16_t value) {
  if (reg < 0 || reg >= FpgaRegisters::kCount) return -1;
  return OnCamera(path, [&](Driver& d, SimCamera& camera) {
    camera.fpga.Set(reg, value);
    // The working mode decides how the camera produces frames, so reads already waiting are
    // re-examined under the new mode.
    if (reg == FpgaRegisters::kWorkingMode) DeliverWaitingReads(d, camera);
    return 1;
  });
}

int ZVCSim_GetSensorRegister(int path, int address, uint16_t* value) {
  if (address < 0 || address > 0xFFFF || value == nullptr) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    *value = camera.sensor.Get(static_cast<uint16_t>(address));
    return 1;
  });
}

int ZVCSim_SetSensorRegister(int path, int address, uint16_t value) {
  if (address < 0 || address > 0xFFFF) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    // Writes the sensor register map directly, so no side effect of a host write applies.
    camera.sensor.values[static_cast<uint16_t>(address)] = value;
    return 1;
  });
}

int ZVCSim_IsStreaming(int path) {
  return OnCamera(path, [](Driver&, SimCamera& camera) { return camera.frames.streaming ? 1 : 0; });
}

int ZVCSim_FramesDelivered(int path) {
  return OnCamera(path, [](Driver&, SimCamera& camera) { return static_cast<int>(camera.frames.delivered); });
}

// A size of 0 marks an unknown type, which is refused before the camera is looked up.
int ZVCSim_SetEepromType(int path, int type) {
  if (Eeprom::SizeOfType(type) == 0) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    // Another chip: it comes with its own factory content.
    if (camera.Storage().Type() != type) {
      // Assigns through the Eeprom object that the driver's per-identity store also points to, so
      // the new chip outlives an unplug of this camera.
      camera.Storage() = Eeprom::Fresh(type, static_cast<uint8_t>(camera.Identity().serial));
    }
    return 1;
  });
}

int ZVCSim_EepromRead(int path, uint32_t address, uint8_t* data, int length) {
  // A length of 0 with null data is accepted and reads nothing.
  if (length < 0 || (data == nullptr && length > 0)) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    const Eeprom& e = camera.Storage();
    // The whole range must lie inside the chip. A partly outside range reads nothing and gives -1,
    // the same answer as an unknown path.
    if (!e.Contains(address, static_cast<uint32_t>(length))) return -1;
    e.Read(address, data, static_cast<uint32_t>(length));
    return 1;
  });
}

int ZVCSim_EepromWrite(int path, uint32_t address, const uint8_t* data, int length) {
  if (length < 0 || (data == nullptr && length > 0)) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    Eeprom& e = camera.Storage();
    // Nothing is written unless the whole range fits.
    if (!e.Contains(address, static_cast<uint32_t>(length))) return -1;
    e.Write(address, data, static_cast<uint32_t>(length));
    return 1;
  });
}

int ZVCSim_JournalCount(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  return static_cast<int>(d.journal.Count());
}

int ZVCSim_OpenHandleCount(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  return static_cast<int>(d.handles.size());
}

int ZVCSim_JournalGet(int i, ZVCSimJournalEntry* entry) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  // The index is checked under the lock, so it cannot refer to an entry cleared by a concurrent
  // ZVCSim_JournalClear.
  if (entry == nullptr || i < 0 || static_cast<size_t>(i) >= d.journal.Count()) return -1;
  *entry = d.journal.At(static_cast<size_t>(i));
  return 1;
}

void ZVCSim_JournalClear(void) {
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  d.journal.Clear();
}

int ZVCSim_ExternalTrigger(int path) {
  return OnCamera(path, [&](Driver& d, SimCamera& camera) {
    // Trigger returns effect bits. 0 means the camera was not waiting for this source or the
    // signal did not complete a period, and then the export answers 0.
    const unsigned effects = camera.Trigger(FpgaRegisters::Acquisition::kExternalTrigger);
    ApplyEffects(d, camera, path, effects);
    return effects != 0 ? 1 : 0;
  });
}

int ZVCSim_GetSensorExposure(int path, uint32_t* lines, uint32_t* lineClocks) {
  if (lines == nullptr || lineClocks == nullptr) return -1;
  return OnCamera(path,
                  [&](Driver&, SimCamera& camera) { return ProgrammedExposure(camera, lines, lineClocks) ? 1 : -1; });
}

int ZVCSim_GetBayerPhase(int path, int* phase) {
  if (phase == nullptr) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
    // Device types without a sensor profile have no Bayer phase and answer -1.
    if (profile == nullptr) return -1;
    *phase = SensorBayerPhase(camera, *profile);
    return 1;
  });
}

int ZVCSim_SetScene(int path, int scene, uint32_t rgb) {
  // These scenes always get a reference-line count of 1. Only ZVCSim_SetLitScene chooses one.
  if (scene < ZVCSIM_SCENE_PATTERN || scene > ZVCSIM_SCENE_LASER || rgb > 0xFFFFFF) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().scene = Scene{static_cast<SceneKind>(scene), rgb, 1};
    return 1;
  });
}

int ZVCSim_SetLitScene(int path, uint32_t rgb, uint32_t referenceLines) {
  // A lit scene needs at least one reference line.
  if (rgb > 0xFFFFFF || referenceLines == 0) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().scene = Scene{SceneKind::kLit, rgb, referenceLines};
    return 1;
  });
}

int ZVCSim_SetUsbState(int path, int state) {
  if (state < 0 || state > 0xFF) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().usbState = static_cast<uint8_t>(state);
    return 1;
  });
}

int ZVCSim_SetDiagnosticValue(int path, int request, int value) {
  if (request < 0xE3 || request > 0xE7 || value < 0 || value > 0xFFFF) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    // Requests 0xE3..0xE7 map to indices 0..4, for example 0xE5 to index 2.
    camera.MutableConfig().diagnostics[static_cast<size_t>(request - 0xE3)] = static_cast<uint16_t>(value);
    return 1;
  });
}

int ZVCSim_GetFrontEndRegister(int path, int address, uint32_t* value) {
  if (address < 0 || address > 0xFFFF || value == nullptr) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    auto it = camera.frontEnd.values.find(static_cast<uint16_t>(address));
    *value = it == camera.frontEnd.values.end() ? 0 : it->second;
    return 1;
  });
}

int ZVCSim_ReadLut(int path, int offset, uint8_t* data, int length) {
  // offset and length are both non-negative ints, so their sum as uint32 cannot wrap. For example,
  // offset kEntries-2 with length 3 is refused.
  if (offset < 0 || length < 0 || (data == nullptr && length > 0) ||
      static_cast<uint32_t>(offset) + static_cast<uint32_t>(length) > LutRam::kEntries) {
    return -1;
  }
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    if (length > 0) std::memcpy(data, camera.lut.lut.data() + offset, static_cast<size_t>(length));
    return 1;
  });
}

int ZVCSim_ReadGammaLut(int path, int entry, uint16_t* entries, int count) {
  if (entry < 0 || count < 0 || (entries == nullptr && count > 0) ||
      static_cast<uint32_t>(entry) + static_cast<uint32_t>(count) > LutRam::kEntries) {
    return -1;
  }
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    // The range is in 16-bit entries, so count entries copy count*2 bytes.
    if (count > 0) std::memcpy(entries, camera.lut.gamma.data() + entry, static_cast<size_t>(count) * 2);
    return 1;
  });
}

int ZVCSim_GetControllerSfr(int path, int sfr, uint8_t* value) {
  if (sfr < 0 || sfr > 0xFF || value == nullptr) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    *value = camera.controller.ReadSfr(static_cast<uint8_t>(sfr), camera.Config().portLines);
    return 1;
  });
}

int ZVCSim_GetControllerXdata(int path, int address, uint8_t* value) {
  if (address < 0 || address > 0xFFFF || value == nullptr) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    *value = camera.controller.ReadXdata(static_cast<uint16_t>(address));
    return 1;
  });
}

int ZVCSim_SetPortLines(int path, int portSfr, int levels) {
  if (portSfr < 0 || portSfr > 0xFF || levels < 0 || levels > 0xFF) return -1;
  // PortOfSfr gives a negative value for an SFR that is not one of the ports, so only port
  // registers can be set.
  const int port = ControllerRegisters::PortOfSfr(static_cast<uint8_t>(portSfr));
  if (port < 0) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().portLines[static_cast<size_t>(port)] = static_cast<uint8_t>(levels);
    return 1;
  });
}

int ZVCSim_SetFramePeriodClock(int path, uint32_t stepsPerSecond, int extended) {
  // A zero rate is refused. It is stored as a double.
  if (stepsPerSecond == 0) return -1;
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().framePeriodClock = FramePeriodClock{static_cast<double>(stepsPerSecond), extended != 0};
    return 1;
  });
}

}  // extern "C"
