// Motion JPEG recording of full-size IMX174 frames (1936 x 1216) at quality
// 8000, single-threaded: a frame recorded through ZVC_RecordAddOneFrame
// (conversion to Y'CbCr, encoding, writing into the file) beside
// libavcodec's Motion JPEG encoder alone, set up as the recorder sets it
// up, on the same picture already converted. Colour (24-bit) and grey
// (8-bit) frames, all four timed interleaved in one run.
//
// The pictures are the simulated camera's smooth gradient, without noise:
// the cheapest for the encoder, so the recorder's own share shows most.
//
// After the usual report: the median and best CPU time per frame of each
// (the machine may be shared: waits for a core are left out), the ratio of
// a recorded frame to the bare encoder, and the frames per second a
// recording keeps up with on a core of its own, against the IMX174's top
// frame rate; then the wall-clock medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "bench_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}
#include <libyuv/convert.h>

namespace {

constexpr uint32_t kQuality = 8000;
// The JPEG quantiser scale the recorder maps quality 8000 onto (0..10000
// onto 31..2).
constexpr int kQscale = 8;

struct Kind {
  const char* name;
  int bits;
  int camera;  // the simulated camera whose recorder records this kind
};
const Kind kKinds[] = {{"colour", 24, 0}, {"grey", 8, 1}};

int g_width = 0, g_height = 0;
std::vector<uint8_t> g_frames[2];  // bottom-up DIBs, as the application hands them over
std::string g_folder;

std::string Name(const Kind& kind, const char* what) { return std::string(kind.name) + ": " + what; }

// Two cameras recording into files of a folder of this run, with the
// compressor options a dialog would have stored: Motion JPEG at kQuality.
bool SetUp() {
  char folder[] = "/tmp/zvc_recording_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  g_folder = folder;
  setenv("ZVCAPI_LOCK_DIR", folder, 1);
  setenv("XDG_CONFIG_HOME", folder, 1);
  std::filesystem::create_directories(g_folder + "/zvcapi");
  char quality[16];
  std::snprintf(quality, sizeof quality, "%08x", kQuality);
  std::ofstream(g_folder + "/zvcapi/user.reg") << "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n"
                                               << "\"fccHandler\"=dword:47504a4d\n"  // "MJPG"
                                               << "\"dwQuality\"=dword:" << quality << "\n";
  for (const Kind& kind : kKinds) {
    if (ZVCSim_PlugCamera(kind.camera, 86, 1 + kind.camera, 0x1418, 0x1803) != 1 ||
        ZVCSim_SetScene(kind.camera, ZVCSIM_SCENE_GRADIENT, 0) != 1) {
      return false;
    }
  }
  if (ZVC_Init() != 1 || ZVC_CaptureGetSize(0, &g_width, &g_height) != 1) return false;
  const size_t pixels = size_t(g_width) * g_height;
  std::vector<uint8_t>& colour = g_frames[0];
  colour.resize(pixels * 3);
  if (ZVC_CaptureRgbData(0, colour.data()) != 1) return false;
  // The grey frame: the colour frame's luma.
  std::vector<uint8_t>& grey = g_frames[1];
  grey.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &colour[3 * i];
    grey[i] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
  }
  for (const Kind& kind : kKinds) {
    const std::string path = g_folder + "/" + kind.name + ".avi";
    if (ZVC_RecordStartExEx(kind.camera, true, 79.6f, g_width, g_height, kind.bits, path.c_str(), false) != 1)
      return false;
  }
  return true;
}

// Each recording runs through the whole program; every benchmark run adds
// its frames after the ones already there.
void RecordedFrame(benchmark::State& state, int k) {
  static int position[2] = {0, 0};
  const Kind& kind = kKinds[k];
  for (auto _ : state) {
    if (ZVC_RecordAddOneFrame(kind.camera, g_frames[k].data(), position[k]++, g_width, g_height, kind.bits) != 1)
      state.SkipWithError("frame not recorded");
  }
}

// libavcodec's Motion JPEG encoder with the recorder's settings, and the
// frame as the picture it takes (converted once, outside the timing).
class BareEncoder {
 public:
  BareEncoder(const Kind& kind, const std::vector<uint8_t>& dib) {
    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    m_pEncoder = avcodec_alloc_context3(mjpeg);
    m_pPicture = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (mjpeg == nullptr || m_pEncoder == nullptr || m_pPicture == nullptr || m_pPacket == nullptr) return;
    m_pEncoder->width = m_pPicture->width = g_width;
    m_pEncoder->height = m_pPicture->height = g_height;
    m_pEncoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_pPicture->format = AV_PIX_FMT_YUV420P;
    m_pEncoder->color_range = m_pPicture->color_range = AVCOL_RANGE_JPEG;
    m_pEncoder->time_base = AVRational{5, 398};  // 79.6 frames per second
    m_pEncoder->flags |= AV_CODEC_FLAG_QSCALE;
    m_pEncoder->global_quality = FF_QP2LAMBDA * kQscale;
    m_pPicture->quality = m_pEncoder->global_quality;
    m_pPicture->pict_type = AV_PICTURE_TYPE_I;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "huffman", "default", 0);
    const bool open = avcodec_open2(m_pEncoder, mjpeg, &options) == 0;
    av_dict_free(&options);
    if (!open || av_frame_get_buffer(m_pPicture, 0) != 0) return;
    uint8_t* const* plane = m_pPicture->data;
    const int* stride = m_pPicture->linesize;
    const int converted = kind.bits == 8 ? libyuv::I400ToI420(dib.data(), g_width, plane[0], stride[0], plane[1],
                                                              stride[1], plane[2], stride[2], g_width, -g_height)
                                         : libyuv::RGB24ToJ420(dib.data(), g_width * 3, plane[0], stride[0], plane[1],
                                                               stride[1], plane[2], stride[2], g_width, -g_height);
    m_bReady = converted == 0;
  }
  ~BareEncoder() {
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pPicture);
    avcodec_free_context(&m_pEncoder);
  }
  BareEncoder(const BareEncoder&) = delete;
  BareEncoder& operator=(const BareEncoder&) = delete;

  bool Encode() {
    if (!m_bReady || av_frame_make_writable(m_pPicture) != 0) return false;
    m_pPicture->pts = m_nPts++;
    if (avcodec_send_frame(m_pEncoder, m_pPicture) != 0 || avcodec_receive_packet(m_pEncoder, m_pPacket) != 0)
      return false;
    av_packet_unref(m_pPacket);
    return true;
  }

 private:
  AVCodecContext* m_pEncoder = nullptr;
  AVFrame* m_pPicture = nullptr;
  AVPacket* m_pPacket = nullptr;
  int64_t m_nPts = 0;
  bool m_bReady = false;
};

void BareEncoderFrame(benchmark::State& state, int k) {
  BareEncoder encoder(kKinds[k], g_frames[k]);
  for (auto _ : state) {
    if (!encoder.Encode()) state.SkipWithError("encoder failed");
  }
}

void Register() {
  for (int k = 0; k < 2; ++k) {
    zvc_bench::Configure(benchmark::RegisterBenchmark(Name(kKinds[k], "recorded frame").c_str(), RecordedFrame, k));
    zvc_bench::Configure(benchmark::RegisterBenchmark(Name(kKinds[k], "bare encoder").c_str(), BareEncoderFrame, k));
  }
}

void PrintTable(const zvc_bench::BestTimes& t) {
  std::printf("\n%d x %d, Motion JPEG at quality %u, 1 thread, CPU time of the thread\n", g_width, g_height, kQuality);
  std::printf("%-8s %19s %19s %19s %22s\n", "", "recorded ms/frame", "bare encoder", "recorded / bare",
              "recorded frames/s");
  std::printf("%-8s %9s %9s %9s %9s %9s %9s %9s %12s\n", "", "median", "best", "median", "best", "median", "best",
              "median", "of the top");
  for (const Kind& kind : kKinds) {
    const std::string recorded = Name(kind, "recorded frame"), bare = Name(kind, "bare encoder");
    const double median = t.MedianCpuMs(recorded), bareMedian = t.MedianCpuMs(bare);
    if (median <= 0 || bareMedian <= 0) continue;
    std::printf("%-8s %9.3f %9.3f %9.3f %9.3f %9.2f %9.2f %9.1f %11.2fx\n", kind.name, median, t.CpuMs(recorded),
                bareMedian, t.CpuMs(bare), median / bareMedian, t.CpuMs(recorded) / t.CpuMs(bare), 1e3 / median,
                1e3 / median / zvc_bench::kImx174TopFps);
  }
  std::printf("(of the top: against the IMX174's top frame rate, %.1f frames/s, on a core of its own)\n",
              zvc_bench::kImx174TopFps);
  for (const Kind& kind : kKinds) {
    const double median = t.MedianMs(Name(kind, "recorded frame")), bareMedian = t.MedianMs(Name(kind, "bare encoder"));
    if (median <= 0 || bareMedian <= 0) continue;
    std::printf("wall clock, %-6s: recorded %.3f ms, bare %.3f ms, ratio %.2f (medians)\n", kind.name, median,
                bareMedian, median / bareMedian);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool ready = SetUp();
  int ret = 1;
  if (ready) {
    ret = zvc_bench::RunAll(argc, argv, Register, PrintTable);
  } else {
    std::fprintf(stderr, "no simulated cameras, or a recording did not start\n");
  }
  for (const Kind& kind : kKinds) ZVC_RecordStartExEx(kind.camera, false, 0.0f, 0, 0, 0, nullptr, false);
  ZVC_UnInit();
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder);
  return ret;
}
