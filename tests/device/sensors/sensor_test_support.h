// A device on a simulated camera whose sensor registers were set before
// the device object was built, and what reached the sensor and the FPGA.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "device/device_fixture.h"

class SensorTest : public DeviceTest {
 protected:
  using Registers = std::vector<std::pair<uint16_t, uint16_t>>;

  // Plugs the camera, sets sensor registers and builds the manager; the
  // journal keeps what the construction sent. A camera built before goes
  // first, so a test may go through several.
  zvc::CDevice* BuildWith(int deviceType, const Registers& registers = {}, int firmware = 0x0818, int fpga = 0x1803) {
    if (m_manager) {
      TearDown();
      SetUp();
    }
    EXPECT_EQ(ZVCSim_PlugCamera(0, deviceType, 17, firmware, fpga), 1);
    for (const auto& [address, value] : registers) ZVCSim_SetSensorRegister(0, address, value);
    ZVCSim_JournalClear();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    return m_manager->GetDevice(0);
  }

  // The same, with the journal cleared afterwards: what comes next is the test's.
  zvc::CDevice* BuildAndClear(int deviceType, const Registers& registers = {}) {
    zvc::CDevice* d = BuildWith(deviceType, registers);
    ZVCSim_JournalClear();
    return d;
  }

  // Sensor writes (request 0xC3) since the last clear: address, value.
  static Registers SensorWrites() {
    Registers writes;
    for (const auto& e : Requests()) {
      if (e.request == 0xC3) writes.emplace_back(e.value, e.index);
    }
    return writes;
  }
  static std::vector<uint16_t> SensorWriteAddresses() {
    std::vector<uint16_t> addresses;
    for (const auto& w : SensorWrites()) addresses.push_back(w.first);
    return addresses;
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
  // The initialisation's part of a construction journal: the device types
  // that rewrite their registers at set-up send them again after it.
  template <class T>
  static std::vector<T> Initialisation(const std::vector<T>& journal, size_t count) {
    return std::vector<T>(journal.begin(), journal.begin() + std::min(journal.size(), count));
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
  // One sensor register as the camera holds it.
  static uint16_t Held(uint16_t address) {
    uint16_t v = 0;
    EXPECT_EQ(ZVCSim_GetSensorRegister(0, address, &v), 1);
    return v;
  }
  // A window check: the request (column start, row start, width, height,
  // column mode, row mode) and multi-frame count, what the check answers,
  // and the window and count it leaves (unchanged when it refuses).
  struct WindowCheck {
    int in[6];
    uint16_t frames;
    int ret;
    int out[6];
    uint16_t framesOut;
  };
  static void ExpectWindowChecks(zvc::CDevice* d, std::initializer_list<WindowCheck> cases) {
    for (const WindowCheck& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.in[0] << "," << c.in[1] << " " << c.in[2] << "x" << c.in[3] << " modes "
                                        << c.in[4] << "/" << c.in[5]);
      int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
      uint16_t frames = c.frames;
      EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), c.ret);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.ret == 1 ? c.out[i] : c.in[i]) << i;
      EXPECT_EQ(frames, c.ret == 1 ? c.framesOut : c.frames);
    }
  }
  // The window the sensor reports (starts, modes, delivered width and
  // height), checked and returned.
  struct Window {
    int colStart, rowStart, colMode, rowMode, width, height;
  };
  static zvc::FieldOfView ExpectSensorWindow(zvc::CDevice* d, const Window& expected) {
    zvc::FieldOfView fov{};
    d->Sensor_GetFieldOfView(&fov);
    EXPECT_EQ(fov.nColStart, expected.colStart);
    EXPECT_EQ(fov.nRowStart, expected.rowStart);
    EXPECT_EQ(fov.AmCol, expected.colMode);
    EXPECT_EQ(fov.AmRow, expected.rowMode);
    EXPECT_EQ(fov.nWidth, expected.width);
    EXPECT_EQ(fov.nHeight, expected.height);
    return fov;
  }
  // A raw capture of the capture window: the record gives frames of
  // width x height delivered pixels and the capture answers 1.
  static void ExpectRawCapture(zvc::CDevice* d, int32_t width, int32_t height) {
    int32_t w = 0, h = 0;
    uint32_t bytes = 0;
    d->CaptureGetSize(&w, &h, &bytes);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    std::vector<uint8_t> frame(bytes);
    EXPECT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
  }
  // The exposure the camera's registers program and the time of one of
  // its lines, in ms at the device's pixel clock.
  struct CameraExposure {
    double ms, lineMs;
  };
  static CameraExposure ProgrammedExposure(const zvc::CDevice* d) {
    uint32_t lines = 0, clocks = 0;
    EXPECT_EQ(ZVCSim_GetSensorExposure(0, &lines, &clocks), 1);
    const double clockMs = 1.0 / (d->Capability().m_fPixClkMHz * 1000.0);
    return {lines * static_cast<double>(clocks) * clockMs, clocks * clockMs};
  }
  static Registers Word(uint16_t address, uint16_t value) {
    return {{address, static_cast<uint16_t>(value & 0xFF)}, {static_cast<uint16_t>(address + 1), value >> 8}};
  }
};
