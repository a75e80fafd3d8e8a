// The camera's two hardware look-up tables: the LUT that maps each sensor
// code to an 8-bit value and the gamma LUT of 16-bit entries. The part
// sends them to the FPGA in pieces, keeps a copy of what the camera holds
// (the kept LUT is also the table of the 16-to-8-bit reduction of raw
// frames), downloads the kept tables again after the camera lost its
// registers, stores them in the EEPROM so the camera starts with them, and
// switches the tables and the sensitivity mode in the working mode.
//
// A table has 2 to the power of the sensor's bit depth (bmResolution)
// entries; anything else is refused with -1. A missing capability answers
// -3 before anything is sent.
#pragma once

#include <cstdint>

#include "device/capability/capability.h"
#include "device/storage/eeprom_map.h"
#include "device/fpga/fpga_shadow.h"
#include "platform/sync/sync.h"

namespace zvc {

// What the tables need from the rest of the camera.
class LutHost {
 public:
  // One control request (the table pieces go out as 0x40/0xDD and 0x40/0xE9).
  virtual int VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                        uint8_t* data) = 0;
  // The read-modify-write of bits of a shadowed FPGA register.
  virtual int Fpga_UpdateRelateRegBits(uint8_t reg, uint16_t mask, uint16_t bits) = 0;

 protected:
  ~LutHost() = default;
};

class LutTables {
 public:
  static constexpr int kEntries = 4096;

  LutTables(LutHost& host, EepromMap& eeprom, const DeviceCapability& cap, FpgaRelateReg& shadow)
      : m_Host(host), m_Eeprom(eeprom), m_Cap(cap), m_FpgaReg(shadow) {}
  LutTables(const LutTables&) = delete;
  LutTables& operator=(const LutTables&) = delete;

  // Construction: the tables stored in the camera when the firmware keeps
  // them and they read back whole, else entry i = i >> 4 (12-bit codes to 8
  // bits) and the identity gamma. Nothing is sent to the FPGA.
  void LoadStoredTables();
  // After the camera's registers were restored: the kept tables go to the
  // FPGA again, each only when one was downloaded before.
  void DownloadKeptTablesAgain();

  // The kept tables (4096 entries each; a smaller table fills the start).
  const uint8_t* KeptLut() const { return m_byLut; }
  const uint16_t* KeptGammaLut() const { return m_wGammaLut; }

  // ---- into the FPGA
  // Pieces of 64 bytes (LUT, wValue the byte offset) or 32 entries (gamma
  // LUT, wValue the entry offset). A failed piece ends the download with its
  // code and leaves the kept table and the load flag as they were.
  int LutDataDownload(const uint8_t* data, int entries);
  int GammaLutDataDownload(const uint16_t* entries, int count);
  // A table file of the right kind, then the download: -1 null path, -8
  // unreadable, short or oversized file, -15 foreign magic, -6 a file of
  // the other kind, else the download's code.
  int LutFileDownload(const char* path);
  int GammaLutFileDownload(const char* path);

  // ---- into the EEPROM (and the FPGA)
  // The data, the entry count and the download: the first failing data
  // piece ends it; otherwise the last failing of the count and the
  // download, else 1.
  int LutDataProgram(const uint8_t* data, int entries);
  int GammaLutDataProgram(const uint16_t* entries, int count);
  // A table file whose depth is the sensor's (-6 otherwise; a gamma file of
  // the other kind answers -1), programmed as above, then its count written
  // once more.
  int LutFileProgram(const char* path);
  int GammaLutFileProgram(const char* path);
  // The stored table: -8 when its count does not fit the sensor; null data
  // answers only the count.
  int LutDataReadout(uint8_t* data, int* entries) { return m_Eeprom.LutDataReadout(data, entries); }
  int GammaLutDataReadout(uint16_t* data, int* entries) { return m_Eeprom.GammaLutDataReadout(data, entries); }

  // ---- switches in the working modes
  // LUT on (working-mode bit 11): -3 without bmLutEnable; the getter then
  // answers false.
  int LutSetEnable(bool enable);
  int LutGetEnable(bool* enable) const;
  // Gamma LUT on (WorkingModeEx bit 0): -3 without bmGammaLutEnable; the
  // getter answers the shadow's bit on every camera.
  int GammaLutSetEnable(bool enable);
  int GammaLutGetEnable(bool* enable) const;
  // Sensitivity 0..7 (working-mode bits 5-7, the mode's low three bits):
  // -3 without bmSensitivityMode; the getter then answers 4.
  int SensitivitySetMode(int mode);
  int SensitivityGetMode(int* mode) const;

 private:
  friend class LutDownloadScope;
  LutHost& m_Host;
  EepromMap& m_Eeprom;
  const DeviceCapability& m_Cap;
  FpgaRelateReg& m_FpgaReg;
  platform::CriticalSection m_csDownload{platform::LockId::kLutDownload};
  uint8_t m_byLut[kEntries] = {};
  uint16_t m_wGammaLut[kEntries] = {};
};

// The tables' download lock, held for the scope's life. One table download
// (or program) at a time: the pieces of two tables never mix in the
// camera, and the kept table and load flag are those of the table the
// camera holds. The register restore takes it before the register lock,
// since it downloads the kept tables again.
class LutDownloadScope {
 public:
  explicit LutDownloadScope(LutTables& tables) : m_lock(tables.m_csDownload) {}
  LutDownloadScope(const LutDownloadScope&) = delete;
  LutDownloadScope& operator=(const LutDownloadScope&) = delete;

 private:
  platform::CriticalSectionLock m_lock;
};

}  // namespace zvc
