// Captures from the simulated camera, single-threaded: a raw and a colour
// capture of an IMX174 camera's full 1936 x 1216 window looking at colour
// bars, beside a copy of the raw frame. The simulated camera renders its
// scene once per window and readout and copies it into every frame read,
// so a raw capture should cost about a copy plus the library's own work.
// And colour captures beside a running serial preview: each first waits for
// the frame the preview is owed since the capture before it (one frame
// read), so one costs a capture and a read; a capture that missed the
// preview's wake-up would wait out the preview's one-second wait for the
// resume instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "bench_support.h"

namespace {

int g_width = 0, g_height = 0;

bool SetUpCamera() {
  // Ownership marks of this run in a folder of its own.
  const char* temporary = std::getenv("TMPDIR");
  std::string folder =
      std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/zvc_capture_bench_XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return false;
  setenv("ZVCAPI_LOCK_DIR", folder.c_str(), 1);
  if (ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803) != 1 || ZVCSim_SetEepromType(0, 1) != 1 ||
      ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0) != 1 || ZVC_Init() != 1) {
    return false;
  }
  return ZVC_CaptureGetSize(0, &g_width, &g_height) == 1;
}

size_t RawBytes() { return size_t(g_width) * g_height; }

void CaptureRaw(benchmark::State& state) {
  std::vector<uint8_t> frame(RawBytes());
  for (auto _ : state) {
    if (ZVC_CaptureRawData(0, frame.data()) != 1) state.SkipWithError("capture failed");
    benchmark::ClobberMemory();
  }
}

void CaptureColour(benchmark::State& state) {
  std::vector<uint8_t> image(RawBytes() * 3);
  for (auto _ : state) {
    if (ZVC_CaptureRgbData(0, image.data()) != 1) state.SkipWithError("capture failed");
    benchmark::ClobberMemory();
  }
}

void CaptureColourBesideAPreview(benchmark::State& state) {
  std::vector<uint8_t> image(RawBytes() * 3);
  if (ZVC_PreviewStart(0, true) != 1) state.SkipWithError("preview not started");
  for (auto _ : state) {
    if (ZVC_CaptureRgbData(0, image.data()) != 1) state.SkipWithError("capture failed");
    benchmark::ClobberMemory();
  }
  ZVC_PreviewStart(0, false);
}

void CopyRaw(benchmark::State& state) {
  std::vector<uint8_t> a(RawBytes(), 1), b(RawBytes());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
}

const char* const kNames[] = {"raw capture", "colour capture (bilinear)", "colour capture beside a serial preview",
                              "memcpy of a raw frame"};

void Register() {
  zvc_bench::Configure(benchmark::RegisterBenchmark(kNames[0], CaptureRaw));
  zvc_bench::Configure(benchmark::RegisterBenchmark(kNames[1], CaptureColour));
  zvc_bench::Configure(benchmark::RegisterBenchmark(kNames[2], CaptureColourBesideAPreview));
  zvc_bench::Configure(benchmark::RegisterBenchmark(kNames[3], CopyRaw));
}

void PrintTable(const zvc_bench::BestTimes& t) {
  std::printf("\n%d x %d from the simulated camera, 1 thread    ms/frame\n", g_width, g_height);
  for (const char* name : kNames) std::printf("%-45s %10.3f\n", name, t.Ms(name));
  // Under 2: the capture and the preview's frame read it waits for.
  if (t.Ms(kNames[1]) > 0) {
    std::printf("%-45s %10.2f\n", "beside a preview / alone", t.Ms(kNames[2]) / t.Ms(kNames[1]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!SetUpCamera()) {
    std::fprintf(stderr, "no simulated camera\n");
    return 1;
  }
  const int ret = zvc_bench::RunAll(argc, argv, Register, PrintTable);
  ZVC_UnInit();
  return ret;
}
