// Vendor requests: the setup packet as the camera sees it, what a request
// may cause beyond its reply, and the table that maps bRequest to its
// handler. Each request family registers its handlers from its own file.
#pragma once

#include <array>
#include <cstdint>

namespace zvcsim {

class SimCamera;

struct ControlTransfer {
  uint8_t requestType;
  uint8_t request;
  uint16_t value;
  uint16_t index;
  uint16_t length;
  uint8_t* data;  // wLength bytes: OUT data as sent, IN reply to fill
  bool In() const { return (requestType & 0x80) != 0; }
};

// Consequences a request has on the frame reads, which the driver owns.
enum RequestEffect : unsigned {
  kEffectAbortReads = 1u << 0,     // reads in flight end with "aborted"
  kEffectEndPacket = 1u << 1,      // reads in flight end with the bytes sent so far
  kEffectFramesChanged = 1u << 2,  // frames may now be ready for waiting reads
  kEffectReboot = 1u << 3,         // the camera restarts: gone now, back later
};

struct RequestOutcome {
  bool stalled = false;
  bool ackFaulted = false;   // an injected acknowledge byte was answered
  uint16_t replyLength = 0;  // IN bytes answered
  unsigned effects = 0;
};

// Carries out one request; false stalls it. For acknowledged requests the
// acknowledge byte is already 0 when the handler runs.
using RequestHandler = bool (*)(SimCamera& camera, const ControlTransfer& t, RequestOutcome& outcome);

enum class Direction { kIn, kOut };

struct RequestSpec {
  RequestHandler handler = nullptr;
  Direction direction = Direction::kIn;
  bool acknowledged = false;  // byte 0 of the reply is the acknowledge byte
  uint16_t replyLength = 0;   // IN: the bytes answered, and the least wLength; 0: wLength
};

using RequestTable = std::array<RequestSpec, 256>;

// The camera's requests; unknown ones have no handler and stall.
const RequestTable& Requests();

// Helpers for handlers and their tables.
inline void In(RequestTable& table, uint8_t request, RequestHandler handler, uint16_t replyLength,
               bool acknowledged = true) {
  table[request] = RequestSpec{handler, Direction::kIn, acknowledged, replyLength};
}
inline void Out(RequestTable& table, uint8_t request, RequestHandler handler) {
  table[request] = RequestSpec{handler, Direction::kOut, false, 0};
}
inline void PutBigEndian(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}
inline void PutLittleEndian(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Families: information, reset, stream, trigger and working mode.
void AddDeviceRequests(RequestTable& table);
// FPGA, sensor, USB controller and front-end registers.
void AddRegisterRequests(RequestTable& table);
// EEPROM and LUT RAM.
void AddEepromRequests(RequestTable& table);

}  // namespace zvcsim
