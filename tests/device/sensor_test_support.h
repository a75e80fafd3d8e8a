// A device on a simulated camera whose sensor registers were set before
// the device object was built, and what reached the sensor and the FPGA.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "device/device_fixture.h"

class SensorTest : public DeviceTest {
 protected:
  using Registers = std::vector<std::pair<uint16_t, uint16_t>>;

  // Plugs the camera, sets sensor registers and builds the manager; the
  // journal keeps what the construction sent.
  zvc::CDevice* BuildWith(int deviceType, const Registers& registers = {}, int firmware = 0x0818,
                          int fpga = 0x1803) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, deviceType, 17, firmware, fpga), 1);
    for (const auto& [address, value] : registers) ZVCSim_SetSensorRegister(0, address, value);
    ZVCSim_JournalClear();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    return m_manager->GetDevice(0);
  }

  // Sensor writes (request 0xC3) since the last clear: address, value.
  static Registers SensorWrites() {
    Registers writes;
    for (const auto& e : Requests()) {
      if (e.request == 0xC3) writes.emplace_back(e.value, e.index);
    }
    return writes;
  }
  // FPGA register writes (request 0x2B) since the last clear: register, value.
  static Registers FpgaWrites() {
    Registers writes;
    for (const auto& e : Requests()) {
      if (e.request == 0x2B) writes.emplace_back(e.value, e.index);
    }
    return writes;
  }
  static uint16_t Fpga(int reg) {
    uint16_t value = 0;
    ZVCSim_GetFpgaRegister(0, reg, &value);
    return value;
  }
  static std::vector<uint16_t> SensorReads() {
    std::vector<uint16_t> reads;
    for (const auto& e : Requests()) {
      if (e.request == 0xC2) reads.push_back(e.value);
    }
    return reads;
  }
  // A sensor quantity of `count` byte registers as the camera holds it.
  static uint32_t Camera(uint16_t address, int count = 2) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      uint16_t v = 0;
      ZVCSim_GetSensorRegister(0, address + i, &v);
      value |= uint32_t{v} << (8 * i);
    }
    return value;
  }
  static Registers Word(uint16_t address, uint16_t value) {
    return {{address, static_cast<uint16_t>(value & 0xFF)}, {static_cast<uint16_t>(address + 1), value >> 8}};
  }
};
