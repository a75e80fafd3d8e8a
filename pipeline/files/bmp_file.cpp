/*
 * Saves uncompressed BMP files. CheckBmpFileArguments validates by building a header it then
 * discards. SaveBmpFile repeats that check, then streams the header and the padded pixels through
 * a platform::FileSave, with Commit as the last step.
 */
#include "pipeline/files/bmp_file.h"

#include <new>

#include "ZVCApi.h"
#include "pipeline/files/bmp_header.h"
#include "pipeline/files/image_file_size.h"
#include "pipeline/files/save_failure_log.h"
#include "platform/files/file_save.h"

namespace zvc {

namespace {

// Image bytes of a padded image; false when they overflow.
bool PaddedImageBytes(int width, int height, int bitCount, size_t* bytes) {
  // The stride is the row's bits rounded up to 32-bit words, e.g. width 3 at 24 bits is 12 bytes.
  size_t stride = 0;
  return BmpPaddedStride(width, bitCount, &stride) && MultiplySize(stride, static_cast<size_t>(height), bytes);
}

}  // namespace

int CheckBmpFileArguments(const uint8_t* pixels, int width, int height, int bitCount, const char* path) {
  if (pixels == nullptr || path == nullptr || width < 1 || height < 1 || !IsImageBitCount(bitCount))
    return RET_PARAMERROR;
  uint8_t header[kBmpMaxHeaderBytes];
  size_t imageBytes = 0;
  // The header is built only to learn whether the file size fits its 32-bit field.
  if (!PaddedImageBytes(width, height, bitCount, &imageBytes) ||
      !BuildBmpHeader(width, height, bitCount, imageBytes, header))
    return RET_PARAMERROR;
  return RET_SUCCESS;
}

int SaveBmpFile(const uint8_t* pixels, int width, int height, int bitCount, const char* path) {
  // Any rejected argument is answered as RET_PARAMERROR.
  if (CheckBmpFileArguments(pixels, width, height, bitCount, path) != RET_SUCCESS) return RET_PARAMERROR;
  size_t imageBytes = 0;
  // The result is not checked because the call above already proved both steps succeed.
  PaddedImageBytes(width, height, bitCount, &imageBytes);
  // The header lives on the stack, so there is no allocation to fail.
  uint8_t header[kBmpMaxHeaderBytes];
  BuildBmpHeader(width, height, bitCount, imageBytes, header);

  try {
    platform::FileSave file(path);
    // Each step runs only if the previous one succeeded, and after a failure Problem holds the
    // reason.
    if (file.IsOpen() && file.Write(header, BmpHeaderBytes(bitCount)) && file.Write(pixels, imageBytes) &&
        file.Commit())
      return RET_SUCCESS;
    LogSaveFailure(file.Problem());
    return RET_FAIL;
  } catch (const std::bad_alloc&) {
    // Allocation failures inside the save turn into RET_MALLOCFAIL instead of escaping.
    return RET_MALLOCFAIL;
  }
}

}  // namespace zvc
