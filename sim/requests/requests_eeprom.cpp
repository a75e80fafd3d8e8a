// Storage requests: EEPROM byte and block access, which depend on the chip
// type, and the downloads into the FPGA's LUT RAM.
#include "request_table.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

// Chips with 16-bit addresses (types 0 and 2) take the short byte requests;
// the 18-bit chip (type 1) takes the long ones. Only types 1 and 2 have a
// block interface.
bool ShortByteAccess(const Eeprom& e) { return e.Type() == 0 || e.Type() == 2; }
bool LongByteAccess(const Eeprom& e) { return e.Type() == 1; }
bool BlockAccess(const Eeprom& e) { return e.Type() == 1 || e.Type() == 2; }

uint32_t LongAddress(const ControlTransfer& t) { return uint32_t{t.value} << 16 | t.index; }

bool ReadByte(Eeprom& e, uint32_t address, const ControlTransfer& t) {
  if (!e.Contains(address, 1)) return false;
  t.data[1] = e.Byte(address);
  return true;
}

bool WriteByte(Eeprom& e, uint32_t address, uint16_t value) {
  if (!e.Contains(address, 1) || value > 0xFF) return false;
  e.SetByte(address, static_cast<uint8_t>(value));
  return true;
}

bool ReadShort(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  Eeprom& e = camera.Storage();
  return ShortByteAccess(e) && ReadByte(e, t.value, t);
}

bool WriteShort(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  Eeprom& e = camera.Storage();
  return ShortByteAccess(e) && WriteByte(e, t.value, t.index);
}

bool ReadLong(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  Eeprom& e = camera.Storage();
  return LongByteAccess(e) && ReadByte(e, LongAddress(t), t);
}

bool WriteLong(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  // The address travels in the data stage, most significant byte first.
  Eeprom& e = camera.Storage();
  if (!LongByteAccess(e) || t.length != 4) return false;
  const uint32_t address =
      uint32_t{t.data[0]} << 24 | uint32_t{t.data[1]} << 16 | uint32_t{t.data[2]} << 8 | uint32_t{t.data[3]};
  return WriteByte(e, address, t.index);
}

bool ReadBlock(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  Eeprom& e = camera.Storage();
  const uint32_t address = LongAddress(t);
  if (!BlockAccess(e) || !e.BlockAllowed(address, t.length)) return false;
  e.Read(address, t.data, t.length);
  return true;
}

bool WriteBlock(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  Eeprom& e = camera.Storage();
  const uint32_t address = LongAddress(t);
  if (!BlockAccess(e) || !e.BlockAllowed(address, t.length)) return false;
  e.Write(address, t.data, t.length);
  return true;
}

// LUT pieces: up to 64 bytes at a byte offset.
bool DownloadLut(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  if (t.length == 0 || t.length > 64 || uint32_t{t.value} + t.length > LutRam::kEntries) return false;
  for (uint16_t i = 0; i < t.length; ++i) camera.lut.lut[t.value + i] = t.data[i];
  return true;
}

// Gamma pieces: up to 32 little-endian entries at an entry offset.
bool DownloadGamma(SimCamera& camera, const ControlTransfer& t, RequestOutcome&) {
  const uint32_t entries = t.length / 2u;
  if (entries == 0 || t.length % 2 != 0 || t.length > 64 || t.value + entries > LutRam::kEntries) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    camera.lut.gamma[t.value + i] = static_cast<uint16_t>(t.data[2 * i] | t.data[2 * i + 1] << 8);
  }
  return true;
}

}  // namespace

void AddEepromRequests(RequestTable& table) {
  In(table, 0xC4, ReadShort, 2);
  In(table, 0xC5, WriteShort, 1);
  In(table, 0xD2, ReadLong, 2);
  Out(table, 0xD3, WriteLong);
  In(table, 0xD4, ReadBlock, 0, false);  // raw data, no acknowledge byte
  Out(table, 0xD5, WriteBlock);
  Out(table, 0xDD, DownloadLut);
  Out(table, 0xE9, DownloadGamma);
}

}  // namespace zvcsim
