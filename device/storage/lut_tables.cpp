/*
 * Keeps the camera's LUT and gamma LUT in step across the FPGA, the EEPROM and a kept copy. A
 * download splits a table into 64-byte control requests. Only after every piece has gone out does
 * it set the shadow's load flag and copy the table into the kept arrays, and
 * DownloadKeptTablesAgain replays those arrays according to the same flags. Programming writes the
 * EEPROM data and count through EepromMap and then downloads, all under the download lock; the
 * file paths go through LoadLutFile first. The enable and sensitivity switches change working-mode
 * bits through the host and read them back from the shadow.
 */
#include "device/storage/lut_tables.h"

#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "device/storage/lut_file.h"

namespace zvc {

namespace {

// Requests go out as host-to-device vendor requests. A LUT piece carries 64 bytes and a gamma
// piece 32 entries, which at two bytes each is also 64 bytes.
constexpr uint8_t kOut = 0x40;
constexpr uint8_t kLutPieceRequest = 0xDD;
constexpr uint8_t kGammaPieceRequest = 0xE9;
constexpr int kLutPieceBytes = 64;
constexpr int kGammaPieceEntries = 32;

constexpr uint16_t kGammaLutEnableBit = 0x0001;  // WorkingModeEx
// The sensitivity mode sits three bits wide at this shift, so mode 3 becomes 0x60.
constexpr int kSensitivityShift = 5;             // of fpga::kSensitivityBits
constexpr int kSensitivityWithoutCapability = 4;

// Narrows each entry to a byte; LUT file entries were read from single bytes, so nothing is lost.
std::vector<uint8_t> Bytes(const std::vector<uint16_t>& values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

}  // namespace

void LutTables::LoadStoredTables() {
  for (int i = 0; i < kEntries; ++i) {
    // By default the 12-bit code i maps to i >> 4, so 4095 gives 255 and 16 gives 1; the gamma
    // default is the identity.
    m_byLut[i] = static_cast<uint8_t>(i >> 4);
    m_wGammaLut[i] = static_cast<uint16_t>(i);
  }
  // A table is taken only when it was read whole.
  int entries = 0;
  if (m_Cap.Has(CapField::bmProgramLut)) {
    uint8_t stored[kEntries];
    // Only the first `entries` values are overwritten, so a smaller stored table leaves the
    // defaults in the rest.
    if (LutDataReadout(stored, &entries) == RET_SUCCESS) std::memcpy(m_byLut, stored, static_cast<size_t>(entries));
  }
  if (m_Cap.Has(CapField::bmProgramGammaLut)) {
    uint16_t stored[kEntries];
    if (GammaLutDataReadout(stored, &entries) == RET_SUCCESS) {
      std::memcpy(m_wGammaLut, stored, sizeof stored[0] * static_cast<size_t>(entries));
    }
  }
}

void LutTables::DownloadKeptTablesAgain() {
  // The lock keeps an application download from landing between the two replays. The replays'
  // return codes are dropped.
  platform::CriticalSectionLock download(m_csDownload);
  // A sensor deeper than 12 bits gives 0 entries, which each download refuses with -1, so nothing
  // is sent.
  const int entries = SensorTableEntries(m_Cap);
  if (m_FpgaReg.bLoadLut) LutDataDownload(m_byLut, entries);
  if (m_FpgaReg.bLoadGammaLut) GammaLutDataDownload(m_wGammaLut, entries);
}

int LutTables::LutDataDownload(const uint8_t* data, int entries) {
  if (data == nullptr) return RET_PARAMERROR;
  // The null check comes before the capability test here but after it in the gamma download. On a
  // camera without the capability, null data therefore answers -1 here and -3 there.
  if (!m_Cap.Has(CapField::bmLutDownload)) return RET_NOTSUPPORT;
  if (entries <= 0 || entries != SensorTableEntries(m_Cap)) return RET_PARAMERROR;
  platform::CriticalSectionLock download(m_csDownload);
  // Pieces are copied into a local buffer because the request takes a non-const pointer. A table
  // of 256 entries goes out as four requests with wValue 0, 64, 128 and 192.
  uint8_t piece[kLutPieceBytes];
  for (int offset = 0; offset < entries; offset += kLutPieceBytes) {
    const int length = entries - offset < kLutPieceBytes ? entries - offset : kLutPieceBytes;
    std::memcpy(piece, data + offset, static_cast<size_t>(length));
    const int ret = m_Host.VendorCmd(kOut, kLutPieceRequest, static_cast<uint16_t>(offset), 0,
                                     static_cast<uint16_t>(length), piece);
    if (ret != RET_SUCCESS) return ret;
  }
  // The flag is set only after the last piece succeeded, so a failed download leaves the restore
  // replaying the previous table.
  m_FpgaReg.bLoadLut = 1;
  std::memmove(m_byLut, data, static_cast<size_t>(entries));  // the restore downloads the kept table itself
  return RET_SUCCESS;
}

int LutTables::GammaLutDataDownload(const uint16_t* entries, int count) {
  if (!m_Cap.Has(CapField::bmGammaLutDownload)) return RET_NOTSUPPORT;
  if (entries == nullptr) return RET_PARAMERROR;
  if (count <= 0 || count != SensorTableEntries(m_Cap)) return RET_PARAMERROR;
  platform::CriticalSectionLock download(m_csDownload);
  uint8_t piece[2 * kGammaPieceEntries];
  // Each entry goes out low byte first, 32 entries per request with wValue the entry offset. 4096
  // entries make 128 requests, the last at 4064, while 16 entries make one request of 32 bytes.
  for (int first = 0; first < count; first += kGammaPieceEntries) {
    const int n = count - first < kGammaPieceEntries ? count - first : kGammaPieceEntries;
    for (int i = 0; i < n; ++i) {
      piece[2 * i] = static_cast<uint8_t>(entries[first + i] & 0xFF);
      piece[2 * i + 1] = static_cast<uint8_t>(entries[first + i] >> 8);
    }
    const int ret = m_Host.VendorCmd(kOut, kGammaPieceRequest, static_cast<uint16_t>(first), 0,
                                     static_cast<uint16_t>(2 * n), piece);
    if (ret != RET_SUCCESS) return ret;
  }
  m_FpgaReg.bLoadGammaLut = 1;
  // memmove is used because the restore passes the kept gamma table itself as the entries.
  std::memmove(m_wGammaLut, entries, sizeof entries[0] * static_cast<size_t>(count));
  return RET_SUCCESS;
}

int LutTables::LutFileDownload(const char* path) {
  LutFileTable table;
  // The loader accepts any bit depth here; a table that is not the sensor's size is then refused
  // by the download with -1.
  const int ret = LoadLutFile(path, {LutKind::kLut, RET_ILLEGALOPERATION}, &table);
  if (ret != RET_SUCCESS) return ret;
  const std::vector<uint8_t> bytes = Bytes(table.values);
  return LutDataDownload(bytes.data(), static_cast<int>(bytes.size()));
}

int LutTables::GammaLutFileDownload(const char* path) {
  LutFileTable table;
  const int ret = LoadLutFile(path, {LutKind::kGamma, RET_ILLEGALOPERATION}, &table);
  if (ret != RET_SUCCESS) return ret;
  return GammaLutDataDownload(table.values.data(), static_cast<int>(table.values.size()));
}

int LutTables::LutDataProgram(const uint8_t* data, int entries) {
  // The EEPROM data is written first, and a failure there returns before anything else. After it,
  // the count and the download are both tried, a later failure replacing an earlier code.
  platform::CriticalSectionLock download(m_csDownload);
  const int ret = m_Eeprom.LutDataWrite(data, entries);
  if (ret != RET_SUCCESS) return ret;
  int last = RET_SUCCESS;
  if (int r = m_Eeprom.LutInfoProgram(static_cast<uint16_t>(entries)); r != RET_SUCCESS) last = r;
  if (int r = LutDataDownload(data, entries); r != RET_SUCCESS) last = r;
  return last;
}

int LutTables::GammaLutDataProgram(const uint16_t* entries, int count) {
  platform::CriticalSectionLock download(m_csDownload);
  const int ret = m_Eeprom.GammaLutDataWrite(entries, count);
  if (ret != RET_SUCCESS) return ret;
  int last = RET_SUCCESS;
  if (int r = m_Eeprom.GammaLutInfoProgram(static_cast<uint16_t>(count)); r != RET_SUCCESS) last = r;
  if (int r = GammaLutDataDownload(entries, count); r != RET_SUCCESS) last = r;
  return last;
}

int LutTables::LutFileProgram(const char* path) {
  if (path == nullptr) return RET_PARAMERROR;
  if (!m_Cap.Has(CapField::bmProgramLut)) return RET_NOTSUPPORT;
  LutFileTable table;
  const int depth = static_cast<int>(m_Cap.Get(CapField::bmResolution));
  int ret = LoadLutFile(path, {LutKind::kLut, RET_ILLEGALOPERATION, depth}, &table);
  if (ret != RET_SUCCESS) return ret;
  const std::vector<uint8_t> bytes = Bytes(table.values);
  // The lock spans the program and the second count write, so no other table program or download
  // comes between them.
  platform::CriticalSectionLock download(m_csDownload);
  ret = LutDataProgram(bytes.data(), static_cast<int>(bytes.size()));
  if (ret != RET_SUCCESS) return ret;
  return m_Eeprom.LutInfoProgram(static_cast<uint16_t>(bytes.size()));
}

int LutTables::GammaLutFileProgram(const char* path) {
  if (path == nullptr) return RET_PARAMERROR;
  if (!m_Cap.Has(CapField::bmProgramGammaLut)) return RET_NOTSUPPORT;
  LutFileTable table;
  const int depth = static_cast<int>(m_Cap.Get(CapField::bmResolution));
  int ret = LoadLutFile(path, {LutKind::kGamma, RET_PARAMERROR, depth}, &table);
  if (ret != RET_SUCCESS) return ret;
  const int count = static_cast<int>(table.values.size());
  platform::CriticalSectionLock download(m_csDownload);
  ret = GammaLutDataProgram(table.values.data(), count);
  if (ret != RET_SUCCESS) return ret;
  return m_Eeprom.GammaLutInfoProgram(static_cast<uint16_t>(count));
}

int LutTables::LutSetEnable(bool enable) {
  if (!m_Cap.Has(CapField::bmLutEnable)) return RET_NOTSUPPORT;
  // Only the LUT enable bit changes; the host reads and writes the shadowed register around it.
  return m_Host.Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kLutEnableBit, enable ? fpga::kLutEnableBit : 0);
}

int LutTables::LutGetEnable(bool* enable) const {
  const bool supported = m_Cap.Has(CapField::bmLutEnable);
  // Read from the shadow, with no request to the camera; without the capability it reports false
  // whatever the bit holds.
  if (enable != nullptr) *enable = supported && (m_FpgaReg.WorkingMode & fpga::kLutEnableBit) != 0;
  return supported ? RET_SUCCESS : RET_NOTSUPPORT;
}

int LutTables::GammaLutSetEnable(bool enable) {
  if (!m_Cap.Has(CapField::bmGammaLutEnable)) return RET_NOTSUPPORT;
  return m_Host.Fpga_UpdateRelateRegBits(fpga::kWorkingModeEx, kGammaLutEnableBit, enable ? kGammaLutEnableBit : 0);
}

int LutTables::GammaLutGetEnable(bool* enable) const {
  if (enable != nullptr) *enable = (m_FpgaReg.WorkingModeEx & kGammaLutEnableBit) != 0;
  return RET_SUCCESS;
}

int LutTables::SensitivitySetMode(int mode) {
  if (!m_Cap.Has(CapField::bmSensitivityMode)) return RET_NOTSUPPORT;
  // The mode is cut to its low three bits before the shift: mode 9 becomes 1, written as 0x20 into
  // bits 5-7.
  return m_Host.Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kSensitivityBits,
                                         static_cast<uint16_t>((mode & 7) << kSensitivityShift));
}

int LutTables::SensitivityGetMode(int* mode) const {
  const bool supported = m_Cap.Has(CapField::bmSensitivityMode);
  if (mode != nullptr) {
    *mode = supported ? (m_FpgaReg.WorkingMode & fpga::kSensitivityBits) >> kSensitivityShift
                      : kSensitivityWithoutCapability;
  }
  return supported ? RET_SUCCESS : RET_NOTSUPPORT;
}

}  // namespace zvc
