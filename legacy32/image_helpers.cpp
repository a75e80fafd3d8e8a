/*
 * Provides raw pixel-buffer helpers over caller-owned 24- and 32-bit arrays, plus thin wrappers
 * that forward the preview buffer count, the 8-bit lookup tables, a field-of-view comparison and
 * write, and an exposure reset to CDevice or AutoExposure. The pixel helpers check only for null
 * pointers, and the caller must size the buffers. The device wrappers add only clamping or
 * ordering around one or two device calls.
 */
#include "legacy32/image_helpers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ZVCApi.h"
#include "device/device.h"
#include "pipeline/auto/auto_exposure.h"

namespace zvc::legacy {

void DarkenRegionBottomUp(uint8_t* bgr, int width, int height, int x, int y, int regionWidth, int regionHeight) {
  if (bgr == nullptr || width <= 0 || height <= 0) return;
  // The region is clipped to the image: with x = -5, regionWidth = 20 and width = 10, columns 0 to
  // 9 are done; an empty or wholly outside region leaves the loops empty.
  const int left = std::max(x, 0), right = std::min(x + regionWidth, width);
  const int top = std::max(y, 0), bottom = std::min(y + regionHeight, height);
  for (int row = top; row < bottom; ++row) {
    // Top-down row r is stored at row height - 1 - r; with a height of 100, row 0 is the last
    // stored row. Rows are assumed to be width x 3 bytes with no padding.
    uint8_t* line = bgr + static_cast<size_t>(height - 1 - row) * width * 3;
    for (int column = left; column < right; ++column) {
      for (int channel = 0; channel < 3; ++channel) line[column * 3 + channel] -= 10;
    }
  }
}

void SwapFirstAndThird(uint8_t* pixels, int count) {
  if (pixels == nullptr) return;
  for (int i = 0; i < count; ++i) std::swap(pixels[i * 3], pixels[i * 3 + 2]);
}

bool FlipVertically(uint8_t* image, int rowBytes, int height) {
  // A null image or a row length of 0 or less is treated as nothing to do and reports success.
  if (image == nullptr || rowBytes <= 0) return true;
  std::vector<uint8_t> scratch;
  try {
    scratch.resize(static_cast<size_t>(rowBytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Swaps rows pairwise from both ends toward the middle; an odd middle row stays put, and a
  // height of 1 or less does nothing.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = image + static_cast<size_t>(top) * rowBytes;
    uint8_t* b = image + static_cast<size_t>(bottom) * rowBytes;
    std::memcpy(scratch.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, scratch.data(), rowBytes);
  }
  return true;
}

void Copy32To24(const uint8_t* in, uint8_t* out, int count) {
  if (in == nullptr || out == nullptr) return;
  // Input pixels are 4 bytes apart and output pixels 3 apart, so out needs count x 3 bytes.
  for (int i = 0; i < count; ++i) std::memcpy(out + i * 3, in + i * 4, 3);
}

// 0 or a negative count becomes 1, and anything above PreviewSlotRing::kMaxSlots becomes that
// maximum.
int PreviewFrameCountLimit(int requested) { return std::clamp(requested, 1, PreviewSlotRing::kMaxSlots); }

int PreviewFrameCountGet(CDevice& device) { return device.Runs().BufferCount(); }

void PreviewFrameCountSet(CDevice& device, int requested) {
  device.Runs().SetNextBufferCount(PreviewFrameCountLimit(requested));
}

void RawData8_Lut(CDevice& device, uint8_t* data, size_t bytes) {
  if (data != nullptr) device.Corrections().RawData8_Lut(data, bytes);
}

int FieldOfViewDiffers(const FieldOfView& stored, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                       int rowMode, uint16_t multiFrames) {
  if (stored.nColStart != colStart || stored.nRowStart != rowStart || stored.nColSize != colSize ||
      stored.nRowSize != rowSize || stored.AmCol != colMode || stored.AmRow != rowMode) {
    return 1;
  }
  // The window is compared first; the frame count only decides the result when the window matches.
  return stored.usMultiFrameNum != multiFrames ? 1 : 0;
}

int Sensor_SetFieldOfViewWithFrames(CDevice& device, int32_t colStart, int32_t rowStart, int32_t colSize,
                                    int32_t rowSize, int32_t colMode, int32_t rowMode, uint16_t multiFrames,
                                    uint8_t* reprogrammed) {
  const int ret = device.Sensor_SetFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, reprogrammed);
  if (ret != RET_SUCCESS) return ret;
  // The count is written only after the sensor accepted the window; if this write fails, the
  // window stays programmed.
  return device.Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, multiFrames, nullptr);
}

void AEReset(AutoExposure& exposure) { exposure.RestoreDefaults(); }

}  // namespace zvc::legacy
