// Demosaicing speed on one 1920 x 1200 8-bit mosaic to 24-bit B, G, R,
// single-threaded: every algorithm, the same conversions by OpenCV and
// libdc1394 where they are installed, and a memcpy of the output size as the
// floor. After the usual report, a table of Mpixel/s (best of the
// repetitions) and of each member's speed relative to OpenCV's bilinear
// (nearest neighbour, bilinear) or edge-aware (edge sensing, Laplacian,
// smooth hue) conversion. Our members run with the AVX2 kernels where the
// processor has them, and again with the scalar ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ZVCCfa.h"
#include "bench_support.h"
#include "demosaic/cpu_features.h"

#if defined(ZVC_BENCH_WITH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if defined(ZVC_BENCH_WITH_DC1394)
extern "C" {
#include <dc1394/conversions.h>
}
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
// A double, so it feeds both the item count and the Mpixel/s column: 2,304,000 pixels at 2 ms a
// frame prints 2304000 / (2 × 1e3) = 1152.
constexpr double kPixels = double(kWidth) * kHeight;

// The mosaic is random bytes from a fixed seed, so every run and every member sees the same input;
// out holds three bytes a pixel and copy is the memcpy's destination of the same size.
struct Buffers {
  std::vector<uint8_t> raw;
  std::vector<uint8_t> out;
  std::vector<uint8_t> copy;
  Buffers() : raw(size_t(kWidth) * kHeight), out(raw.size() * 3, 1), copy(out.size(), 2) {
    std::mt19937 rng(1);
    for (uint8_t& v : raw) v = static_cast<uint8_t>(rng());
  }
};

// A function-local static, built on first use outside any timed loop and shared by every
// benchmark, so all members read the same mosaic and write the same output.
Buffers& Data() {
  static Buffers b;
  return b;
}

using Member = int (*)(uint8_t*, int, int, uint8_t*, uint16_t);

// The AVX2 switch is global: it is set before the loop and turned back on after it, so a scalar
// run does not leave the next benchmark scalar. The member's return value is not checked.
void Run(benchmark::State& state, Member member, bool avx2) {
  zvc::demosaic::SetAvx2Enabled(avx2);
  Buffers& b = Data();
  for (auto _ : state) {
    // 24 asks for 24-bit B, G, R output.
    member(b.raw.data(), kWidth, kHeight, b.out.data(), 24);
    benchmark::DoNotOptimize(b.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
  zvc::demosaic::SetAvx2Enabled(true);
}

// The floor: one output-sized copy per iteration, counted in pixels like the members so the
// Mpixel/s columns compare.
void Memcpy(benchmark::State& state) {
  Buffers& b = Data();
  for (auto _ : state) {
    std::memcpy(b.copy.data(), b.out.data(), b.out.size());
    benchmark::DoNotOptimize(b.copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

#if defined(ZVC_BENCH_WITH_OPENCV)
void OpenCv(benchmark::State& state, int code) {
  // Zero threads keeps OpenCV on the calling thread, matching our single-threaded members.
  cv::setNumThreads(0);
  Buffers& b = Data();
  // Both Mats wrap the shared buffers, so OpenCV reads the same mosaic and writes where our
  // members write.
  const cv::Mat mosaic(kHeight, kWidth, CV_8UC1, b.raw.data());
  cv::Mat out(kHeight, kWidth, CV_8UC3, b.out.data());
  for (auto _ : state) {
    cv::cvtColor(mosaic, out, code);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
#endif

#if defined(ZVC_BENCH_WITH_DC1394)
void Dc1394(benchmark::State& state, dc1394bayer_method_t method) {
  Buffers& b = Data();
  for (auto _ : state) {
    // libdc1394 is told the same RGGB layout the members assume.
    dc1394_bayer_decoding_8bit(b.raw.data(), b.out.data(), kWidth, kHeight, DC1394_COLOR_FILTER_RGGB, method);
    benchmark::DoNotOptimize(b.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
#endif

// Which reference each of our members is held against.
enum class Class { kSimple, kEdgeAware, kReference };

struct Entry {
  std::string name;
  Class cls;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

using zvc_bench::Configure;

// Each member is registered twice, first with AVX2 under its own name, then scalar under the name
// plus " (scalar)"; Entries keeps that order, which is the table's order.
void AddMember(const char* name, Member member, Class cls) {
  for (const bool avx2 : {true, false}) {
    const std::string full = std::string(name) + (avx2 ? "" : " (scalar)");
    Configure(benchmark::RegisterBenchmark(full.c_str(), Run, member, avx2));
    Entries().push_back({full, cls});
  }
}

// Reference entries are listed in the table but get no speed ratio.
void AddReference(const char* name, void (*fn)(benchmark::State&)) {
  Configure(benchmark::RegisterBenchmark(name, fn));
  Entries().push_back({name, Class::kReference});
}

// The OpenCV and libdc1394 references exist only when built with them; without OpenCV every ratio
// is left out.
void Register() {
  AddMember("ZVCCFA_NearestNeighbor_RGGB", ZVCCFA_NearestNeighbor_RGGB, Class::kSimple);
  AddMember("ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB", ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB, Class::kSimple);
  AddMember("ZVCCFA_Bilinear_RGGB", ZVCCFA_Bilinear_RGGB, Class::kSimple);
  AddMember("ZVCCFA_Bilinear_RGGB_Flip", ZVCCFA_Bilinear_RGGB_Flip, Class::kSimple);
  AddMember("ZVCCFA_FastBilinear_RGGB", ZVCCFA_FastBilinear_RGGB, Class::kSimple);
  AddMember("ZVCCFA_EdgeSensing1_GRBG", ZVCCFA_EdgeSensing1_GRBG, Class::kEdgeAware);
  AddMember("ZVCCFA_EdgeSensing2_RGGB", ZVCCFA_EdgeSensing2_RGGB, Class::kEdgeAware);
  AddMember("ZVCCFA_Laplacian_RGGB", ZVCCFA_Laplacian_RGGB, Class::kEdgeAware);
  AddMember("ZVCCFA_SmoothHue_RGGB", ZVCCFA_SmoothHue_RGGB, Class::kEdgeAware);
#if defined(ZVC_BENCH_WITH_OPENCV)
  AddReference("OpenCV bilinear", [](benchmark::State& s) { OpenCv(s, cv::COLOR_BayerBG2BGR); });
  AddReference("OpenCV edge-aware", [](benchmark::State& s) { OpenCv(s, cv::COLOR_BayerBG2BGR_EA); });
#endif
#if defined(ZVC_BENCH_WITH_DC1394)
  AddReference("libdc1394 bilinear", [](benchmark::State& s) { Dc1394(s, DC1394_BAYER_METHOD_BILINEAR); });
  AddReference("libdc1394 edge sense", [](benchmark::State& s) { Dc1394(s, DC1394_BAYER_METHOD_EDGESENSE); });
#endif
  AddReference("memcpy of the output", Memcpy);
}

// Times are the best of the repetitions; an entry without a positive time is skipped.
void PrintTable(const zvc_bench::BestTimes& c) {
  const auto find = [&](const std::string& n) { return c.Ms(n); };
  const double simpleRef = find("OpenCV bilinear");
  const double edgeRef = find("OpenCV edge-aware");
  std::printf("\n%-50s %10s %10s %16s\n", "1920 x 1200, 8-bit to 24-bit, 1 thread", "ms/frame", "Mpixel/s",
              "speed vs OpenCV");
  for (const Entry& e : Entries()) {
    const double ms = find(e.name);
    if (ms <= 0) continue;
    std::printf("%-50s %10.3f %10.0f", e.name.c_str(), ms, kPixels / (ms * 1e3));
    // Simple members are held against OpenCV's bilinear, edge-aware ones against its edge-aware
    // conversion, references against nothing.
    const double ref = e.cls == Class::kSimple ? simpleRef : e.cls == Class::kEdgeAware ? edgeRef : 0.0;
    if (ref > 0) {
      // Above 1 means ours is faster: OpenCV at 4 ms against ours at 2 ms prints 2.00x.
      std::printf(" %8.2fx (%s)", ref / ms, e.cls == Class::kSimple ? "bilinear" : "edge-aware");
    }
    std::printf("\n");
  }
}

}  // namespace

// RunAll calls Register, runs the benchmarks and hands their times to PrintTable.
int main(int argc, char** argv) { return zvc_bench::RunAll(argc, argv, Register, PrintTable); }
