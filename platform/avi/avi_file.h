// Writing AVI video files: our stand-in for the platform's AVI file, stream
// and compressor interfaces, over libavformat's AVI muxer and libavcodec's
// encoders. Frames come in as bottom-up DIBs (8-bit grey with a palette,
// 24-bit BGR or 32-bit BGRX, rows unpadded); uncompressed files hold them as
// DIB frames, Motion JPEG files as JPEG pictures. Files past 1 GiB get the
// extended (OpenDML) index, so they stay readable at any size.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap_info.h"

namespace zvc::platform {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t kStreamTypeVideo = MakeFourCC('v', 'i', 'd', 's');
constexpr uint32_t kHandlerUncompressed = MakeFourCC('D', 'I', 'B', ' ');
constexpr uint32_t kHandlerMotionJpeg = MakeFourCC('M', 'J', 'P', 'G');

// The compressor options record: which compressor, and its settings.
struct AviCompressOptions {
  uint32_t fccType = 0;
  uint32_t fccHandler = 0;  // the compressor's four-character code; 0 uncompressed
  uint32_t dwKeyFrameEvery = 0;
  uint32_t dwQuality = 0;  // 0..10000; above that the compressor's default
  uint32_t dwBytesPerSecond = 0;
  uint32_t dwFlags = 0;
  uint32_t dwInterleaveEvery = 0;
  std::vector<uint8_t> lpFormat;  // the compressor's own format and state
  std::vector<uint8_t> lpParms;
};

// The encoders compressor codes map onto.
enum class AviCodec { kUncompressed, kMotionJpeg };

// The encoder of a compressor code (letters in either case): 0 and "DIB "
// are uncompressed, "MJPG" Motion JPEG. False for a code without an encoder
// on this system; *codec is then uncompressed.
bool AviCodecForHandler(uint32_t fccHandler, AviCodec* codec);

// The code as text for log lines ("MJPG"; unprintable bytes as '?').
inline std::string FourCCText(uint32_t fourcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(fourcc >> (8 * i));
    text += std::isprint(c) ? static_cast<char>(c) : '?';
  }
  return text;
}

// True when this system can write AVI files (libavformat has its AVI muxer).
bool AviWritingAvailable();

// The bytes of one frame as the recorder counts them: width x bit count / 8
// x height, rows unpadded. Counted in 64 bits and saturating, so that no
// width or height wraps round to the size of a real frame where size_t has
// 32 bits; 0 for a negative dimension.
constexpr uint64_t AviFrameBytes(int32_t width, int32_t height, int32_t bitCount) {
  if (width < 0 || height < 0 || bitCount < 0) return 0;
  const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) / 8;
  const auto rows = static_cast<uint64_t>(height);
  return rowBytes != 0 && rows > UINT64_MAX / rowBytes ? UINT64_MAX : rowBytes * rows;
}
// The largest frame one sample holds: libavformat counts a packet's bytes in an int.
constexpr uint64_t kAviMaxFrameBytes = INT32_MAX;

// The video stream's set-up: frames per second as rate / scale. Its type
// ("vids"), frame rectangle (0, 0, width, height) and the buffer a reader
// needs per frame follow from the format.
struct AviStreamInfo {
  uint32_t dwScale = 0;
  uint32_t dwRate = 0;
};

// One AVI file being written, with one video stream. Made in the order the
// steps below are listed; any step that fails leaves the file to Discard.
// Not thread-safe: one writer at a time (one thread after another is fine).
//
// The file is saved by FileSave's rules (file_save.h): it is written into a
// file beside the path that has no name (where the file system allows) and
// takes the path's place only when it is closed whole. Until then, and
// whenever it fails, is discarded or its process dies, what was at the path
// (a file, its other names, a link and the file it names) stays as it was,
// and nothing of the recording is left.
class AviFile {
 public:
  // Starts the file beside the path. Null when the path may not be saved
  // to (FileSave refuses it: hard links, a file the caller may not write, a
  // folder where no file can be made) or names something other than a
  // regular file (a folder, a device, a pipe); *error says why.
  static std::unique_ptr<AviFile> Create(const std::string& path, std::string* error);
  // An open file is finished as Close does.
  ~AviFile();
  AviFile(const AviFile&) = delete;
  AviFile& operator=(const AviFile&) = delete;

  // The video stream. False for a zero rate or scale.
  bool CreateStream(const AviStreamInfo& info);
  // The encoder frames pass through on their way into the file.
  bool MakeCompressedStream(AviCodec codec, const AviCompressOptions& options);
  // The frames' format: a bottom-up DIB header of 8, 24 or 32 bits, and for
  // 8 bits its palette, of at most kAviMaxFrameBytes a frame. Writes the
  // file's headers to disk (a full disk fails here).
  bool SetFormat(const BitmapInfoHeader& header, const RgbQuad* palette);
  bool HasFormat() const { return m_bHeaderWritten; }

  // One frame (the format's image size in bytes) as sample `position`.
  // Positions only grow: one skipped over stays an empty sample, one at or
  // before the last written fails.
  bool Write(int64_t position, const uint8_t* data, uint64_t bytes);
  // Writes the index, completes the headers and puts the file in the
  // path's place. True when the file is whole and there; otherwise the
  // path keeps what it had.
  bool Close();
  // Drops the file: the path keeps what it had.
  void Discard();

  int64_t SamplesWritten() const { return m_nNextPosition; }
  const std::string& LastError() const { return m_strError; }

 private:
  struct Impl;
  explicit AviFile(std::unique_ptr<Impl> impl);
  bool Fail(const std::string& what, int avError = 0);
  bool FillGapBeforeFirstSample(int64_t position);
  bool WriteUncompressed(int64_t position, const uint8_t* data, size_t bytes);
  bool WriteCompressed(int64_t position, const uint8_t* data);
  // Frees the writer's and encoder's state.
  void Release();

  std::unique_ptr<Impl> m_pImpl;
  AviCodec m_Codec = AviCodec::kUncompressed;
  uint32_t m_dwQuality = 0;
  bool m_bHeaderWritten = false;
  int64_t m_nNextPosition = 0;
  uint64_t m_nImageBytes = 0;
  std::string m_strError;
};

}  // namespace zvc::platform
