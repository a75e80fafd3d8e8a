#include "pipeline/files/tiff_file.h"

#include <sys/types.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "ZVCApi.h"
#include "pipeline/files/image_file_size.h"
#include "pipeline/files/save_failure_log.h"
#include "platform/files/file_save.h"
#include "support/log.h"

namespace zvc {

namespace {

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Tags in the order the writer has always set them; libtiff itself stores
// the directory sorted by tag number.
bool SetTags(TIFF* tiff, uint32_t width, uint32_t height, int bitsPerSample, int samplesPerPixel) {
  return TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) == 1 &&
         TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) == 1 && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) == 1 &&
         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel) == 1 &&
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample) == 1 &&
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samplesPerPixel == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) ==
             1 &&
         TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
         TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
         TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height) == 1 &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
         TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 90.0) == 1 && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 90.0) == 1 &&
         TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, uint32_t{0}) == 1 &&
         TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1;
}

// libtiff's own handlers print to the application's standard error; its
// messages about our files go to the library's log instead. They are set on
// each file we open, so handlers the application gave libtiff stay as they
// are. Answering 1 tells libtiff the message was handled.
constexpr int kTiffErrorLevel = 9;
constexpr int kTiffWarningLevel = 7;

void LogTiffMessage(int level, const char* module, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  ZVCLOG_Print(UserCallLog(), level, "ZVCAPI:: ** TIFF: %s: %s", module != nullptr ? module : "", text);
}

int LogTiffError(TIFF*, void*, const char* module, const char* format, va_list args) {
  LogTiffMessage(kTiffErrorLevel, module, format, args);
  return 1;
}

int LogTiffWarning(TIFF*, void*, const char* module, const char* format, va_list args) {
  LogTiffMessage(kTiffWarningLevel, module, format, args);
  return 1;
}

// libtiff writes, seeks and reads back through the save: the content goes
// through FileSave::Write and FileSave::Seek, so that a failed write fails
// the save with its reason (a full disk). The stream switches from reading
// to writing only after a seek, as stdio wants.
struct TiffOutput {
  platform::FileSave* file;
  bool reading = false;
};

TiffOutput& OutputOf(thandle_t handle) { return *static_cast<TiffOutput*>(handle); }

tmsize_t ReadTiff(thandle_t handle, void* data, tmsize_t size) {
  TiffOutput& out = OutputOf(handle);
  off_t at = 0;
  if (!out.reading && !out.file->Seek(0, SEEK_CUR, &at)) return -1;
  out.reading = true;
  return static_cast<tmsize_t>(std::fread(data, 1, static_cast<size_t>(size), out.file->Stream()));
}

tmsize_t WriteTiff(thandle_t handle, void* data, tmsize_t size) {
  TiffOutput& out = OutputOf(handle);
  off_t at = 0;
  if (out.reading && !out.file->Seek(0, SEEK_CUR, &at)) return -1;
  out.reading = false;
  return out.file->Write(data, static_cast<size_t>(size)) ? size : -1;
}

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  TiffOutput& out = OutputOf(handle);
  off_t at = 0;
  if (!out.file->Seek(static_cast<off_t>(offset), whence, &at)) return static_cast<toff_t>(-1);
  out.reading = false;
  return static_cast<toff_t>(at);
}

toff_t TiffSize(thandle_t handle) {
  platform::FileSave& file = *OutputOf(handle).file;
  off_t at = 0, end = 0;
  if (!file.Seek(0, SEEK_CUR, &at) || !file.Seek(0, SEEK_END, &end)) return 0;
  file.Seek(at, SEEK_SET, &at);
  return static_cast<toff_t>(end);
}

int CloseTiff(thandle_t) { return 0; }  // the save closes its stream
int MapTiff(thandle_t, void**, toff_t*) { return 0; }
void UnmapTiff(thandle_t, void*, toff_t) {}

// The name libtiff puts in its messages: the file's own stays out of the log.
constexpr char kNameInMessages[] = "<file>";

// A TIFF writer over `output`, reporting to the library's log.
TiffHandle OpenForWriting(TiffOutput* output) {
  const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             &TIFFOpenOptionsFree);
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &LogTiffError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &LogTiffWarning, nullptr);
  return TiffHandle(TIFFClientOpenExt(kNameInMessages, "w", output, &ReadTiff, &WriteTiff, &SeekTiff, &CloseTiff,
                                      &TiffSize, &MapTiff, &UnmapTiff, options.get()));
}

// BGR(A) to RGB(A): exchanges the first and third sample of every pixel.
void SwapFirstAndThirdSample(uint8_t* row, size_t width, size_t sampleBytes, size_t pixelBytes) {
  for (size_t x = 0; x < width; ++x, row += pixelBytes)
    for (size_t b = 0; b < sampleBytes; ++b) std::swap(row[b], row[2 * sampleBytes + b]);
}

}  // namespace

int SaveTiffFile(const uint8_t* pixels, int width, int height, int bitsPerSample, int samplesPerPixel,
                 const char* path) {
  if (pixels == nullptr || path == nullptr || width < 1 || height < 1) return RET_PARAMERROR;
  if (bitsPerSample != 8 && bitsPerSample != 16) return RET_PARAMERROR;
  if (samplesPerPixel != 1 && samplesPerPixel != 3 && samplesPerPixel != 4) return RET_PARAMERROR;
  const size_t sampleBytes = static_cast<size_t>(bitsPerSample / 8);
  const size_t pixelBytes = sampleBytes * static_cast<size_t>(samplesPerPixel);
  size_t rowBytes = 0;
  size_t imageBytes = 0;
  if (!MultiplySize(static_cast<size_t>(width), pixelBytes, &rowBytes) ||
      !MultiplySize(rowBytes, static_cast<size_t>(height), &imageBytes) ||
      imageBytes > std::numeric_limits<uint32_t>::max())
    return RET_PARAMERROR;

  try {
    std::vector<uint8_t> row(rowBytes);
    // Declared before the TIFF handle, which is closed before the file is
    // put in place; libtiff seeks back to write its directory.
    platform::FileSave file(path, platform::FileSave::Access::kSeekable);
    TiffOutput output{&file};
    auto writeImage = [&] {
      TiffHandle tiff = OpenForWriting(&output);
      if (!tiff || !SetTags(tiff.get(), static_cast<uint32_t>(width), static_cast<uint32_t>(height), bitsPerSample,
                            samplesPerPixel))
        return false;
      for (int line = 0; line < height; ++line) {
        std::memcpy(row.data(), pixels + static_cast<size_t>(height - 1 - line) * rowBytes, rowBytes);
        if (samplesPerPixel > 1)
          SwapFirstAndThirdSample(row.data(), static_cast<size_t>(width), sampleBytes, pixelBytes);
        if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<uint32_t>(line), 0) < 0) return false;
      }
      return TIFFFlush(tiff.get()) == 1;
    };
    if (file.IsOpen() && writeImage() && file.Commit()) return RET_SUCCESS;
    LogSaveFailure(file.Problem());
    return RET_FAIL;
  } catch (const std::bad_alloc&) {
    return RET_FAIL;
  }
}

}  // namespace zvc
