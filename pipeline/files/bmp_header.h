// The BMP file header, the info header and the grey palette, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap_info.h"

namespace zvc {

#pragma pack(push, 1)
struct BmpFileHeader {
  uint16_t bfType;  // "BM"
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};
#pragma pack(pop)

using BmpInfoHeader = platform::BitmapInfoHeader;

static_assert(sizeof(BmpFileHeader) == 14, "BMP file header is 14 bytes on disk");
// The records are copied to disk as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BMP fields are little-endian");

constexpr size_t kBmpPaletteBytes = 256 * 4;
constexpr size_t kBmpMaxHeaderBytes = sizeof(BmpFileHeader) + sizeof(BmpInfoHeader) + kBmpPaletteBytes;

// Header bytes before the pixels: 1078 for 8 bits (with the palette), else 54.
size_t BmpHeaderBytes(int bitCount);

// Bytes of one row padded to four bytes; false when it does not fit.
bool BmpPaddedStride(int width, int bitCount, size_t* stride);

// Fills `out` (BmpHeaderBytes(bitCount) bytes) with the file header, the info
// header and, for 8 bits, a grey palette whose entry i is i, i, i, i.
// `imageBytes` is the recorded image size; the file size is the header plus
// that. False, with `out` untouched, when the file size does not fit its
// 32-bit field. Dimensions and bit count must already be valid.
bool BuildBmpHeader(int width, int height, int bitCount, uint64_t imageBytes, uint8_t* out);

// Header bytes a caller needs for its own file. RET_SUCCESS, or
// RET_PARAMERROR for an unsupported bit count or a null `size`.
int GetBmpFileHeaderSize(int bitCount, int* size);

// The header of a file holding unpadded rows (image size width x bytes per
// pixel x height). RET_SUCCESS, or RET_PARAMERROR for a null buffer, a size
// below 1, an unsupported bit count or a size the header cannot record.
int GetBmpFileHeader(int width, int height, int bitCount, uint8_t* header);

}  // namespace zvc
