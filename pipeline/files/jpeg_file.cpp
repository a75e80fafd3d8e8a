#include "pipeline/files/jpeg_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it needs.
#include <jerror.h>

#include "ZVCApi.h"
#include "pipeline/files/image_file_size.h"
#include "pipeline/files/save_failure_log.h"
#include "platform/files/file_save.h"

namespace zvc {

namespace {

// The caller's image: bottom-up rows of width x bytesPerPixel bytes.
struct SourceImage {
  const uint8_t* pixels;
  size_t width;
  size_t height;
  size_t bytesPerPixel;
};

// Picture row `row` (counted from the top) as libjpeg wants it: grey as it
// is, BGR and BGRX as RGB.
void FillScanline(const SourceImage& image, size_t row, uint8_t* out) {
  const uint8_t* in = image.pixels + (image.height - 1 - row) * image.width * image.bytesPerPixel;
  if (image.bytesPerPixel == 1) {
    std::memcpy(out, in, image.width);
    return;
  }
  for (size_t x = 0; x < image.width; ++x, in += image.bytesPerPixel, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

// libjpeg's standard error manager ends the process on a fatal error; this
// one jumps back into RunEncoder instead, which then answers failure.
struct JpegErrorTrap {
  jpeg_error_mgr manager;  // first member: libjpeg's pointer to it points to the trap
  std::jmp_buf resume;
  char message[JMSG_LENGTH_MAX];  // what went wrong, for the log
};

[[noreturn]] void LeaveOnJpegError(j_common_ptr codec) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(codec->err);
  trap->manager.format_message(codec, trap->message);
  std::longjmp(trap->resume, 1);
}

// Warnings would go to the host's stderr; the result code says enough.
void IgnoreJpegMessage(j_common_ptr) {}

// libjpeg's output goes through the save a buffer at a time, so that a
// failed write fails the save with its reason (a full disk).
struct SaveDestination {
  jpeg_destination_mgr manager;  // first member: libjpeg's pointer to it points here
  platform::FileSave* file;
  JOCTET buffer[4096];
};

SaveDestination& DestinationOf(j_compress_ptr codec) { return *reinterpret_cast<SaveDestination*>(codec->dest); }

void StartDestination(j_compress_ptr codec) {
  SaveDestination& d = DestinationOf(codec);
  d.manager.next_output_byte = d.buffer;
  d.manager.free_in_buffer = sizeof d.buffer;
}

boolean WriteFullBuffer(j_compress_ptr codec) {
  SaveDestination& d = DestinationOf(codec);
  if (!d.file->Write(d.buffer, sizeof d.buffer)) ERREXIT(codec, JERR_FILE_WRITE);
  StartDestination(codec);
  return TRUE;
}

void WriteRestOfBuffer(j_compress_ptr codec) {
  SaveDestination& d = DestinationOf(codec);
  const size_t bytes = sizeof d.buffer - d.manager.free_in_buffer;
  if (bytes > 0 && !d.file->Write(d.buffer, bytes)) ERREXIT(codec, JERR_FILE_WRITE);
}

// Everything between setjmp and the last libjpeg call happens here, where no
// object with a destructor lives, so the jump back skips none. The codec and
// the trap belong to the caller, so their state stays defined after a jump.
bool RunEncoder(jpeg_compress_struct* codec, JpegErrorTrap* trap, const SourceImage& image, int quality,
                SaveDestination* destination, uint8_t* scanline) {
  codec->err = jpeg_std_error(&trap->manager);
  trap->manager.error_exit = LeaveOnJpegError;
  trap->manager.output_message = IgnoreJpegMessage;
  if (setjmp(trap->resume) != 0) {
    jpeg_destroy_compress(codec);
    return false;
  }
  jpeg_create_compress(codec);
  destination->manager.init_destination = StartDestination;
  destination->manager.empty_output_buffer = WriteFullBuffer;
  destination->manager.term_destination = WriteRestOfBuffer;
  codec->dest = &destination->manager;
  codec->image_width = static_cast<JDIMENSION>(image.width);
  codec->image_height = static_cast<JDIMENSION>(image.height);
  codec->input_components = image.bytesPerPixel == 1 ? 1 : 3;
  codec->in_color_space = image.bytesPerPixel == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(codec);
  jpeg_set_quality(codec, quality, TRUE);
  jpeg_start_compress(codec, TRUE);
  JSAMPROW rows[1] = {scanline};
  while (codec->next_scanline < codec->image_height) {
    FillScanline(image, codec->next_scanline, scanline);
    jpeg_write_scanlines(codec, rows, 1);
  }
  jpeg_finish_compress(codec);  // writes what is left
  jpeg_destroy_compress(codec);
  return true;
}

}  // namespace

int SaveJpegFile(const uint8_t* pixels, int width, int height, int bitCount, int quality, const char* path) {
  if (pixels == nullptr || path == nullptr || width < 1 || height < 1 || !IsImageBitCount(bitCount)) return RET_FAIL;
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return RET_FAIL;
  if (quality < 0 || quality > 100) return RET_FAIL;  // the quality scale is 0..100
  const SourceImage image{pixels, static_cast<size_t>(width), static_cast<size_t>(height),
                          static_cast<size_t>(bitCount / 8)};
  try {
    std::vector<uint8_t> scanline(image.width * 3);
    platform::FileSave file(path);
    jpeg_compress_struct codec{};
    JpegErrorTrap trap{};
    SaveDestination destination{};
    destination.file = &file;
    if (file.IsOpen() && RunEncoder(&codec, &trap, image, quality, &destination, scanline.data()) && file.Commit())
      return RET_SUCCESS;
    // A write that failed has the save's reason; anything else libjpeg's.
    LogSaveFailure(file.Problem().empty() && trap.message[0] != '\0' ? std::string("JPEG: ") + trap.message
                                                                     : file.Problem());
    return RET_FAIL;
  } catch (const std::bad_alloc&) {
    return RET_FAIL;
  }
}

}  // namespace zvc
