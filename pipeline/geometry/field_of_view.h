// A field of view: a window on the sensor with its skip/bin address modes and
// multi-frame count, and the sizes derived from it. The same 42 bytes open
// the flat-field file.
#pragma once

#include <cstdint>

namespace zvc {

#pragma pack(push, 1)
struct FieldOfView {
  int32_t nColStart = 0;
  int32_t nRowStart = 0;
  int32_t nColSize = 0;
  int32_t nRowSize = 0;
  int32_t AmCol = 0;  // column address mode 0..5
  int32_t AmRow = 0;  // row address mode 0..5
  int32_t nWidth = 0;
  int32_t nHeight = 0;  // all frames of a multi-frame read
  uint32_t ulTotalPixels = 0;
  uint32_t ulTotalBytes = 0;  // bytes of one read
  uint16_t usMultiFrameNum = 1;
};
#pragma pack(pop)
static_assert(sizeof(FieldOfView) == 42, "FieldOfView is 42 bytes");

constexpr int kCaptureFov = 0;
constexpr int kPreviewFov = 1;

// The address modes of a window: each divides the delivered width (column
// mode) or height (row mode) by its divisor.
constexpr int kAddressModeCount = 6;  // 0 full, 1 skip 2, 2 skip 3, 3 skip 4, 4 skip 8, 5 (divides by 6)

constexpr bool AddressModeInRange(int mode) { return mode >= 0 && mode < kAddressModeCount; }

// The divisor of an address mode; 0 for a mode outside 0..5.
constexpr int AddressModeDivisor(int mode) {
  constexpr int kDivisors[kAddressModeCount] = {1, 2, 3, 4, 8, 6};
  return AddressModeInRange(mode) ? kDivisors[mode] : 0;
}

}  // namespace zvc
