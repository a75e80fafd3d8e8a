// Register requests: FPGA, image sensor, USB controller (special-function
// registers, external data memory, CPU reset) and the CCD front end.
#include "request_table.h"
#include "profiles/sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

constexpr uint16_t kCpuControl = 0xE600;  // controller register whose bit 0 holds the CPU in reset
constexpr uint32_t kXdataSize = 0x10000;

bool ReadFpga(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  const int reg = FpgaRegisters::RegisterAtReadAddress(t.value);
  if (reg < 0) return false;
  PutBigEndian(t.data + 1, camera.fpga.Get(reg));
  return true;
}

bool WriteFpga(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome) {
  if (t.value >= FpgaRegisters::kCount) return false;
  outcome.effects |= camera.WriteFpga(t.value, t.index);
  return true;
}

bool ResetFpga(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome) {
  // A reset loads the FPGA's power-on register values and loses its frames.
  if (t.index != 0) {
    camera.fpga.PowerOn();
    camera.FlushFrames();
    outcome.effects |= kEffectFramesChanged;
  }
  return true;
}

// A sensor with a known register file refuses registers it does not have.
bool ReadSensor(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  if (!SensorHasRegister(camera, t.value)) return false;
  PutBigEndian(t.data + 1, camera.sensor.Get(t.value));
  return true;
}

bool WriteSensor(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  if (!SensorHasRegister(camera, t.value)) return false;
  camera.sensor.values[t.value] = t.index;
  SensorRegisterWritten(camera, t.value);
  return true;
}

bool ReadSfr(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  if (t.value > 0xFF) return false;
  t.data[1] = camera.controller.ReadSfr(static_cast<uint8_t>(t.value), camera.Config().portLines);
  return true;
}

bool WriteSfr(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  if (t.value > 0xFF || t.index > 0xFF) return false;
  camera.controller.WriteSfr(static_cast<uint8_t>(t.value), static_cast<uint8_t>(t.index));
  return true;
}

bool ReadXdata(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  t.data[1] = camera.controller.ReadXdata(t.value);
  return true;
}

bool WriteXdata(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  if (t.index > 0xFF) return false;
  camera.controller.WriteXdata(t.value, static_cast<uint8_t>(t.index));
  return true;
}

// The controller's load request writes its memory directly; a write of the
// CPU control register holds or releases the CPU.
bool LoadController(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome) {
  if (t.length == 0 || t.value + uint32_t{t.length} > kXdataSize) return false;
  for (uint16_t i = 0; i < t.length; ++i) {
    const uint16_t address = static_cast<uint16_t>(t.value + i);
    camera.controller.WriteXdata(address, t.data[i]);
    if (address == kCpuControl) {
      const bool held = (t.data[i] & 1) != 0;
      if (camera.controller.cpuHeld && !held) outcome.effects |= kEffectFramesChanged;
      camera.controller.cpuHeld = held;
    }
  }
  return true;
}

bool WriteFrontEnd(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  // Address (u16) then value (u32), both little-endian.
  if (t.length != 6) return false;
  const uint16_t address = static_cast<uint16_t>(t.data[0] | t.data[1] << 8);
  const uint32_t value =
      uint32_t{t.data[2]} | uint32_t{t.data[3]} << 8 | uint32_t{t.data[4]} << 16 | uint32_t{t.data[5]} << 24;
  camera.frontEnd.values[address] = value;
  return true;
}

}  // namespace

void AddRegisterRequests(RequestTable& table) {
  In(table, 0x2A, ReadFpga, 3);
  In(table, 0x2B, WriteFpga, 1);
  Out(table, 0x29, ResetFpga);
  In(table, 0xC2, ReadSensor, 3);
  In(table, 0xC3, WriteSensor, 1);
  In(table, 0xCA, ReadSfr, 2);
  In(table, 0xCB, WriteSfr, 1);
  In(table, 0xC0, ReadXdata, 2);
  In(table, 0xC1, WriteXdata, 1);
  Out(table, 0xA0, LoadController);
  Out(table, 0x27, WriteFrontEnd);
}

}  // namespace zvcsim
