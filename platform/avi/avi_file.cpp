#include "platform/avi/avi_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <libyuv/convert.h>
#include <libyuv/convert_from_argb.h>

#include "platform/files/file_offsets.h"
#include "platform/files/file_save.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace zvc::platform {

namespace {

constexpr int kIoBufferBytes = 256 * 1024;
constexpr int kPaletteEntries = 256;
constexpr uint32_t kQualityMax = 10000;
// JPEG quantiser scale of the best and the worst quality, and the default.
constexpr int kQscaleBest = 2;
constexpr int kQscaleWorst = 31;
constexpr int kQscaleDefault = 3;

uint32_t UpperFourCC(uint32_t fourcc) {
  uint32_t upper = 0;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(fourcc >> (8 * i));
    upper |= static_cast<uint32_t>(std::toupper(c)) << (8 * i);
  }
  return upper;
}

std::string AvErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// The pixel layout of a DIB of this bit count as libavformat names it for an
// uncompressed AVI.
AVPixelFormat StoredFormat(int bitCount) {
  switch (bitCount) {
    case 8: return AV_PIX_FMT_PAL8;
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_RGB32;  // the DIB's B, G, R, X bytes
    default: return AV_PIX_FMT_NONE;
  }
}

// Quality 0..10000 (worst..best) onto the JPEG quantiser scale; a value
// above the range asks for the compressor's default.
int QscaleForQuality(uint32_t quality) {
  if (quality > kQualityMax) return kQscaleDefault;
  const uint32_t span = kQscaleWorst - kQscaleBest;
  return kQscaleWorst - static_cast<int>((quality * span + kQualityMax / 2) / kQualityMax);
}

// A frame as the picture the Motion JPEG encoder takes: full-range (JPEG)
// Y'CbCr 4:2:0 with the BT.601 weights, each chroma sample the average of
// its 2 x 2 block of pixels, or of the part of it that an odd width or
// height leaves. libyuv (SIMD, within a level of the exact values) does it
// all, reading the bottom-up rows top-down when given a negative height.
// An 8-bit frame holds grey levels (the grey palette): its luma is the
// level, its chroma neutral. 0 on success.
int ConvertForEncoder(const uint8_t* dib, const BitmapInfoHeader& header, AVFrame* picture) {
  const int width = header.biWidth;
  const int bottomUp = -header.biHeight;
  uint8_t* const* plane = picture->data;
  const int* stride = picture->linesize;
  switch (header.biBitCount) {
    case 8:
      return libyuv::I400ToI420(dib, width, plane[0], stride[0], plane[1], stride[1], plane[2], stride[2], width,
                                bottomUp);
    case 24:
      return libyuv::RGB24ToJ420(dib, width * 3, plane[0], stride[0], plane[1], stride[1], plane[2], stride[2], width,
                                 bottomUp);
    case 32:  // libyuv's ARGB is a little-endian word: the DIB's B, G, R, X bytes
      return libyuv::ARGBToJ420(dib, width * 4, plane[0], stride[0], plane[1], stride[1], plane[2], stride[2], width,
                                bottomUp);
    default: return -1;
  }
}

// ffmpeg's decoder, when it only looks a stream over (as players and
// ffprobe do first), skips a picture's scan together with the first byte
// of the marker that ends the picture, and then reports that end missing.
// Two fill bytes in front of the end marker, which JPEG allows before any
// marker, keep the marker whole for it.
int AddFillBytesBeforeEnd(AVPacket* packet) {
  constexpr int kFill = 2;
  const int size = packet->size;
  if (size < 2 || packet->data[size - 2] != 0xFF || packet->data[size - 1] != 0xD9) return 0;
  const int ret = av_grow_packet(packet, kFill);
  if (ret < 0) return ret;
  uint8_t* end = packet->data + size - 2;
  for (int i = 0; i < kFill; ++i) *end++ = 0xFF;
  end[0] = 0xFF;
  end[1] = 0xD9;
  return 0;
}

}  // namespace

bool AviCodecForHandler(uint32_t fccHandler, AviCodec* codec) {
  const uint32_t upper = UpperFourCC(fccHandler);
  *codec = AviCodec::kUncompressed;
  if (fccHandler == 0 || upper == kHandlerUncompressed) return true;
  if (upper == kHandlerMotionJpeg && avcodec_find_encoder(AV_CODEC_ID_MJPEG) != nullptr) {
    *codec = AviCodec::kMotionJpeg;
    return true;
  }
  return false;
}

bool AviWritingAvailable() { return av_guess_format("avi", nullptr, nullptr) != nullptr; }

struct AviFile::Impl {
  std::unique_ptr<FileSave> file;  // the content, beside the path until Close
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFrame* picture = nullptr;  // the frame converted for the encoder
  AVPacket* packet = nullptr;
  BitmapInfoHeader header{};

  // The file is ours from its creation: libavformat only sees these two
  // callbacks, so a path never reaches its protocol handlers. A file-size
  // limit or a full disk fails the write, never the process.
  static int WriteBytes(void* opaque, uint8_t* data, int size) {
    FileSave& file = *static_cast<Impl*>(opaque)->file;
    if (file.Write(data, static_cast<size_t>(size))) return size;
    return AVERROR(errno != 0 ? errno : EIO);
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    FileSave& file = *static_cast<Impl*>(opaque)->file;
    off_t at = 0;
    if (whence == AVSEEK_SIZE) {
      off_t end = 0;
      if (!file.Seek(0, SEEK_CUR, &at) || !file.Seek(0, SEEK_END, &end) || !file.Seek(at, SEEK_SET, &at))
        return AVERROR(errno != 0 ? errno : EIO);
      return static_cast<int64_t>(end);
    }
    if (!file.Seek(static_cast<off_t>(offset), whence & ~AVSEEK_FORCE, &at)) return AVERROR(errno != 0 ? errno : EIO);
    return static_cast<int64_t>(at);
  }
};

AviFile::AviFile(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}

AviFile::~AviFile() { Close(); }

std::unique_ptr<AviFile> AviFile::Create(const std::string& path, std::string* error) {
  auto impl = std::make_unique<Impl>();
  // The save's rules: the recording is written beside the path and takes
  // its place when closed; a path it may not replace is refused now.
  impl->file = std::make_unique<FileSave>(path.c_str(), FileSave::Access::kSeekableOnDisk);
  if (!impl->file->IsOpen()) {
    if (error != nullptr) *error = impl->file->Problem();
    return nullptr;
  }
  std::unique_ptr<AviFile> file(new AviFile(std::move(impl)));
  Impl& d = *file->m_pImpl;
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
  if (buffer == nullptr || avi == nullptr || avformat_alloc_output_context2(&d.format, avi, nullptr, nullptr) < 0) {
    av_free(buffer);
    if (error != nullptr) *error = "no AVI writer";
    file->Discard();
    return nullptr;
  }
  d.format->pb = avio_alloc_context(buffer, kIoBufferBytes, 1, &d, nullptr, &Impl::WriteBytes, &Impl::Seek);
  if (d.format->pb == nullptr) {
    av_free(buffer);
    if (error != nullptr) *error = "out of memory";
    file->Discard();
    return nullptr;
  }
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  return file;
}

bool AviFile::Fail(const std::string& what, int avError) {
  m_strError = avError != 0 ? what + ": " + AvErrorText(avError) : what;
  return false;
}

bool AviFile::CreateStream(const AviStreamInfo& info) {
  Impl& d = *m_pImpl;
  if (d.format == nullptr || d.stream != nullptr) return Fail("no file or a stream already");
  if (info.dwScale == 0 || info.dwRate == 0 || info.dwRate > INT32_MAX || info.dwScale > INT32_MAX)
    return Fail("frame rate out of range");
  d.stream = avformat_new_stream(d.format, nullptr);
  if (d.stream == nullptr) return Fail("out of memory");
  d.stream->time_base = AVRational{static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)};
  d.stream->avg_frame_rate = AVRational{static_cast<int>(info.dwRate), static_cast<int>(info.dwScale)};
  return true;
}

bool AviFile::MakeCompressedStream(AviCodec codec, const AviCompressOptions& options) {
  if (m_pImpl->stream == nullptr) return Fail("no stream");
  if (codec == AviCodec::kMotionJpeg && avcodec_find_encoder(AV_CODEC_ID_MJPEG) == nullptr)
    return Fail("no Motion JPEG encoder");
  m_Codec = codec;
  m_dwQuality = options.dwQuality;
  return true;
}

bool AviFile::SetFormat(const BitmapInfoHeader& header, const RgbQuad* palette) {
  Impl& d = *m_pImpl;
  if (d.stream == nullptr || m_bHeaderWritten) return Fail("no stream, or the format is set already");
  const int bits = header.biBitCount;
  if (header.biWidth <= 0 || header.biHeight <= 0 || StoredFormat(bits) == AV_PIX_FMT_NONE)
    return Fail("not a bottom-up DIB of 8, 24 or 32 bits");
  if (bits == 8 && palette == nullptr) return Fail("an 8-bit format without its palette");
  m_nImageBytes = AviFrameBytes(header.biWidth, header.biHeight, bits);
  if (m_nImageBytes > kAviMaxFrameBytes) return Fail("a frame of more bytes than one sample holds");
  d.header = header;
  AVCodecParameters* par = d.stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->width = header.biWidth;
  par->height = header.biHeight;

  if (m_Codec == AviCodec::kUncompressed) {
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;  // BI_RGB
    par->format = StoredFormat(bits);
    par->bits_per_coded_sample = bits;
    if (bits == 8) {
      // The palette follows the header in the stream format.
      const size_t bytes = kPaletteEntries * sizeof(RgbQuad);
      par->extradata = static_cast<uint8_t*>(av_mallocz(bytes + AV_INPUT_BUFFER_PADDING_SIZE));
      if (par->extradata == nullptr) return Fail("out of memory");
      std::memcpy(par->extradata, palette, bytes);
      par->extradata_size = static_cast<int>(bytes);
    }
  } else {
    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    d.encoder = avcodec_alloc_context3(mjpeg);
    if (d.encoder == nullptr) return Fail("out of memory");
    d.encoder->width = header.biWidth;
    d.encoder->height = header.biHeight;
    d.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    d.encoder->color_range = AVCOL_RANGE_JPEG;  // full-range samples, as JPEG pictures carry them
    // The encoder wants the rate in lowest terms; the muxer stores it so anyway.
    av_reduce(&d.encoder->time_base.num, &d.encoder->time_base.den, d.stream->time_base.num, d.stream->time_base.den,
              INT32_MAX);
    d.encoder->flags |= AV_CODEC_FLAG_QSCALE;
    d.encoder->global_quality = FF_QP2LAMBDA * QscaleForQuality(m_dwQuality);
    // The standard Huffman tables, which every Motion JPEG reader of AVI
    // files knows, rather than tables made for each picture.
    AVDictionary* encoderOptions = nullptr;
    av_dict_set(&encoderOptions, "huffman", "default", 0);
    int ret = avcodec_open2(d.encoder, mjpeg, &encoderOptions);
    av_dict_free(&encoderOptions);
    if (ret < 0) return Fail("Motion JPEG encoder", ret);
    ret = avcodec_parameters_from_context(par, d.encoder);
    if (ret < 0) return Fail("Motion JPEG encoder", ret);
    par->codec_tag = kHandlerMotionJpeg;
    d.picture = av_frame_alloc();
    if (d.picture == nullptr) return Fail("out of memory");
    d.picture->format = AV_PIX_FMT_YUV420P;
    d.picture->width = header.biWidth;
    d.picture->height = header.biHeight;
    d.picture->color_range = AVCOL_RANGE_JPEG;
    ret = av_frame_get_buffer(d.picture, 0);
    if (ret < 0) return Fail("out of memory", ret);
  }
  d.packet = av_packet_alloc();
  if (d.packet == nullptr) return Fail("out of memory");

  AVDictionary* muxerOptions = nullptr;
  av_dict_set(&muxerOptions, "flipped_raw_rgb", "1", 0);  // DIB rows stay bottom-up, as they come
  const int ret = avformat_write_header(d.format, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (ret < 0) return Fail("file header", ret);
  // On disk now: a file-size limit or a full disk fails the start, not a
  // later frame.
  avio_flush(d.format->pb);
  if (d.format->pb->error < 0) return Fail("file header", d.format->pb->error);
  m_bHeaderWritten = true;
  return true;
}

bool AviFile::FillGapBeforeFirstSample(int64_t position) {
  // The muxer itself fills gaps once a first sample is there; a recording
  // that starts later than position 0 gets that first empty sample here.
  if (m_nNextPosition > 0 || position == 0) return true;
  Impl& d = *m_pImpl;
  av_packet_unref(d.packet);
  d.packet->pts = d.packet->dts = 0;
  d.packet->stream_index = 0;
  const int ret = av_write_frame(d.format, d.packet);
  if (ret < 0) return Fail("empty sample", ret);
  m_nNextPosition = 1;
  return true;
}

bool AviFile::Write(int64_t position, const uint8_t* data, uint64_t bytes) {
  if (!m_bHeaderWritten) return Fail("the file has no format");
  if (data == nullptr) return Fail("no frame data");
  if (position < m_nNextPosition) {
    return Fail("sample " + std::to_string(position) + " comes after sample " + std::to_string(m_nNextPosition - 1));
  }
  if (bytes != m_nImageBytes) {
    return Fail("a frame of " + std::to_string(bytes) + " bytes where the format has " + std::to_string(m_nImageBytes));
  }
  if (!FillGapBeforeFirstSample(position)) return false;
  // The size is the format's, at most kAviMaxFrameBytes.
  const bool ok = m_Codec == AviCodec::kUncompressed ? WriteUncompressed(position, data, static_cast<size_t>(bytes))
                                                     : WriteCompressed(position, data);
  if (ok) m_nNextPosition = position + 1;
  return ok;
}

bool AviFile::WriteUncompressed(int64_t position, const uint8_t* data, size_t bytes) {
  Impl& d = *m_pImpl;
  av_packet_unref(d.packet);
  // The caller keeps the frame; the muxer writes it before it returns.
  d.packet->data = const_cast<uint8_t*>(data);
  d.packet->size = static_cast<int>(bytes);
  d.packet->pts = d.packet->dts = position;
  d.packet->flags = AV_PKT_FLAG_KEY;
  d.packet->stream_index = 0;
  const int ret = av_write_frame(d.format, d.packet);
  d.packet->data = nullptr;
  d.packet->size = 0;
  return ret < 0 ? Fail("frame", ret) : true;
}

bool AviFile::WriteCompressed(int64_t position, const uint8_t* data) {
  Impl& d = *m_pImpl;
  int ret = av_frame_make_writable(d.picture);
  if (ret < 0) return Fail("out of memory", ret);
  if (ConvertForEncoder(data, d.header, d.picture) != 0) return Fail("picture conversion");
  d.picture->pts = position;
  d.picture->pict_type = AV_PICTURE_TYPE_I;
  d.picture->quality = d.encoder->global_quality;  // a fixed quantiser takes its scale from each picture
  ret = avcodec_send_frame(d.encoder, d.picture);
  if (ret < 0) return Fail("Motion JPEG encoder", ret);
  av_packet_unref(d.packet);
  ret = avcodec_receive_packet(d.encoder, d.packet);
  if (ret < 0) return Fail("Motion JPEG encoder", ret);
  ret = AddFillBytesBeforeEnd(d.packet);
  if (ret < 0) return Fail("out of memory", ret);
  d.packet->pts = d.packet->dts = position;
  d.packet->flags |= AV_PKT_FLAG_KEY;
  d.packet->stream_index = 0;
  ret = av_write_frame(d.format, d.packet);
  av_packet_unref(d.packet);
  return ret < 0 ? Fail("frame", ret) : true;
}

bool AviFile::Close() {
  Impl& d = *m_pImpl;
  if (!d.file) return true;
  bool ok = true;
  if (m_bHeaderWritten) {
    const int ret = av_write_trailer(d.format);
    if (ret < 0) ok = Fail("index", ret);
  } else {
    ok = Fail("closed before its format was set");
  }
  if (d.format != nullptr && d.format->pb != nullptr) {
    avio_flush(d.format->pb);
    if (d.format->pb->error < 0) ok = Fail("write", d.format->pb->error);
  }
  Release();
  // Only a whole file takes the path's place; the path keeps what it had
  // otherwise.
  if (ok && !d.file->Commit()) ok = Fail(d.file->Problem());
  d.file.reset();
  return ok;
}

void AviFile::Discard() {
  Impl& d = *m_pImpl;
  if (!d.file) return;
  Release();
  d.file.reset();
}

void AviFile::Release() {
  Impl& d = *m_pImpl;
  av_packet_free(&d.packet);
  av_frame_free(&d.picture);
  avcodec_free_context(&d.encoder);
  if (d.format != nullptr) {
    if (d.format->pb != nullptr) {
      av_freep(&d.format->pb->buffer);
      avio_context_free(&d.format->pb);
    }
    avformat_free_context(d.format);
    d.format = nullptr;
    d.stream = nullptr;
  }
  m_bHeaderWritten = false;
}

}  // namespace zvc::platform
