// The device-independent bitmap header as the drawing calls and BMP files
// lay it out, byte for byte.
#pragma once

#include <cstdint>

namespace zvc::platform {

#pragma pack(push, 1)
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // positive: rows stored bottom-up
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
struct RgbQuad {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
// A header followed by a full palette, as a DIB is described.
struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  RgbQuad bmiColors[256];
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40, "the info header is 40 bytes");
static_assert(sizeof(BitmapInfo) == 40 + 256 * 4, "header plus 256 palette entries");

}  // namespace zvc::platform
