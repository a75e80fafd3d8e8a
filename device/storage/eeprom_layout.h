// Where a camera keeps what must survive a power cycle: one map per EEPROM
// chip type, as data. Cameras in the field carry data in this layout, so
// the addresses never move.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc::eeprom {

// The chip types the hardware capability field bmE2PRomType names.
constexpr int kType8K = 0;    // 13-bit addresses, byte requests only
constexpr int kType256K = 1;  // 18-bit addresses, long byte requests and blocks
constexpr int kType16K = 2;   // 14-bit addresses, short byte requests and blocks
constexpr int kTypeCount = 3;

// Block requests carry at most 64 bytes and stay inside a 256-byte page.
constexpr uint32_t kBlockPiece = 64;
constexpr uint32_t kPage = 256;

constexpr uint32_t kParamBlockSize = 202;
constexpr int kLutMaxEntries = 4096;
constexpr int kCalibrationMaxValues = 14;
constexpr uint32_t kCalibrationValueSize = 4;
constexpr uint32_t kSerialDescSize = 16;  // 8 UTF-16 code units
constexpr uint32_t kCameraName3DSize = 64;

// Entries of a table for a bit depth: 2 to the power of the depth, or 0 when
// that is more than a table holds.
constexpr int TableEntriesForDepth(uint32_t bits) {
  return bits < 31 && (uint32_t{1} << bits) <= static_cast<uint32_t>(kLutMaxEntries) ? 1 << bits : 0;
}

// The stored items. Two-byte words are little-endian.
enum class Item : uint8_t {
  kSerialNumber,       // u8
  kWorkingMode,        // u16
  kColorMode,          // u16
  kWorkingModeEx,      // u16
  kSerialDesc,         // 8 UTF-16 digits
  kCameraName3D,       // 64 bytes, read only
  kUserArea,           // free for the application
  kParams3D,           // up to 512 bytes, read only
  kLutSize,            // u16 entry count of the stored LUT
  kGammaLutSize,       // u16 entry count of the stored gamma LUT
  kLutData,            // one byte per entry
  kGammaLutData,       // one u16 per entry
  kWhiteBalance,       // R, G, B gains as u16, gain x 4096
  kColorMatrix,        // 9 x s16, coefficient x 4096, row by row
  kCalibrationHeader,  // CalibrationHeader below
  kCalibrationValues,  // up to 14 values of 4 bytes
  kParamBlock,         // the 202-byte parameter record
  kCount
};

// An item's bytes on one chip type; size 0: the chip does not keep it.
struct Region {
  Item item;
  uint32_t first;
  uint32_t size;
  constexpr bool Present() const { return size != 0; }
  constexpr uint32_t End() const { return first + size; }
};

constexpr size_t kItems = static_cast<size_t>(Item::kCount);

// clang-format off
// Type 0: 8 KiB (0x0000-0x1FFF).
constexpr Region kMap8K[kItems] = {
    {Item::kSerialNumber,       0x1FFF,  1},
    {Item::kWorkingMode,        0x1FF0,  2},
    {Item::kColorMode,          0x1FF2,  2},
    {Item::kWorkingModeEx,      0,       0},
    {Item::kSerialDesc,         0,       0},
    {Item::kCameraName3D,       0,       0},
    {Item::kUserArea,           0,       0},
    {Item::kParams3D,           0,       0},
    {Item::kLutSize,            0,       0},
    {Item::kGammaLutSize,       0,       0},
    {Item::kLutData,            0,       0},
    {Item::kGammaLutData,       0,       0},
    {Item::kWhiteBalance,       0,       0},
    {Item::kColorMatrix,        0,       0},
    {Item::kCalibrationHeader,  0,       0},
    {Item::kCalibrationValues,  0,       0},
    {Item::kParamBlock,         0x1D00,  kParamBlockSize},
};

// Type 1: 256 KiB (0x00000-0x3FFFF).
constexpr Region kMap256K[kItems] = {
    {Item::kSerialNumber,       0x3FFFF, 1},
    {Item::kWorkingMode,        0x3FFF0, 2},
    {Item::kColorMode,          0x3FFF2, 2},
    {Item::kWorkingModeEx,      0x3FFF4, 2},
    {Item::kSerialDesc,         0x3FFE0, kSerialDescSize},
    {Item::kCameraName3D,       0x3FF9F, kCameraName3DSize},    // 3FF9F-3FFDE
    {Item::kUserArea,           0x3FBE0, 0x3FFDF - 0x3FBE0},    // 3FBE0-3FFDE, holds the 3D name
    {Item::kParams3D,           0x3F900, 512},
    {Item::kLutSize,            0x2FFF0, 2},
    {Item::kGammaLutSize,       0x2FFF2, 2},
    {Item::kLutData,            0x30000, kLutMaxEntries},
    {Item::kGammaLutData,       0x31000, 2 * kLutMaxEntries},
    {Item::kWhiteBalance,       0x3F000, 6},
    {Item::kColorMatrix,        0x3F006, 18},
    {Item::kCalibrationHeader,  0x3F020, 16},
    {Item::kCalibrationValues,  0x3F040, kCalibrationMaxValues * kCalibrationValueSize},
    {Item::kParamBlock,         0x3F080, kParamBlockSize},
};

// Type 2: 16 KiB (0x0000-0x3FFF).
constexpr Region kMap16K[kItems] = {
    {Item::kSerialNumber,       0x3FFF,  1},
    {Item::kWorkingMode,        0x3FF0,  2},
    {Item::kColorMode,          0x3FF2,  2},
    {Item::kWorkingModeEx,      0,       0},
    {Item::kSerialDesc,         0,       0},
    {Item::kCameraName3D,       0,       0},
    {Item::kUserArea,           0,       0},
    {Item::kParams3D,           0,       0},
    {Item::kLutSize,            0x28F0,  2},
    {Item::kGammaLutSize,       0,       0},
    {Item::kLutData,            0x2900,  kLutMaxEntries},
    {Item::kGammaLutData,       0,       0},
    {Item::kWhiteBalance,       0x3A00,  6},
    {Item::kColorMatrix,        0x3A06,  18},
    {Item::kCalibrationHeader,  0x3A20,  16},
    {Item::kCalibrationValues,  0x3A40,  kCalibrationMaxValues * kCalibrationValueSize},
    {Item::kParamBlock,         0x3A80,  kParamBlockSize},
};
// clang-format on

// The parameter block of the chip types without a map (3 to 7), reached
// with the short byte requests.
constexpr Region kParamBlockByByte = {Item::kParamBlock, 0x1D00, kParamBlockSize};

// Each map lists every item once, in item order, and stays inside its chip.
constexpr bool WellFormed(const Region (&map)[kItems], uint32_t chipSize) {
  for (size_t i = 0; i < kItems; ++i) {
    if (static_cast<size_t>(map[i].item) != i) return false;
    if (map[i].Present() && map[i].End() > chipSize) return false;
  }
  return true;
}
static_assert(WellFormed(kMap8K, 0x2000) && WellFormed(kMap256K, 0x40000) && WellFormed(kMap16K, 0x4000),
              "EEPROM maps are in item order and inside their chip");

// Bytes of a chip type; 0 for the types without an address space.
constexpr uint32_t ChipSize(int type) {
  return type == kType8K ? 0x2000 : type == kType256K ? 0x40000 : type == kType16K ? 0x4000 : 0;
}

// The item's place on a chip type; absent (size 0) for types 3 to 7.
constexpr Region RegionOf(int type, Item item) {
  const size_t i = static_cast<size_t>(item);
  switch (type) {
    case kType8K: return kMap8K[i];
    case kType256K: return kMap256K[i];
    case kType16K: return kMap16K[i];
    default: return Region{item, 0, 0};
  }
}

// Chip types with the block requests (0xD4/0xD5).
constexpr bool HasBlockAccess(int type) { return type == kType256K || type == kType16K; }

// The calibration record's head: "CM", version 1.0, the capture size it was
// measured at and the number of 4-byte values after it.
#pragma pack(push, 1)
struct CalibrationHeader {
  uint16_t magic;
  uint16_t version;
  uint32_t width;
  uint32_t height;
  uint32_t count;
};
#pragma pack(pop)
static_assert(sizeof(CalibrationHeader) == 16, "CalibrationHeader is 16 bytes");
constexpr uint16_t kCalibrationMagic = 0x4D43;  // "CM"
constexpr uint16_t kCalibrationVersion = 0x0100;

}  // namespace zvc::eeprom
