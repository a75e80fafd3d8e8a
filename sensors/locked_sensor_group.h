// The camera's sensor group with the register lock held for as long as the
// handle lives: a setter's read-modify-write of the register cache, the
// members the device keeps beside the cache, and a getter's reading of them
// see no other thread's operation half done. The device's sensor operations
// reach their group through it; it is never held across a preview stop.
#pragma once

#include "device/device.h"
#include "sensors/sensor_group.h"

namespace zvc {

class LockedSensorGroup {
 public:
  explicit LockedSensorGroup(CDevice& device)
      : m_registers(device.Locks()), m_group(SensorGroupOf(device.DeviceType())) {}
  LockedSensorGroup(const LockedSensorGroup&) = delete;
  LockedSensorGroup& operator=(const LockedSensorGroup&) = delete;

  // False for a device type of no group.
  explicit operator bool() const { return m_group != nullptr; }
  const SensorGroup* operator->() const { return m_group; }

 private:
  RegisterScope m_registers;
  const SensorGroup* m_group;
};

}  // namespace zvc
