// One simulated camera: its identity and USB face, its volatile state (lost
// on every power-on) and its EEPROM (kept by the driver per identity). The
// driver serialises every call, so the camera has no lock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "camera_state.h"
#include "eeprom.h"
#include "fpga_registers.h"
#include "frame_pacing.h"
#include "laser_scene.h"
#include "requests/request_table.h"
#include "scene.h"
#include "watermark.h"

namespace zvcsim {

struct CameraIdentity {
  int deviceType;
  int serial;
  int firmwareVersion;
  int fpgaVersion;
};

// What the camera is, as opposed to what it holds: survives a reboot.
struct CameraConfig {
  CameraIdentity identity;
  uint16_t vendorId = 0x1CE6;
  uint16_t productId = 0x0001;
  uint32_t driverVersion = 0x08000000;
  uint8_t usbState = 1;  // the speed byte of request 0xEE: 1 = high speed
  // Levels on the controller's port lines (A..E) where nothing drives them.
  std::array<uint8_t, ControllerRegisters::kPorts> portLines{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The unit of the fixed-frame-rate period.
  FramePeriodClock framePeriodClock;
  // What the sensor looks at.
  Scene scene;
  LaserScene laser;  // the line of a 3D camera, for the laser-line scene
  // Dark-level offsets of a line-scan sensor's segments.
  std::array<int, 4> segmentOffsets{};
  // What the older diagnostic requests 0xE3 to 0xE7 report (pixel clock,
  // ADC resolution, request 0xE5, Bayer mode, colour mode), little-endian
  // after the acknowledge byte as far as the reply reaches.
  std::array<uint16_t, 5> diagnostics{};
};

class SimCamera {
 public:
  SimCamera(const CameraConfig& config, std::shared_ptr<Eeprom> eeprom);

  const CameraConfig& Config() const { return m_config; }
  CameraConfig& MutableConfig() { return m_config; }
  const CameraIdentity& Identity() const { return m_config.identity; }
  const std::shared_ptr<Eeprom>& EepromStore() const { return m_eeprom; }
  Eeprom& Storage() { return *m_eeprom; }

  // The standard 18-byte USB device descriptor.
  void Descriptor(uint8_t out[18]) const;

  // Whether a request's reply starts with an acknowledge byte.
  static bool HasAcknowledge(uint8_t request);

  // Executes one vendor request. A non-zero ackFault is answered as the
  // acknowledge byte of an acknowledged request, which the camera then
  // refuses to carry out (for the reset request only when bit 0 is set).
  RequestOutcome Execute(const ControlTransfer& t, uint8_t ackFault);

  // Host write of an FPGA register, with its command bits; returns effects.
  unsigned WriteFpga(int reg, uint16_t value);
  // A trigger from `source`: a frame when the camera waits for that source
  // and, for its trigger input, the signal completes a signal period.
  unsigned Trigger(FpgaRegisters::Acquisition source);
  // Drops frames the camera holds for the host and starts counting signal
  // periods afresh.
  void FlushFrames();
  // Claims a frame for a read: at once when the camera times itself,
  // otherwise one that a trigger produced; none when there is none.
  std::optional<HeldFrame> TakeFrame();

  // Set when the camera leaves its slot; its handles then fail.
  bool plugged = true;

  FpgaRegisters fpga;
  SensorRegisters sensor;
  ControllerRegisters controller;
  LutRam lut;
  FrontEndRegisters frontEnd;
  FrameSource frames;
  // The scene as the current readout shows it, kept between frames.
  mutable RenderedScene rendered;
  WatermarkCounter watermark;

 private:
  CameraConfig m_config;
  std::shared_ptr<Eeprom> m_eeprom;
};

}  // namespace zvcsim
