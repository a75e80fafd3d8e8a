#include "sim_camera.h"

#include "profiles/sensor_profile.h"

#include <cstring>
#include <utility>

namespace zvcsim {

namespace {
constexpr uint8_t kVendorTypeMask = 0x60;
constexpr uint8_t kVendorType = 0x40;
constexpr uint8_t kResetRequest = 0xDB;
constexpr uint8_t kControllerLoad = 0xA0;  // served by the controller's USB core, not its firmware
}  // namespace

SimCamera::SimCamera(const CameraConfig& config, std::shared_ptr<Eeprom> eeprom)
    : fpga(config.identity.deviceType, static_cast<uint16_t>(config.identity.fpgaVersion)),
      m_config(config),
      m_eeprom(std::move(eeprom)) {
  PowerOnSensor(sensor, config.identity.deviceType);
}

void SimCamera::Descriptor(uint8_t out[18]) const {
  const uint8_t descriptor[18] = {18,
                                  1,
                                  0x00,
                                  0x02,
                                  0xFF,
                                  0xFF,
                                  0xFF,
                                  64,
                                  static_cast<uint8_t>(m_config.vendorId & 0xFF),
                                  static_cast<uint8_t>(m_config.vendorId >> 8),
                                  static_cast<uint8_t>(m_config.productId & 0xFF),
                                  static_cast<uint8_t>(m_config.productId >> 8),
                                  0x00,
                                  0x01,
                                  1,
                                  2,
                                  0,
                                  1};
  std::memcpy(out, descriptor, sizeof descriptor);
}

bool SimCamera::HasAcknowledge(uint8_t request) {
  const RequestSpec& spec = Requests()[request];
  return spec.handler != nullptr && spec.acknowledged;
}

RequestOutcome SimCamera::Execute(const ControlTransfer& t, uint8_t ackFault) {
  RequestOutcome outcome;
  const RequestSpec& spec = Requests()[t.request];
  const bool in = spec.direction == Direction::kIn;
  // Stalled like any USB device does: unknown requests, a wrong direction
  // or request type, a reply that does not fit, and everything but the
  // controller's own load request while its CPU is held in reset.
  if (spec.handler == nullptr || (t.requestType & kVendorTypeMask) != kVendorType || t.In() != in ||
      (in && t.length < spec.replyLength) || (controller.cpuHeld && t.request != kControllerLoad)) {
    outcome.stalled = true;
    return outcome;
  }
  outcome.replyLength = in ? (spec.replyLength != 0 ? spec.replyLength : t.length) : 0;
  if (spec.acknowledged) {
    t.data[0] = ackFault;
    if (ackFault != 0) {
      outcome.ackFaulted = true;
      // A non-zero acknowledge is a refusal; for the reset request only bit 0 is.
      const bool refused = t.request != kResetRequest || (ackFault & 1) != 0;
      if (refused) {
        outcome.replyLength = 1;
        return outcome;
      }
    }
  }
  if (!spec.handler(*this, t, outcome)) {
    outcome = RequestOutcome{};
    outcome.stalled = true;
  }
  return outcome;
}

unsigned SimCamera::WriteFpga(int reg, uint16_t value) {
  const FpgaRegisters::WriteEffect effect = fpga.Write(reg, value);
  if (effect.emptyFrameBuffer) FlushFrames();
  // A new trigger set-up counts its signal periods from its first signal.
  if (reg == FpgaRegisters::kWorkingMode || reg == FpgaRegisters::kTriggerSignalPeriod) frames.periodCount = 0;
  return effect.workingModeChanged ? kEffectFramesChanged : 0u;
}

unsigned SimCamera::Trigger(FpgaRegisters::Acquisition source) {
  if (fpga.AcquisitionMode() != source) return 0;
  HeldFrame frame;
  if (source == FpgaRegisters::Acquisition::kExternalTrigger) {
    // Every signal on the trigger input counts and takes an id, also one
    // that makes no frame or whose frame finds no room.
    frame.signalId = watermark.CountSignal();
    if (!frames.CountSignal(fpga.Get(FpgaRegisters::kTriggerSignalPeriod))) return 0;
  }
  if (frames.held.size() >= static_cast<size_t>(FrameSource::kBufferDepth)) return 0;
  frames.held.push_back(frame);
  return kEffectFramesChanged;
}

void SimCamera::FlushFrames() {
  frames.held.clear();
  frames.periodCount = 0;
}

std::optional<HeldFrame> SimCamera::TakeFrame() {
  if (controller.cpuHeld) return std::nullopt;
  if (fpga.AcquisitionMode() == FpgaRegisters::Acquisition::kSelfTimed) return HeldFrame{};
  if (frames.held.empty()) return std::nullopt;
  const HeldFrame frame = frames.held.front();
  frames.held.pop_front();
  return frame;
}

}  // namespace zvcsim
