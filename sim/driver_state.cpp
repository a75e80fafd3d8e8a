/*
 * Helpers over the one shared driver state: path-to-slot parsing, handle-to-camera lookup,
 * plugging and unplugging cameras, and journal data copies. A camera is reached through its
 * handle's weak pointer and must still be marked plugged. EEPROM stores outlive cameras and are
 * keyed by identity.
 */
#include "driver_state.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/driver/camera_variants.h"
#include "frame_reads.h"

namespace zvcsim {

namespace {
constexpr char kPathPrefix[] = "\\\\.\\qvusbimager-";
}  // namespace

Driver& TheDriver() {
  static Driver* driver = new Driver();
  return *driver;
}

int PathNumber(const char* path) {
  if (path == nullptr) return -1;
  const size_t prefix = sizeof(kPathPrefix) - 1;
  // The path must be exactly the prefix, matched ignoring case, plus one character.
  if (std::strlen(path) != prefix + 1 || strncasecmp(path, kPathPrefix, prefix) != 0) return -1;
  const int n = static_cast<unsigned char>(path[prefix]) - '0';
  return (n >= 0 && n < kSlots) ? n : -1;
}

std::shared_ptr<SimCamera> CameraOf(Driver& d, ZVCDrvHandle handle, uint32_t* error, int* path) {
  auto it = d.handles.find(handle);
  if (it == d.handles.end()) {
    *error = kInvalidHandle;
    *path = -1;
    return nullptr;
  }
  *path = it->second.path;
  // The lock fails once the slot has dropped the camera; the plugged check catches a camera still
  // held elsewhere after unplugging.
  std::shared_ptr<SimCamera> camera = it->second.camera.lock();
  if (!camera || !camera->plugged) {
    *error = kNotConnected;
    return nullptr;
  }
  *error = kOk;
  return camera;
}

void PlugSlot(Driver& d, int path, const CameraConfig& config) {
  const CameraIdentity& id = config.identity;
  // operator[] inserts an empty pointer for an unseen identity, so each identity gets one store,
  // reused on replug.
  std::shared_ptr<Eeprom>& store = d.eeproms[IdentityKey{id.deviceType, id.serial, id.firmwareVersion}];
  if (!store) {
    const int chip = zvc::camera::EepromChipOf(id.deviceType, static_cast<uint16_t>(id.firmwareVersion));
    store = std::make_shared<Eeprom>(Eeprom::Fresh(chip, static_cast<uint8_t>(id.serial)));
  }
  d.slots[path].camera = std::make_shared<SimCamera>(config, store);
}

void UnplugSlot(Driver& d, int path) {
  std::shared_ptr<SimCamera> camera = std::move(d.slots[path].camera);
  d.slots[path].camera.reset();
  if (!camera) return;
  // Cleared before ending reads, so the reads see the camera as gone.
  camera->plugged = false;
  EndCameraReads(d, *camera, kNotConnected);
}

void CopyJournalData(ZVCSimJournalEntry& entry, const void* data, uint32_t length) {
  entry.dataLength = length;
  // dataLength keeps the full length even when the copy is cut to the entry's buffer size.
  if (data != nullptr && length > 0) std::memcpy(entry.data, data, std::min<uint32_t>(length, sizeof entry.data));
}

}  // namespace zvcsim
