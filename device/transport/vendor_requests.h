// The vendor requests of the camera as data: codes, reply layout and the
// capability each one needs.
#pragma once

#include <cstdint>

namespace zvc {

// What a request needs from the camera before it is sent.
enum class RequestGate : uint8_t {
  // PassesGate returns true at once for this gate, so the row is always sent.
  kNone,
  // This gate and the next four are decided by HasRequestCapability.
  kResetDevice,        // firmware bmResetDevice
  kReconnect,          // firmware bmReconnect
  kSendPktEnd,         // firmware bmSendPktEnd
  kStream,             // FPGA stream capability (bit 48)
  kLutDownload,        // FPGA bmLutDownload (bit 19)
  // Decided by m_nDeviceType, not by a capability.
  kPreCatchFrameType,  // CCD cameras, device types 46 to 51
};

// How the reply turns into a result.
enum class ReplyRule : uint8_t {
  kSenderResult,  // OUT request, or IN data without an acknowledge byte
  // With prefill 0xFF, an acknowledge byte that the transfer leaves unwritten fails.
  kAck,           // byte 0 must be 0
  // 0xFE succeeds and 0x01 fails.
  kResetAck,      // only bit 0 of byte 0 counts as a refusal
};

// One row per request. SendVendorRequest uses the gate, length, request type, request code and
// reply rule. The prefill, traces and name are used by SendTraced and by the wrappers that fill
// their own reply.
struct VendorRequest {
  const char* name;
  uint8_t requestType;
  uint8_t request;
  // A fixed length is the data stage size. Rows used with an 8-byte reply must not exceed 8.
  uint16_t length;  // 0xFFFF: given by the caller
  // Every byte of the reply is set to this before sending.
  uint8_t prefill;
  ReplyRule reply;
  RequestGate gate;
  // Logging also needs kBuild.requestTraces.
  bool traces;
};

namespace requests {
// USB request-type bytes for a vendor request to the device. 0xC0 also sets the device-to-host
// direction bit.
constexpr uint8_t kIn = 0xC0;
constexpr uint8_t kOut = 0x40;
// Never used as a fixed length, so it can mark the caller-given case.
constexpr uint16_t kCallerLength = 0xFFFF;
// clang-format off
constexpr VendorRequest kResetDevice     {"VendorCmd_ResetDevice",      kIn,  0xDB, 1, 0xFF, ReplyRule::kResetAck,     RequestGate::kResetDevice, true};
constexpr VendorRequest kReconnectDevice {"VendorCmd_ReconnectDevice",  kIn,  0xE8, 1, 0xFF, ReplyRule::kAck,          RequestGate::kReconnect,   true};
constexpr VendorRequest kSendPktEnd      {"VendorCmd_SendPktEnd",       kIn,  0xE2, 1, 0xFF, ReplyRule::kAck,          RequestGate::kSendPktEnd,  true};
constexpr VendorRequest kTriggerOneFrame {"VendorCmd_TriggerOneFrame",  kIn,  0xC8, 1, 0xFF, ReplyRule::kAck,          RequestGate::kNone,        true};
// Five bytes: the acknowledge, device type, serial and a two-byte firmware version.
constexpr VendorRequest kDeviceInfo      {"VendorCmd_GetDeviceInformation", kIn, 0xC9, 5, 0xFF, ReplyRule::kAck,       RequestGate::kNone,        true};
constexpr VendorRequest kStartStream     {"VendorCmd_StartStream",      kIn,  0xEC, 1, 0xFF, ReplyRule::kAck,          RequestGate::kNone,        true};
constexpr VendorRequest kStopStream      {"VendorCmd_StopStream",       kIn,  0xED, 1, 0xFF, ReplyRule::kAck,          RequestGate::kStream,      true};
constexpr VendorRequest kStreamStatus    {"VendorCmd_GetStreamStatus",  kIn,  0xF4, 2, 0xFF, ReplyRule::kAck,          RequestGate::kStream,      true};
constexpr VendorRequest kSetWorkingMode  {"VendorCmd_SetWorkingMode",   kIn,  0xCE, 1, 0xFF, ReplyRule::kAck,          RequestGate::kNone,        true};
constexpr VendorRequest kGetWorkingMode  {"VendorCmd_GetWorkingMode",   kIn,  0xCF, 3, 0x00, ReplyRule::kAck,          RequestGate::kNone,        true};
constexpr VendorRequest kRdSensor        {"VendorCmd_RdSensor",         kIn,  0xC2, 3, 0x00, ReplyRule::kAck,          RequestGate::kNone,        true};
constexpr VendorRequest kWrSensor        {"VendorCmd_WrSensor",         kIn,  0xC3, 3, 0x00, ReplyRule::kAck,          RequestGate::kNone,        true};
constexpr VendorRequest kWrFpga          {"VendorCmd_WrFpga",           kIn,  0x2B, 3, 0xFF, ReplyRule::kAck,          RequestGate::kNone,        true};
constexpr VendorRequest kRdFpga          {"VendorCmd_RdFpga",           kIn,  0x2A, 3, 0xFF, ReplyRule::kAck,          RequestGate::kNone,        true};
// No data stage, so the transfer's result is the answer.
constexpr VendorRequest kResetFpga       {"VendorCmd_ResetFpga",        kOut, 0x29, 0, 0x00, ReplyRule::kSenderResult, RequestGate::kNone,        true};
constexpr VendorRequest kUsbState        {"VendorCmd_UsbState",         kIn,  0xEE, 2, 0x00, ReplyRule::kAck,          RequestGate::kNone,        true};
// This row and every row after it never log, even in builds with tracing.
constexpr VendorRequest kRdEeprom        {"VendorCmd_RdEEPROM",         kIn,  0xC4, 2, 0x00, ReplyRule::kAck,          RequestGate::kNone,        false};
constexpr VendorRequest kWrEeprom        {"VendorCmd_WrEEPROM",         kIn,  0xC5, 1, 0x00, ReplyRule::kAck,          RequestGate::kNone,        false};
constexpr VendorRequest kRdEepromEx      {"VendorCmd_RdEEPROMEx",       kIn,  0xD2, 2, 0x00, ReplyRule::kAck,          RequestGate::kNone,        false};
// The 4-byte data stage carries the EEPROM address.
constexpr VendorRequest kWrEepromEx      {"VendorCmd_WrEEPROMEx",       kOut, 0xD3, 4, 0x00, ReplyRule::kSenderResult, RequestGate::kNone,        false};
// Block reads and writes take their length per piece, at most 64 bytes.
constexpr VendorRequest kRdEepromBlock   {"VendorCmd_RdEEPROMExEx",     kIn,  0xD4, kCallerLength, 0x00, ReplyRule::kSenderResult, RequestGate::kNone, false};
constexpr VendorRequest kWrEepromBlock   {"VendorCmd_WrEEPROMExEx",     kOut, 0xD5, kCallerLength, 0x00, ReplyRule::kSenderResult, RequestGate::kNone, false};
// The only caller-length row with a gate.
constexpr VendorRequest kWriteLut        {"VendorCmd_WriteLUT",         kOut, 0xDD, kCallerLength, 0x00, ReplyRule::kSenderResult, RequestGate::kLutDownload, false};
// No data stage, and the caller passes a null buffer.
constexpr VendorRequest kReboot          {"VendorCmd_Reboot",           kOut, 0xD7, 0, 0x00, ReplyRule::kSenderResult, RequestGate::kNone,        false};
// Six bytes: a 16-bit address and a 32-bit value.
constexpr VendorRequest kWrAD9923A       {"VendorCmd_WrAD9923AReg",     kOut, 0x27, 6, 0x00, ReplyRule::kSenderResult, RequestGate::kNone,        false};
// The only row gated on device type.
constexpr VendorRequest kPreCatchFrame   {"VendorCmd_PreCatchFrame",    kIn,  0xDA, 1, 0x00, ReplyRule::kAck,          RequestGate::kPreCatchFrameType, false};
constexpr VendorRequest kWrFx2Sfr        {"VendorCmd_WrFx2Sfr",         kIn,  0xCB, 1, 0x00, ReplyRule::kAck,          RequestGate::kNone,        false};
constexpr VendorRequest kRdFx2Sfr        {"VendorCmd_RdFx2Sfr",         kIn,  0xCA, 2, 0x00, ReplyRule::kAck,          RequestGate::kNone,        false};
// clang-format on
}  // namespace requests

}  // namespace zvc
