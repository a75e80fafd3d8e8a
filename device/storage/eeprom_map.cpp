// The small stored items: serial number, working modes, colour mode, serial
// descriptor, LUT entry counts, white-balance gains and colour matrix.
#include "ZVCApi.h"
#include "device/storage/eeprom_map.h"
#include "device/storage/eeprom_access.h"
#include "device/storage/eeprom_layout.h"
#include "pipeline/auto/colour_fixed_point.h"

namespace zvc {

using eeprom::Item;
using eeprom::Region;

namespace {

// These are the word counts of the gain and matrix items: 3 and 9 words fill the 6-byte and
// 18-byte regions in the maps.
constexpr int kGainCount = 3;
constexpr int kMatrixCount = 9;

}  // namespace

// The type is read from the capability on every call; types 3 to 7 find no item in RegionOf, so
// the calls in this file answer RET_NOTSUPPORT for them.
int EepromMap::EepromType() const { return static_cast<int>(m_Cap.Get(CapField::bmE2PRomType)); }

int EepromMap::SetSerials(uint8_t serial) {
  const Region where = eeprom::RegionOf(EepromType(), Item::kSerialNumber);
  if (!where.Present()) return RET_NOTSUPPORT;
  platform::CriticalSectionLock write(m_csWrite);
  // On the 256 KiB chip this is a long byte request at 0x3FFFF; the other chips use a short one at
  // their own last address.
  return eeprom::WriteByte(m_Requests, EepromType(), where.first, serial);
}

int EepromMap::GetSerials(uint8_t* serial) {
  if (serial == nullptr) return RET_PARAMERROR;
  const Region where = eeprom::RegionOf(EepromType(), Item::kSerialNumber);
  if (!where.Present()) return RET_NOTSUPPORT;
  return eeprom::ReadByte(m_Requests, EepromType(), where.first, serial);
}

// A stored word item behind its firmware capability (and, for colour items,
// a colour sensor).
struct EepromMap::WordItem {
  Item item;
  CapField needs;
  // When set, bmMono refuses the item even if needs is present; only the colour mode item sets it.
  bool colourOnly;
};

namespace {

constexpr EepromMap::WordItem kWorkingModeItem{Item::kWorkingMode, CapField::bmProgramWorkingMode, false};
constexpr EepromMap::WordItem kWorkingModeExItem{Item::kWorkingModeEx, CapField::bmProgramWorkingModeEx, false};
constexpr EepromMap::WordItem kColorModeItem{Item::kColorMode, CapField::bmProgramColorMode, true};

bool Permits(const DeviceCapability& cap, const EepromMap::WordItem& w) {
  // The working mode on a mono camera passes; the colour mode on one fails with RET_NOTSUPPORT.
  return cap.Has(w.needs) && !(w.colourOnly && cap.Has(CapField::bmMono));
}

}  // namespace

int EepromMap::ProgramWordItem(const WordItem& w, uint16_t value) {
  const Region where = eeprom::RegionOf(EepromType(), w.item);
  // Capability and region are checked before any lock is taken. WriteWord then sends one two-byte
  // block on the 256 KiB and 16 KiB chips, and two byte writes on the 8 KiB one.
  if (!Permits(m_Cap, w) || !where.Present()) return RET_NOTSUPPORT;
  platform::CriticalSectionLock write(m_csWrite);
  return eeprom::WriteWord(m_Requests, EepromType(), where.first, value);
}

int EepromMap::ReadoutWordItem(const WordItem& w, uint16_t* value) {
  // Unlike the program side, a null value pointer is refused before the capability test.
  if (value == nullptr) return RET_PARAMERROR;
  const Region where = eeprom::RegionOf(EepromType(), w.item);
  if (!Permits(m_Cap, w) || !where.Present()) return RET_NOTSUPPORT;
  return eeprom::ReadWord(m_Requests, EepromType(), where.first, value);
}

namespace {}  // namespace

int EepromMap::WorkingModeProgram(uint16_t mode) { return ProgramWordItem(kWorkingModeItem, mode); }
int EepromMap::WorkingModeReadout(uint16_t* mode) { return ReadoutWordItem(kWorkingModeItem, mode); }
// Only the 256 KiB map holds the extended working mode.
int EepromMap::WorkingModeExProgram(uint16_t mode) { return ProgramWordItem(kWorkingModeExItem, mode); }
int EepromMap::WorkingModeExReadout(uint16_t* mode) { return ReadoutWordItem(kWorkingModeExItem, mode); }
int EepromMap::ColorModeProgram(uint16_t mode) { return ProgramWordItem(kColorModeItem, mode); }
int EepromMap::ColorModeReadout(uint16_t* mode) { return ReadoutWordItem(kColorModeItem, mode); }

int EepromMap::SerialsDescProgram(const uint8_t desc[16]) {
  // The capability is tested before the pointer, so an unsupported camera answers RET_NOTSUPPORT
  // even for a null desc.
  if (!m_Cap.Has(CapField::bmProgramSerialsDesc)) return RET_NOTSUPPORT;
  if (desc == nullptr) return RET_PARAMERROR;
  for (uint32_t i = 0; i < eeprom::kSerialDescSize; i += 2) {
    const uint8_t low = desc[i], high = desc[i + 1];
    // Each of the 8 two-byte units must be an ASCII digit or 0, with a zero high byte: {'1',0}
    // passes, while {'1',1} and {'A',0} fail.
    if (high != 0 || (low != 0 && (low < '0' || low > '9'))) return RET_PARAMERROR;
  }
  const Region where = eeprom::RegionOf(EepromType(), Item::kSerialDesc);
  if (!where.Present()) return RET_NOTSUPPORT;
  platform::CriticalSectionLock write(m_csWrite);
  // All 16 bytes go in one block request.
  return m_Requests.VendorCmd_WrEEPROMExEx(where.first, desc, static_cast<int>(where.size));
}

int EepromMap::SerialsDescReadout(uint8_t desc[16]) {
  if (desc == nullptr) return RET_PARAMERROR;
  const Region where = eeprom::RegionOf(EepromType(), Item::kSerialDesc);
  if (!m_Cap.Has(CapField::bmProgramSerialsDesc) || !where.Present()) return RET_NOTSUPPORT;
  // The stored bytes are returned without the digit test the program side applies.
  return m_Requests.VendorCmd_RdEEPROMExEx(where.first, static_cast<int>(where.size), desc);
}

namespace {}  // namespace

// The entry counts are written and read byte by byte.
int EepromMap::ProgramCount(Item item, CapField needs, uint16_t entries) {
  const Region where = eeprom::RegionOf(EepromType(), item);
  // Only the 256 KiB and 16 KiB maps keep a LUT count, and only the 256 KiB one keeps a gamma-LUT
  // count.
  if (!m_Cap.Has(needs) || !where.Present()) return RET_NOTSUPPORT;
  platform::CriticalSectionLock write(m_csWrite);
  return eeprom::WriteWordByBytes(m_Requests, EepromType(), where.first, entries);
}

int EepromMap::ReadoutCount(Item item, CapField needs, uint16_t* entries) {
  if (entries == nullptr) return RET_PARAMERROR;
  *entries = 0;
  const Region where = eeprom::RegionOf(EepromType(), item);
  if (!m_Cap.Has(needs) || !where.Present()) return RET_NOTSUPPORT;
  uint16_t value = 0;
  const int ret = eeprom::ReadWordByBytes(m_Requests, EepromType(), where.first, &value);
  if (ret == RET_SUCCESS) *entries = value;
  return ret;
}

int EepromMap::LutInfoProgram(uint16_t entries) {
  return ProgramCount(Item::kLutSize, CapField::bmProgramLut, entries);
}
int EepromMap::LutInfoReadout(uint16_t* entries) {
  return ReadoutCount(Item::kLutSize, CapField::bmProgramLut, entries);
}
int EepromMap::GammaLutInfoProgram(uint16_t entries) {
  return ProgramCount(Item::kGammaLutSize, CapField::bmProgramGammaLut, entries);
}
int EepromMap::GammaLutInfoReadout(uint16_t* entries) {
  return ReadoutCount(Item::kGammaLutSize, CapField::bmProgramGammaLut, entries);
}

namespace {

// White-balance gains and colour matrix: colour cameras with the capability,
// on the chips that keep them; each value is two byte writes, low first.
}  // namespace

int EepromMap::ColourTableRegion(Item item, Region* where) const {
  *where = eeprom::RegionOf(EepromType(), item);
  if (m_Cap.Has(CapField::bmMono) || !m_Cap.Has(CapField::bmProgramColorMatrix) || !where->Present()) {
    return RET_NOTSUPPORT;
  }
  return RET_SUCCESS;
}

int EepromMap::ProgramWords(uint32_t address, const uint16_t* words, int count) {
  // The lock spans every word, so no other locked write lands between them. Word i goes to address
  // + 2i: the matrix on the 16 KiB chip fills 0x3A06-0x3A17.
  platform::CriticalSectionLock write(m_csWrite);
  for (int i = 0; i < count; ++i) {
    const int ret =
        eeprom::WriteWordByBytes(m_Requests, EepromType(), address + 2 * static_cast<uint32_t>(i), words[i]);
    // A failure stops here, leaving the earlier words written.
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int EepromMap::ReadoutWords(uint32_t address, uint16_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    const int ret =
        eeprom::ReadWordByBytes(m_Requests, EepromType(), address + 2 * static_cast<uint32_t>(i), &words[i]);
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int EepromMap::HWBMatrixProgram(const float gains[3]) {
  Region where{};
  // The region test comes before the pointer test.
  if (ColourTableRegion(Item::kWhiteBalance, &where) != RET_SUCCESS) return RET_NOTSUPPORT;
  if (gains == nullptr) return RET_PARAMERROR;
  uint16_t words[kGainCount];
  for (int i = 0; i < kGainCount; ++i) {
    // All gains are converted before the first write, so one value that GainToWord rejects leaves
    // the stored gains unchanged.
    if (!colour_fixed_point::GainToWord(gains[i], &words[i])) return RET_PARAMERROR;
  }
  return ProgramWords(where.first, words, kGainCount);
}

int EepromMap::HWBMatrixReadout(float gains[3]) {
  if (gains == nullptr) return RET_PARAMERROR;
  Region where{};
  if (ColourTableRegion(Item::kWhiteBalance, &where) != RET_SUCCESS) return RET_NOTSUPPORT;
  uint16_t words[kGainCount] = {};
  // The three words come from where.first, where.first+2 and where.first+4, each read low byte
  // first.
  const int ret = ReadoutWords(where.first, words, kGainCount);
  if (ret != RET_SUCCESS) return ret;
  // Gains are unsigned: 8.0 and above stay positive.
  for (int i = 0; i < kGainCount; ++i) gains[i] = colour_fixed_point::GainFromWord(words[i]);
  return RET_SUCCESS;
}

int EepromMap::HCCMMatrixProgram(const float matrix[9]) {
  Region where{};
  if (ColourTableRegion(Item::kColorMatrix, &where) != RET_SUCCESS) return RET_NOTSUPPORT;
  if (matrix == nullptr) return RET_PARAMERROR;
  uint16_t words[kMatrixCount];
  for (int i = 0; i < kMatrixCount; ++i) {
    // As with the gains, a rejected coefficient stops the call before anything is written.
    if (!colour_fixed_point::CoefficientToWord(matrix[i], &words[i])) return RET_PARAMERROR;
  }
  return ProgramWords(where.first, words, kMatrixCount);
}

int EepromMap::HCCMMatrixReadout(float matrix[9]) {
  if (matrix == nullptr) return RET_PARAMERROR;
  Region where{};
  if (ColourTableRegion(Item::kColorMatrix, &where) != RET_SUCCESS) return RET_NOTSUPPORT;
  uint16_t words[kMatrixCount] = {};
  const int ret = ReadoutWords(where.first, words, kMatrixCount);
  if (ret != RET_SUCCESS) return ret;
  // The order is row by row, as stored; CoefficientFromWord turns each s16 word back into a float.
  for (int i = 0; i < kMatrixCount; ++i) matrix[i] = colour_fixed_point::CoefficientFromWord(words[i]);
  return RET_SUCCESS;
}

}  // namespace zvc
