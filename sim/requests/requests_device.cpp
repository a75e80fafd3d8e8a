// Requests about the camera as a whole: identity, reset and reboot, the
// stream, triggers and the working mode.
#include "request_table.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

constexpr int kTriggerDelayRegister = 3;
constexpr uint8_t kFirstDiagnostic = 0xE3;  // 0xE3..0xE7 report configured values

bool Identity(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  // Device type, serial, firmware minor, firmware major.
  const CameraIdentity& id = camera.Identity();
  t.data[1] = static_cast<uint8_t>(id.deviceType);
  t.data[2] = static_cast<uint8_t>(id.serial);
  PutLittleEndian(t.data + 3, static_cast<uint16_t>(id.firmwareVersion));
  return true;
}

bool Reset(SimCamera& camera, const ControlTransfer&, RequestOutcome& outcome) {
  // Ends the transfer in flight and drops buffered frames; registers stay.
  camera.FlushFrames();
  outcome.effects |= kEffectAbortReads;
  return true;
}

bool Acknowledge(SimCamera&, const ControlTransfer&, RequestOutcome&) { return true; }

bool SendPacketEnd(SimCamera&, const ControlTransfer&, RequestOutcome& outcome) {
  outcome.effects |= kEffectEndPacket;
  return true;
}

bool TriggerOneFrame(SimCamera& camera, const ControlTransfer&, RequestOutcome& outcome) {
  outcome.effects |= camera.Trigger(FpgaRegisters::Acquisition::kSoftwareTrigger);
  return true;
}

bool StartStream(SimCamera& camera, const ControlTransfer&, RequestOutcome&) {
  camera.frames.streaming = true;
  return true;
}

bool StopStream(SimCamera& camera, const ControlTransfer&, RequestOutcome&) {
  camera.frames.streaming = false;
  return true;
}

bool StreamStatus(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  t.data[1] = camera.frames.streaming ? 1 : 0;
  return true;
}

bool SetWorkingMode(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome) {
  outcome.effects |= camera.WriteFpga(FpgaRegisters::kWorkingMode, t.value);
  return true;
}

bool GetWorkingMode(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  PutLittleEndian(t.data + 1, camera.fpga.WorkingMode());
  return true;
}

bool SetTriggerDelay(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome) {
  outcome.effects |= camera.WriteFpga(kTriggerDelayRegister, t.value);
  return true;
}

bool GetTriggerDelay(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  PutLittleEndian(t.data + 1, camera.fpga.Get(kTriggerDelayRegister));
  return true;
}

bool UsbState(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  t.data[1] = camera.Config().usbState;
  return true;
}

bool Reboot(SimCamera&, const ControlTransfer&, RequestOutcome& outcome) {
  outcome.effects |= kEffectReboot;
  return true;
}

// Diagnostics of older firmware: the EEPROM type, and the values the
// camera is configured to report (0 unless a test sets them).
bool EepromType(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  t.data[1] = static_cast<uint8_t>(camera.Storage().Type());
  return true;
}

bool DiagnosticValue(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome) {
  const uint16_t value = camera.Config().diagnostics[static_cast<size_t>(t.request - kFirstDiagnostic)];
  for (uint16_t i = 1; i < outcome.replyLength; ++i) {
    t.data[i] = static_cast<uint8_t>(i <= 2 ? value >> (8 * (i - 1)) : 0);
  }
  return true;
}

bool Accept(SimCamera&, const ControlTransfer&, RequestOutcome&) { return true; }

}  // namespace

void AddDeviceRequests(RequestTable& table) {
  In(table, 0xC9, Identity, 5);
  In(table, 0xDB, Reset, 1);
  In(table, 0xE8, Acknowledge, 1);  // reconnect: the camera stays attached
  In(table, 0xE2, SendPacketEnd, 1);
  In(table, 0xC8, TriggerOneFrame, 1);
  In(table, 0xDA, Acknowledge, 1);  // arms the next CCD frame; frames need no arming here
  In(table, 0xEC, StartStream, 1);
  In(table, 0xED, StopStream, 1);
  In(table, 0xF4, StreamStatus, 2);
  In(table, 0xCE, SetWorkingMode, 1);
  In(table, 0xCF, GetWorkingMode, 3);
  In(table, 0xD6, SetTriggerDelay, 1);
  In(table, 0xD8, GetTriggerDelay, 3);
  In(table, 0xEE, UsbState, 2);
  Out(table, 0xD7, Reboot);

  In(table, 0xE1, EepromType, 2);
  In(table, 0xE4, DiagnosticValue, 2);  // ADC resolution
  In(table, 0xE6, DiagnosticValue, 2);  // Bayer mode
  In(table, 0xE5, DiagnosticValue, 3);
  In(table, 0xE7, DiagnosticValue, 3);  // colour mode
  In(table, 0xE3, DiagnosticValue, 3);  // pixel clock
  Out(table, 0x5A, Accept);
  Out(table, 0x22, Accept);  // front-end write of older CCD cameras
}

}  // namespace zvcsim
