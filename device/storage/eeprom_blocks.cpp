// The stored blocks: LUT and gamma-LUT data, the calibration record, the
// parameter block, large blocks at any address and the user area.
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "device/storage/eeprom_map.h"
#include "device/storage/eeprom_access.h"
#include "device/storage/eeprom_layout.h"

namespace zvc {

using eeprom::Item;
using eeprom::Region;

// Entries come from the sensor's bit depth: 8 bits give 256, 12 give 4096, and 13 or more give 0,
// which every LUT write and readout below then refuses.
int SensorTableEntries(const DeviceCapability& cap) {
  return eeprom::TableEntriesForDepth(cap.Get(CapField::bmResolution));
}

namespace {

// address..address+length inside the region (length > 0).
bool Inside(const Region& region, uint32_t address, int length) {
  // Compares length with End() - address instead of forming address + length, so the sum cannot
  // wrap, and address < End() keeps the subtraction from going below zero. The user area on the
  // 256 KiB chip ends at 0x3FFDF, so address 0x3FFDE takes length 1 but not 2.
  return length > 0 && address >= region.first && address < region.End() &&
         static_cast<uint32_t>(length) <= region.End() - address;
}

void PutLittleEndian(uint8_t* bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLittleEndian(const uint8_t* bytes, int size) {
  uint32_t value = 0;
  // Walks from the highest byte down, so {0x34, 0x12} with size 2 gives 0x1234.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

int EepromMap::LutDataWrite(const uint8_t* data, int entries) {
  if (data == nullptr) return RET_PARAMERROR;
  if (!m_Cap.Has(CapField::bmProgramLut)) return RET_NOTSUPPORT;
  // One byte per entry, so the count must equal the table size the sensor depth gives; the
  // 4096-byte region holds the largest one.
  if (entries <= 0 || entries != SensorTableEntries(m_Cap)) return RET_PARAMERROR;
  const Region where = eeprom::RegionOf(EepromType(), Item::kLutData);
  if (!where.Present() || !eeprom::HasBlockAccess(EepromType())) return RET_NOTSUPPORT;
  platform::CriticalSectionLock write(m_csWrite);
  // Only the bytes are written here; LutDataReadout refuses them until LutInfoProgram has stored
  // the same count.
  return eeprom::WritePieces(m_Requests, where.first, data, static_cast<uint32_t>(entries));
}

int EepromMap::GammaLutDataWrite(const uint16_t* data, int entries) {
  if (data == nullptr) return RET_PARAMERROR;
  if (!m_Cap.Has(CapField::bmProgramGammaLut)) return RET_NOTSUPPORT;
  if (entries <= 0 || entries != SensorTableEntries(m_Cap)) return RET_PARAMERROR;
  const Region where = eeprom::RegionOf(EepromType(), Item::kGammaLutData);
  // Only the 256 KiB map keeps gamma data, and that chip has block requests, so no separate block
  // check is made.
  if (!where.Present()) return RET_NOTSUPPORT;
  // Two bytes per entry, low byte first: 4096 entries become 8192 bytes, sent as 128 pieces of 64.
  std::vector<uint8_t> bytes(2 * static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) PutLittleEndian(&bytes[2 * static_cast<size_t>(i)], data[i], 2);
  platform::CriticalSectionLock write(m_csWrite);
  return eeprom::WritePieces(m_Requests, where.first, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int EepromMap::LutDataReadout(uint8_t* data, int* entries) {
  uint16_t stored = 0;
  int ret = LutInfoReadout(&stored);
  if (ret != RET_SUCCESS) return ret;
  // The count comes from the camera: it must fit the sensor and the tables.
  if (stored == 0 || stored != SensorTableEntries(m_Cap)) return RET_FAIL;
  // The count is reported even when the region check below fails; a null data pointer makes this a
  // count query only.
  if (entries != nullptr) *entries = stored;
  if (data == nullptr) return RET_SUCCESS;
  const Region where = eeprom::RegionOf(EepromType(), Item::kLutData);
  if (!where.Present() || !eeprom::HasBlockAccess(EepromType())) return RET_NOTSUPPORT;
  return eeprom::ReadPieces(m_Requests, where.first, data, stored);
}

int EepromMap::GammaLutDataReadout(uint16_t* data, int* entries) {
  uint16_t stored = 0;
  int ret = GammaLutInfoReadout(&stored);
  if (ret != RET_SUCCESS) return ret;
  if (stored == 0 || stored != SensorTableEntries(m_Cap)) return RET_FAIL;
  if (entries != nullptr) *entries = stored;
  if (data == nullptr) return RET_SUCCESS;
  const Region where = eeprom::RegionOf(EepromType(), Item::kGammaLutData);
  if (!where.Present()) return RET_NOTSUPPORT;
  std::vector<uint8_t> bytes(2 * static_cast<size_t>(stored));
  ret = eeprom::ReadPieces(m_Requests, where.first, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (ret != RET_SUCCESS) return ret;
  // data must hold stored entries; entry i comes from bytes 2i and 2i+1.
  for (size_t i = 0; i < stored; ++i) data[i] = static_cast<uint16_t>(GetLittleEndian(&bytes[2 * i], 2));
  return RET_SUCCESS;
}

int EepromMap::CalibrationProgram(const uint8_t values[56], int32_t captureWidth, int32_t captureHeight) {
  if (values == nullptr) return RET_PARAMERROR;
  const Region header = eeprom::RegionOf(EepromType(), Item::kCalibrationHeader);
  const Region body = eeprom::RegionOf(EepromType(), Item::kCalibrationValues);
  if (!header.Present() || !body.Present()) return RET_NOTSUPPORT;
  uint8_t head[sizeof(eeprom::CalibrationHeader)];
  PutLittleEndian(head + 0, eeprom::kCalibrationMagic, 2);
  PutLittleEndian(head + 2, eeprom::kCalibrationVersion, 2);
  PutLittleEndian(head + 4, static_cast<uint32_t>(captureWidth), 4);
  PutLittleEndian(head + 8, static_cast<uint32_t>(captureHeight), 4);
  // The stored count is always the maximum, 14, and the body write below sends all 56 bytes of the
  // region in one block request, so values must hold 56 bytes.
  PutLittleEndian(head + 12, eeprom::kCalibrationMaxValues, 4);
  platform::CriticalSectionLock write(m_csWrite);
  // The header goes before the body; a failed body write leaves the new header stored.
  int ret = m_Requests.VendorCmd_WrEEPROMExEx(header.first, head, sizeof head);
  if (ret != RET_SUCCESS) return ret;
  return m_Requests.VendorCmd_WrEEPROMExEx(body.first, values, static_cast<int>(body.size));
}

int EepromMap::CalibrationReadout(uint8_t* header, uint8_t* values) {
  if (values == nullptr) return RET_PARAMERROR;
  uint8_t head[sizeof(eeprom::CalibrationHeader)] = {};
  // header is cleared first, so a caller sees zeros when the region check or the header read
  // fails. The raw header is copied out before the magic and version test, so the caller also gets
  // it on RET_VERSIONERROR.
  if (header != nullptr) std::memset(header, 0, sizeof head);
  const Region where = eeprom::RegionOf(EepromType(), Item::kCalibrationHeader);
  const Region body = eeprom::RegionOf(EepromType(), Item::kCalibrationValues);
  if (!where.Present() || !body.Present()) return RET_NOTSUPPORT;
  int ret = m_Requests.VendorCmd_RdEEPROMExEx(where.first, sizeof head, head);
  if (ret != RET_SUCCESS) return ret;
  if (header != nullptr) std::memcpy(header, head, sizeof head);
  if (GetLittleEndian(head, 2) != eeprom::kCalibrationMagic ||
      GetLittleEndian(head + 2, 2) != eeprom::kCalibrationVersion) {
    return RET_VERSIONERROR;
  }
  const uint32_t count = GetLittleEndian(head + 12, 4);
  // The stored count decides how much is read: count 3 reads 12 bytes, and anything above 14 is
  // refused before any read, so values must hold up to 56 bytes.
  if (count > static_cast<uint32_t>(eeprom::kCalibrationMaxValues)) return RET_ILLEGALOPERATION;
  return m_Requests.VendorCmd_RdEEPROMExEx(body.first, static_cast<int>(count * eeprom::kCalibrationValueSize), values);
}

int EepromMap::ProgramLargeData(uint32_t address, const uint8_t block[202]) {
  if (block == nullptr) return RET_PARAMERROR;
  const int type = EepromType();
  if (!eeprom::HasBlockAccess(type)) return RET_NOTSUPPORT;
  const Region chip{Item::kCount, 0, eeprom::ChipSize(type)};
  // The 202 bytes must end inside the chip: on the 256 KiB chip, 0x3FF36 is the highest start
  // address accepted.
  if (!Inside(chip, address, eeprom::kParamBlockSize)) return RET_PARAMERROR;
  platform::CriticalSectionLock write(m_csWrite);
  return eeprom::WritePieces(m_Requests, address, block, eeprom::kParamBlockSize);
}

int EepromMap::ReadLargeData(uint32_t address, int length, uint8_t* buffer) {
  if (buffer == nullptr) return RET_PARAMERROR;
  const int type = EepromType();
  if (!eeprom::HasBlockAccess(type)) return RET_NOTSUPPORT;
  const Region chip{Item::kCount, 0, eeprom::ChipSize(type)};
  // A zero length succeeds before the bounds test; a negative one fails it.
  if (length == 0) return RET_SUCCESS;
  if (!Inside(chip, address, length)) return RET_PARAMERROR;
  return eeprom::ReadPieces(m_Requests, address, buffer, static_cast<uint32_t>(length));
}

int EepromMap::ProgramParam(const uint8_t block[202]) {
  if (block == nullptr) return RET_PARAMERROR;
  const int type = EepromType();
  int ret = RET_SUCCESS;
  platform::CriticalSectionLock write(m_csWrite);
  // ProgramLargeData takes m_csWrite again while this function already holds it, so this path
  // needs the lock to let the thread holding it enter again.
  if (eeprom::HasBlockAccess(type)) {
    ret = ProgramLargeData(eeprom::RegionOf(type, Item::kParamBlock).first, block);
  } else {
    // Every other chip keeps the block byte by byte at the short addresses.
    for (uint32_t i = 0; i < eeprom::kParamBlockSize && ret == RET_SUCCESS; ++i) {
      // The first failing byte stops the loop; the bytes before it stay written.
      ret = m_Requests.VendorCmd_WrEEPROM(static_cast<uint16_t>(eeprom::kParamBlockByByte.first + i), block[i]);
    }
  }
  // Any failure from either path is logged before its code is returned.
  if (ret != RET_SUCCESS) m_Log.Print(9, "==== CDevice::ProgramParam ERROR:  ProgramLargeData error code=%d ====", ret);
  return ret;
}

int EepromMap::ReadParam(uint8_t block[202]) {
  if (block == nullptr) return RET_PARAMERROR;
  const int type = EepromType();
  if (eeprom::HasBlockAccess(type)) {
    return ReadLargeData(eeprom::RegionOf(type, Item::kParamBlock).first, eeprom::kParamBlockSize, block);
  }
  // The 8 KiB chip and the types without a map read the block byte by byte. On the 8 KiB map this
  // is the same 0x1D00 address as its kParamBlock entry.
  for (uint32_t i = 0; i < eeprom::kParamBlockSize; ++i) {
    const int ret =
        m_Requests.VendorCmd_RdEEPROM(static_cast<uint16_t>(eeprom::kParamBlockByByte.first + i), &block[i]);
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int EepromMap::UserAreaProgram(uint32_t address, const uint8_t* data, int length) {
  if (data == nullptr) return RET_PARAMERROR;
  const Region area = eeprom::RegionOf(EepromType(), Item::kUserArea);
  if (!area.Present()) return RET_NOTSUPPORT;
  // address is absolute, not an offset into the area: on the 256 KiB chip it must lie in
  // 0x3FBE0-0x3FFDE.
  if (!Inside(area, address, length)) return RET_PARAMERROR;
  platform::CriticalSectionLock write(m_csWrite);
  // The whole length goes in one block request, not cut into pieces. The area contains the
  // kCameraName3D bytes, so a write there can change them.
  return m_Requests.VendorCmd_WrEEPROMExEx(address, data, length);
}

int EepromMap::UserAreaReadout(uint32_t address, int length, uint8_t* data) {
  if (data == nullptr) return RET_PARAMERROR;
  const Region area = eeprom::RegionOf(EepromType(), Item::kUserArea);
  if (!area.Present()) return RET_NOTSUPPORT;
  if (!Inside(area, address, length)) return RET_PARAMERROR;
  return m_Requests.VendorCmd_RdEEPROMExEx(address, length, data);
}

}  // namespace zvc
