/*
 * Lays out BMP headers byte for byte. BmpPaddedStride and BmpHeaderBytes feed BuildBmpHeader,
 * which checks the 32-bit size fields before writing anything. The two public functions add
 * parameter checks on top. GetBmpFileHeader records an unpadded image size, whereas SaveBmpFile
 * records the padded one.
 */
#include "pipeline/files/bmp_header.h"

#include <cstring>
#include <limits>

#include "ZVCApi.h"
#include "pipeline/files/image_file_size.h"

namespace zvc {

size_t BmpHeaderBytes(int bitCount) {
  // The 256 four-byte palette entries are added only for 8-bit images.
  return sizeof(BmpFileHeader) + sizeof(BmpInfoHeader) + (bitCount == 8 ? kBmpPaletteBytes : 0);
}

bool BmpPaddedStride(int width, int bitCount, size_t* stride) {
  size_t bits = 0;
  if (!MultiplySize(static_cast<size_t>(width), static_cast<size_t>(bitCount), &bits)) return false;
  // Keeps the +31 below from wrapping.
  if (bits > std::numeric_limits<size_t>::max() - 31) return false;
  *stride = (bits + 31) / 32 * 4;
  return true;
}

bool BuildBmpHeader(int width, int height, int bitCount, uint64_t imageBytes, uint8_t* out) {
  const size_t headerBytes = BmpHeaderBytes(bitCount);
  constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();
  // Written as a subtraction so the check itself cannot overflow. Once it passes, both casts below
  // keep every bit.
  if (imageBytes > kMaxField - headerBytes) return false;

  BmpFileHeader file{};
  // 'B' is the low byte, so the little-endian field reads "BM" on disk.
  file.bfType = 'B' | ('M' << 8);
  file.bfSize = static_cast<uint32_t>(headerBytes + imageBytes);
  file.bfOffBits = static_cast<uint32_t>(headerBytes);

  BmpInfoHeader info{};
  info.biSize = sizeof(BmpInfoHeader);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<uint16_t>(bitCount);
  info.biSizeImage = static_cast<uint32_t>(imageBytes);

  std::memcpy(out, &file, sizeof file);
  std::memcpy(out + sizeof file, &info, sizeof info);
  if (bitCount == 8) {
    uint8_t* palette = out + sizeof file + sizeof info;
    // Blue, green, red and the reserved byte are all set to i.
    for (int i = 0; i < 256; ++i) std::memset(palette + 4 * i, i, 4);
  }
  return true;
}

int GetBmpFileHeaderSize(int bitCount, int* size) {
  if (size == nullptr || !IsImageBitCount(bitCount)) return RET_PARAMERROR;
  *size = static_cast<int>(BmpHeaderBytes(bitCount));
  return RET_SUCCESS;
}

int GetBmpFileHeader(int width, int height, int bitCount, uint8_t* header) {
  if (header == nullptr || width < 1 || height < 1 || !IsImageBitCount(bitCount)) return RET_PARAMERROR;
  size_t imageBytes = 0;
  // Rows are unpadded here, e.g. width 5 at 24 bits and height 2 gives 30 bytes, not the padded
  // 32.
  if (!MultiplySize(static_cast<size_t>(width), static_cast<size_t>(bitCount / 8), static_cast<size_t>(height),
                    &imageBytes))
    return RET_PARAMERROR;
  return BuildBmpHeader(width, height, bitCount, imageBytes, header) ? RET_SUCCESS : RET_PARAMERROR;
}

}  // namespace zvc
