// Image, exposure, preview and field-of-view helpers that only the 32-bit
// debug library carries. Nothing in the library calls them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/geometry/field_of_view.h"

namespace zvc {
class AutoExposure;
class CDevice;
}  // namespace zvc

namespace zvc::legacy {

// Subtracts 10 (modulo 256) from each of the three channels of the 24-bit
// pixels inside a region given in top-down coordinates, of an image whose
// rows are stored bottom-up. The region is cut to the image.
void DarkenRegionBottomUp(uint8_t* bgr, int width, int height, int x, int y, int regionWidth, int regionHeight);

// Swaps the first and third byte of every 3-byte pixel.
void SwapFirstAndThird(uint8_t* pixels, int count);
// Turns an image upside down through one scratch row; false without memory.
bool FlipVertically(uint8_t* image, int rowBytes, int height);
// Copies 32-bit pixels to 24-bit ones, dropping the fourth byte.
void Copy32To24(const uint8_t* in, uint8_t* out, int count);

// The older auto-exposure reset: limit 10, target 128, the exposure range
// of a sensor without AE range (1 line to 1000 ms), counters cleared.
void AEReset(AutoExposure& exposure);

// The preview frame-count limit as its setter stores it: 1 for 0 or less,
// at most 4096.
int PreviewFrameCountLimit(int requested);
// The ring size of the parallel preview as the older getter and setter
// knew it: no refusal while a preview exists, since the ring takes a new
// size only at the next start.
int PreviewFrameCountGet(CDevice& device);
void PreviewFrameCountSet(CDevice& device, int requested);

// The gamma, contrast and brightness tables over an 8-bit frame.
void RawData8_Lut(CDevice& device, uint8_t* data, size_t bytes);

// 1 when the requested window differs from the stored one in any of its six
// values; else whether the multi-frame counts differ (1) or not (0).
int FieldOfViewDiffers(const FieldOfView& stored, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                       int rowMode, uint16_t multiFrames);

// Programs a window through the camera's sensor group, then the FPGA's
// multi-frame count (register 8). The sensor's refusal, else the count
// write's code.
int Sensor_SetFieldOfViewWithFrames(CDevice& device, int32_t colStart, int32_t rowStart, int32_t colSize,
                                    int32_t rowSize, int32_t colMode, int32_t rowMode, uint16_t multiFrames,
                                    uint8_t* reprogrammed);

}  // namespace zvc::legacy
