// The camera's EEPROM as a map of stored items: what the camera keeps across
// power cycles, at the addresses of its EEPROM type (device/storage/eeprom_layout.h).
// An item the camera lacks the capability for, or its EEPROM type has no
// room for, answers -3 before anything is sent; null out-pointers and
// addresses or lengths outside the item answer -1. One write at a time
// reaches the camera: an item, a block or a raw write goes out whole, never
// interleaved with the pieces of another thread's write.
#pragma once

#include <cstdint>

#include "device/capability/capability.h"
#include "device/storage/eeprom_layout.h"
#include "platform/sync/sync.h"
#include "support/camera_log.h"

namespace zvc {

// The EEPROM requests of the camera, as the map sends them.
class EepromRequests {
 public:
  virtual int VendorCmd_RdEEPROM(uint16_t address, uint8_t* value) = 0;
  virtual int VendorCmd_WrEEPROM(uint16_t address, uint8_t value) = 0;
  virtual int VendorCmd_RdEEPROMEx(uint32_t address, uint8_t* value) = 0;
  virtual int VendorCmd_WrEEPROMEx(uint32_t address, uint8_t value) = 0;
  virtual int VendorCmd_RdEEPROMExEx(uint32_t address, int length, uint8_t* buffer) = 0;
  virtual int VendorCmd_WrEEPROMExEx(uint32_t address, const uint8_t* data, int length) = 0;

 protected:
  ~EepromRequests() = default;
};

// Entries of a LUT for the sensor's bit depth (bmResolution): 2 to its
// power, or 0 when that is more than the 4096 entries a table holds.
int SensorTableEntries(const DeviceCapability& cap);

class EepromMap {
 public:
  EepromMap(EepromRequests& requests, const DeviceCapability& cap, const CameraLog& log)
      : m_Requests(requests), m_Cap(cap), m_Log(log) {}
  EepromMap(const EepromMap&) = delete;
  EepromMap& operator=(const EepromMap&) = delete;

  int EepromType() const;
  int SetSerials(uint8_t serial);
  int GetSerials(uint8_t* serial);
  int WorkingModeProgram(uint16_t mode);
  int WorkingModeReadout(uint16_t* mode);
  int WorkingModeExProgram(uint16_t mode);
  int WorkingModeExReadout(uint16_t* mode);
  int ColorModeProgram(uint16_t mode);
  int ColorModeReadout(uint16_t* mode);
  // Eight UTF-16 code units, each '0'..'9' or 0.
  int SerialsDescProgram(const uint8_t desc[16]);
  int SerialsDescReadout(uint8_t desc[16]);
  // Entry counts of the stored LUT and gamma LUT.
  int LutInfoProgram(uint16_t entries);
  int LutInfoReadout(uint16_t* entries);
  int GammaLutInfoProgram(uint16_t entries);
  int GammaLutInfoReadout(uint16_t* entries);
  // The stored tables' data, 2^bmResolution entries (at most 4096), without
  // their entry counts. Nothing reaches the FPGA.
  int LutDataWrite(const uint8_t* data, int entries);
  int GammaLutDataWrite(const uint16_t* data, int entries);
  // -8 when the stored count does not fit the sensor; null data answers
  // only the count.
  int LutDataReadout(uint8_t* data, int* entries);
  int GammaLutDataReadout(uint16_t* data, int* entries);
  // White-balance gains R, G, B (0 to below 16) and the colour matrix row
  // by row (-8 to below 8), stored as value x 4096.
  int HWBMatrixProgram(const float gains[3]);
  int HWBMatrixReadout(float gains[3]);
  int HCCMMatrixProgram(const float matrix[9]);
  int HCCMMatrixReadout(float matrix[9]);
  // The 14 calibration values (56 bytes) behind a header with the capture
  // size. The readout answers -15 for a foreign header and -6 for more
  // than 14 values; `header` (16 bytes) may be null.
  int CalibrationProgram(const uint8_t values[56], int32_t captureWidth, int32_t captureHeight);
  int CalibrationReadout(uint8_t* header, uint8_t* values);
  // 202 bytes (a parameter block) written at any address of the chip, and
  // any span read back, in 64-byte pieces within 256-byte pages.
  int ProgramLargeData(uint32_t address, const uint8_t block[202]);
  int ReadLargeData(uint32_t address, int length, uint8_t* buffer);
  // The 202-byte parameter block at its place for the EEPROM type.
  int ProgramParam(const uint8_t block[202]);
  int ReadParam(uint8_t block[202]);
  // The application's own bytes, inside the user area only.
  int UserAreaProgram(uint32_t address, const uint8_t* data, int length);
  int UserAreaReadout(uint32_t address, int length, uint8_t* data);

  // Raw access: the request the application names, with its address as
  // given and no test of the EEPROM type (the application chooses the
  // request that fits). A span that runs outside the chip of the camera's
  // EEPROM type, a negative length or a null buffer answers -1 with nothing
  // sent; types 3 to 7 have no known size and are not bounded.
  int RawRdEEPROM(uint16_t address, uint8_t* value);                       // 0xC4
  int RawWrEEPROM(uint16_t address, uint8_t value);                        // 0xC5
  int RawRdEEPROMEx(uint32_t address, uint8_t* value);                     // 0xD2
  int RawWrEEPROMEx(uint32_t address, uint8_t value);                      // 0xD3
  int RawRdEEPROMExEx(uint32_t address, int length, uint8_t* data);        // 0xD4 pieces
  int RawWrEEPROMExEx(uint32_t address, const uint8_t* data, int length);  // 0xD5 pieces

  // A stored word item with the capability it needs (internal).
  struct WordItem;

 private:
  int ProgramWordItem(const WordItem& item, uint16_t value);
  int ReadoutWordItem(const WordItem& item, uint16_t* value);
  int ProgramCount(eeprom::Item item, CapField needs, uint16_t entries);
  int ReadoutCount(eeprom::Item item, CapField needs, uint16_t* entries);
  int ColourTableRegion(eeprom::Item item, eeprom::Region* where) const;
  int ProgramWords(uint32_t address, const uint16_t* words, int count);
  // address..address+length lies inside the chip (any span on the types
  // without an address space).
  bool InsideChip(uint32_t address, int length) const;
  int ReadoutWords(uint32_t address, uint16_t* words, int count);

  EepromRequests& m_Requests;
  const DeviceCapability& m_Cap;
  const CameraLog& m_Log;
  // Held by every write from its first request to its last.
  platform::CriticalSection m_csWrite{platform::LockId::kEepromWrite};
};

}  // namespace zvc
