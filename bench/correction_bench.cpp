// Speed of the software corrections on 1920 x 1200 frames, single-threaded:
// every step on its own, and the whole colour chain of a 24-bit capture
// (gamma on the raw frame, demosaic, then white balance, colour matrix and
// saturation in the one sweep of ApplyColourSteps, as the capture's RGB
// chain runs them) beside the same chain built from OpenCV (LUT, cvtColor,
// multiply, transform, the HLS round trip). Our steps run with their AVX2
// forms where the processor has them, and again with the plain ones.
//
// The frames show a smooth scene with a little noise, as a camera sees the
// world; the hue-and-saturation step is also timed on pure noise, the worst
// case of its 48 MiB table (every pixel a different corner of it).
//
// After the usual report: a table of the median and best time per frame,
// the time net of the copy that gives an in-place step fresh input, the
// speed relative to OpenCV where it has the same step, and the whole
// chain's frame rate relative to four times the IMX174's top frame rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ZVCCfa.h"
#include "bench_support.h"
#include "demosaic/cpu_features.h"
#include "pipeline/corrections/calibration_map.h"
#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/auto/colour_pass.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/corrections/image_corrections.h"

#if defined(ZVC_BENCH_WITH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
constexpr double kMegapixels = kPixels / 1e6;
using zvc_bench::kImx174TopFps;

// The settings of the chain: a gamma of 3, white-balance gains, a colour
// matrix that sharpens colours a little, saturation +32.
constexpr int kGamma = 3;
constexpr float kGains[3] = {1.5f, 1.0f, 1.25f};                                                // B, G, R
constexpr float kMatrix[9] = {1.2f, -0.1f, -0.1f, -0.15f, 1.3f, -0.15f, -0.05f, -0.2f, 1.25f};  // rows R', G', B'
constexpr int kSaturation = 32;

// The library's white balance (three gain tables) and colour matrix steps.
struct GainTables {
  uint8_t table[3][256];  // B, G, R
  GainTables() {
    for (int c = 0; c < 3; ++c) zvc::BuildGainTable(kGains[c], table[c]);
  }
};

void WhiteBalance(uint8_t* bgr, const GainTables& g) {
  zvc::ApplyGainTables(bgr, kWidth, kHeight, 24, false, g.table[2], g.table[1], g.table[0]);
}

void ColourMatrix(uint8_t* bgr) { zvc::ApplyColourMatrix(bgr, kWidth, kHeight, 24, false, kMatrix); }

// A smooth scene with a little noise, as B, G, R, and its RGGB mosaic.
struct Frames {
  std::vector<uint8_t> scene, mosaic, noise, rgb, rgbNoise, work, workRgb, dark;
  std::vector<float> gain;
  std::vector<uint16_t> samples;
  uint8_t table4096[4096];
  Frames()
      : scene(kPixels * 3),
        mosaic(kPixels),
        noise(kPixels),
        rgb(kPixels * 3),
        rgbNoise(kPixels * 3),
        work(kPixels),
        workRgb(kPixels * 3),
        dark(kPixels),
        gain(kPixels),
        samples(kPixels) {
    std::mt19937 rng(1);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = size_t(y) * kWidth + x;
        const int n = int(rng() % 9) - 4;
        const double r = 128 + 100 * std::sin(x / 97.0 + y / 211.0), g = 120 + 90 * std::sin(x / 153.0 - y / 89.0 + 1),
                     b = 110 + 80 * std::cos((x + y) / 131.0);
        scene[3 * i] = uint8_t(std::clamp(b + n, 0.0, 255.0));
        scene[3 * i + 1] = uint8_t(std::clamp(g + n, 0.0, 255.0));
        scene[3 * i + 2] = uint8_t(std::clamp(r + n, 0.0, 255.0));
        const int site = (y & 1) * 2 + (x & 1);  // RGGB
        mosaic[i] = scene[3 * i + (site == 0 ? 2 : site == 3 ? 0 : 1)];
        noise[i] = uint8_t(rng());
        dark[i] = uint8_t(rng() % 16);
        gain[i] = 0.9f + float(rng() % 1000) / 5000.0f;
        samples[i] = uint16_t(rng() % 4096);
      }
    }
    ZVCCFA_Bilinear_RGGB(mosaic.data(), kWidth, kHeight, rgb.data(), 24);
    ZVCCFA_Bilinear_RGGB(noise.data(), kWidth, kHeight, rgbNoise.data(), 24);
    for (int i = 0; i < 4096; ++i) table4096[i] = uint8_t(i >> 4);
  }
};

Frames& Data() {
  static Frames f;
  return f;
}

// The corrections of one camera, set for the chain, their tables built.
zvc::ImageCorrections& Corrections() {
  static zvc::ImageCorrections* c = [] {
    auto* corrections = new zvc::ImageCorrections;
    corrections->GammaSetValue(kGamma);
    corrections->ProcessSaturationSet(kSaturation);
    corrections->HueSaturationSetEnable(true);
    corrections->HueSaturationSet(0, 20, 10, 0);
    std::vector<uint8_t> pixel = {1, 2, 3};
    corrections->RgbData8_Do_Saturation(pixel.data(), 1, 1, 24);  // builds the tables now, not while timed
    corrections->RgbData8_Do_HueSaturation(pixel.data(), 1, 1, 24);
    return corrections;
  }();
  return *c;
}

const GainTables& Gains() {
  static GainTables g;
  return g;
}

// A calibration map of a mild barrel distortion over the frame.
zvc::CalibrationMap& Map() {
  static zvc::CalibrationMap* map = [] {
    auto* m = new zvc::CalibrationMap;
    const float lens[14] = {1400, 0, 960, 0, 1400, 600, 0, 0, 1, -0.12f, 0.03f, 0.0005f, -0.0003f, 0};
    uint8_t header[16] = {0x43, 0x4D, 0, 1};
    const uint32_t w = kWidth, h = kHeight;
    std::memcpy(header + 4, &w, 4);
    std::memcpy(header + 8, &h, 4);
    m->InitCalibrationMap(header, lens);
    m->SetCapture(true);
    return m;
  }();
  return *map;
}

template <class Step>
void Time(benchmark::State& state, Step step) {
  for (auto _ : state) {
    step();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

// The colour steps after demosaicing as the capture's RGB chain hands them
// to ApplyColourSteps (no colour-correct tables: that step is off).
zvc::ColourSteps ChainSteps() {
  zvc::ColourSteps steps;
  steps.gainBlue = Gains().table[0];
  steps.gainGreen = Gains().table[1];
  steps.gainRed = Gains().table[2];
  static const float gains[3] = {kGains[2], kGains[1], kGains[0]};  // R, G, B
  steps.gains = gains;
  steps.matrix = kMatrix;
  steps.saturation = Corrections().Saturation();
  return steps;
}

// The chain as the library runs it: the raw frame arrives (a copy), gamma
// on it in place, the demosaic into the image, then the colour steps in one
// sweep.
void OursChain(Frames& f) {
  std::memcpy(f.work.data(), f.mosaic.data(), kPixels);
  Corrections().RawData8_Lut(f.work.data(), kPixels);
  ZVCCFA_Bilinear_RGGB(f.work.data(), kWidth, kHeight, f.workRgb.data(), 24);
  zvc::ApplyColourSteps(f.workRgb.data(), kWidth, kHeight, 24, false, ChainSteps());
}

// The same chain with a sweep over the image per colour step.
void OursChainStepByStep(Frames& f) {
  std::memcpy(f.work.data(), f.mosaic.data(), kPixels);
  Corrections().RawData8_Lut(f.work.data(), kPixels);
  ZVCCFA_Bilinear_RGGB(f.work.data(), kWidth, kHeight, f.workRgb.data(), 24);
  WhiteBalance(f.workRgb.data(), Gains());
  ColourMatrix(f.workRgb.data());
  Corrections().RgbData8_Do_Saturation(f.workRgb.data(), kWidth, kHeight, 24);
}

#if defined(ZVC_BENCH_WITH_OPENCV)
struct OpenCvChain {
  cv::Mat lut, hlsLut, whiteBalance, matrix;
  cv::Mat raw, bgr, hls;
  OpenCvChain() {
    cv::setNumThreads(0);
    raw.create(kHeight, kWidth, CV_8UC1);
    bgr.create(kHeight, kWidth, CV_8UC3);
    lut.create(1, 256, CV_8U);
    zvc::ByteTable gamma;
    zvc::BuildGammaTable(kGamma, gamma);
    std::memcpy(lut.data, gamma, 256);
    hlsLut.create(1, 256, CV_8UC3);
    const float factor = zvc::SaturationFactor(kSaturation);
    for (int i = 0; i < 256; ++i)
      hlsLut.at<cv::Vec3b>(i) = {uint8_t(i), uint8_t(i), cv::saturate_cast<uint8_t>(i * factor)};
    matrix = cv::Mat(3, 3, CV_32F);
    // cv::transform maps channel vectors in the image's B, G, R order.
    const int order[3] = {2, 1, 0};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) matrix.at<float>(row, col) = kMatrix[order[row] * 3 + order[col]];
    }
  }
  void Gamma(const cv::Mat& mosaic) { cv::LUT(mosaic, lut, raw); }
  void Demosaic() { cv::cvtColor(raw, bgr, cv::COLOR_BayerBG2BGR); }
  void WhiteBalance() { cv::multiply(bgr, cv::Scalar(kGains[0], kGains[1], kGains[2]), bgr); }
  void Matrix() { cv::transform(bgr, bgr, matrix); }
  void Saturation() {
    cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS_FULL);
    cv::LUT(hls, hlsLut, hls);
    cv::cvtColor(hls, bgr, cv::COLOR_HLS2BGR_FULL);
  }
};

OpenCvChain& Cv() {
  static OpenCvChain c;
  return c;
}

cv::Mat MosaicMat() { return cv::Mat(kHeight, kWidth, CV_8UC1, Data().mosaic.data()); }
#endif

// What a step copies before it works in place, to give it fresh input.
enum class Copy { kNone, kRaw, kBgr };

// Which step of the chain a benchmark is, to set ours beside OpenCV's.
struct Entry {
  std::string name;
  std::string reference;  // OpenCV's benchmark of the same step, or empty
  Copy copy;
};

const char* const kRawCopy = "memcpy of a raw frame";
const char* const kBgrCopy = "memcpy of a BGR frame";

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

// The vector forms a benchmark may use: all the processor has (AVX-512 for
// the colour sweep, AVX2), AVX2 at most, or none.
enum class Vectors { kWidest, kAvx2, kNone };

void Add(const std::string& name, const std::string& reference, std::function<void()> step, Vectors vectors,
         Copy copy = Copy::kNone) {
  auto run = [step, vectors](benchmark::State& state) {
    zvc::demosaic::SetAvx2Enabled(vectors != Vectors::kNone);
    zvc::SetColourPassAvx512Enabled(vectors == Vectors::kWidest);
    Time(state, step);
    zvc::demosaic::SetAvx2Enabled(true);
    zvc::SetColourPassAvx512Enabled(true);
  };
  zvc_bench::Configure(benchmark::RegisterBenchmark(name.c_str(), run));
  Entries().push_back({name, reference, copy});
}

// Ours with every vector form and, where a vector form exists, without.
void AddOurs(const std::string& name, const std::string& reference, std::function<void()> step, bool scalarToo,
             Copy copy = Copy::kNone) {
  Add(name, reference, step, Vectors::kWidest, copy);
  if (scalarToo) Add(name + " (plain)", reference, step, Vectors::kNone, copy);
}

// Ours with AVX2 in place of AVX-512, where the processor has AVX-512.
void AddAvx2Form(const std::string& name, const std::string& reference, std::function<void()> step, Copy copy) {
  if (zvc::ColourPassUsesAvx512()) Add(name + " (AVX2)", reference, step, Vectors::kAvx2, copy);
}

void Register() {
  Frames& f = Data();
  Corrections();
  Map();
  const std::string cv = "OpenCV: ";
  AddOurs(
      "gamma (raw table)", cv + "gamma (LUT)",
      [&f] {
        std::memcpy(f.work.data(), f.mosaic.data(), kPixels);
        Corrections().RawData8_Lut(f.work.data(), kPixels);
      },
      false, Copy::kRaw);
  AddOurs(
      "demosaic (bilinear)", cv + "demosaic (cvtColor)",
      [&f] { ZVCCFA_Bilinear_RGGB(f.mosaic.data(), kWidth, kHeight, f.workRgb.data(), 24); }, true);
  AddOurs(
      "white balance (gain tables)", cv + "white balance (multiply)",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
        WhiteBalance(f.workRgb.data(), Gains());
      },
      false, Copy::kBgr);
  AddOurs(
      "colour matrix (3x3 float)", cv + "colour matrix (transform)",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
        ColourMatrix(f.workRgb.data());
      },
      true, Copy::kBgr);
  AddOurs(
      "saturation", cv + "saturation (HLS round trip)",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
        Corrections().RgbData8_Do_Saturation(f.workRgb.data(), kWidth, kHeight, 24);
      },
      false, Copy::kBgr);
  auto sweep = [&f] {
    std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
    zvc::ApplyColourSteps(f.workRgb.data(), kWidth, kHeight, 24, false, ChainSteps());
  };
  AddOurs("colour steps in one sweep", "", sweep, true, Copy::kBgr);
  AddAvx2Form("colour steps in one sweep", "", sweep, Copy::kBgr);
  AddOurs(
      "whole chain", cv + "whole chain", [&f] { OursChain(f); }, true, Copy::kRaw);
  AddAvx2Form(
      "whole chain", cv + "whole chain", [&f] { OursChain(f); }, Copy::kRaw);
  Add(
      "whole chain, a sweep per colour step", cv + "whole chain", [&f] { OursChainStepByStep(f); }, Vectors::kWidest,
      Copy::kRaw);

  AddOurs(
      "hue and saturation (RGB table) on noise", "",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgbNoise.data(), kPixels * 3);
        Corrections().RgbData8_Do_HueSaturation(f.workRgb.data(), kWidth, kHeight, 24);
      },
      false);
  AddOurs(
      "hue and saturation (RGB table)", "",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
        Corrections().RgbData8_Do_HueSaturation(f.workRgb.data(), kWidth, kHeight, 24);
      },
      false);
  AddOurs(
      "colour-correct tables", "",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
        zvc::LookUpChannels(f.workRgb.data(), kPixels, 3, Gains().table[0], Gains().table[1], Gains().table[2]);
      },
      false);
  AddOurs(
      "bad pixels (raw)", "",
      [&f] {
        std::memcpy(f.work.data(), f.mosaic.data(), kPixels);
        zvc::CorrectHotPixels(f.work.data(), kWidth, kHeight, 12, 24);
      },
      true);
  AddOurs(
      "flat field (raw)", "",
      [&f] {
        std::memcpy(f.work.data(), f.mosaic.data(), kPixels);
        zvc::CorrectFlatField(f.work.data(), kPixels, f.dark.data(), f.gain.data());
      },
      true);
  AddOurs(
      "12-to-8 table (16-bit raw)", "",
      [&f] { zvc::LookUp16To8(f.samples.data(), f.work.data(), kPixels, f.table4096); }, false);
  AddOurs(
      "calibration remap (raw)", cv + "remap (raw)",
      [&f] {
        std::memcpy(f.work.data(), f.mosaic.data(), kPixels);
        Map().RawData8_Do_Calibration(f.work.data(), kWidth, kHeight, 0, zvc::kCaptureFov);
      },
      false);
  AddOurs(
      "calibration remap (BGR)", cv + "remap (BGR)",
      [&f] {
        std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3);
        Map().RgbData8_Do_Calibration(f.workRgb.data(), kWidth, kHeight, 24, 1, zvc::kCaptureFov);
      },
      false);
  {
    const std::string name = "hue and saturation table build (up to 8 threads)";
    zvc_bench::Configure(benchmark::RegisterBenchmark(name.c_str(), [](benchmark::State& state) {
                           zvc::ImageCorrections c;
                           c.HueSaturationSetEnable(true);
                           uint8_t px[3] = {1, 2, 3};
                           int hue = 1;
                           for (auto _ : state) {
                             c.HueSaturationSet(0, hue = -hue, 0, 0);
                             c.RgbData8_Do_HueSaturation(px, 1, 1, 24);
                           }
                         })->Iterations(3));
    Entries().push_back({name, "", Copy::kNone});
  }
  AddOurs(
      kBgrCopy, "", [&f] { std::memcpy(f.workRgb.data(), f.rgb.data(), kPixels * 3); }, false);
  AddOurs(
      kRawCopy, "", [&f] { std::memcpy(f.work.data(), f.mosaic.data(), kPixels); }, false);

#if defined(ZVC_BENCH_WITH_OPENCV)
  Add(
      cv + "gamma (LUT)", "", [] { Cv().Gamma(MosaicMat()); }, Vectors::kWidest);
  Add(
      cv + "demosaic (cvtColor)", "", [] { Cv().Demosaic(); }, Vectors::kWidest);
  Add(
      cv + "white balance (multiply)", "",
      [&f] {
        std::memcpy(Cv().bgr.data, f.rgb.data(), kPixels * 3);
        Cv().WhiteBalance();
      },
      Vectors::kWidest);
  Add(
      cv + "colour matrix (transform)", "",
      [&f] {
        std::memcpy(Cv().bgr.data, f.rgb.data(), kPixels * 3);
        Cv().Matrix();
      },
      Vectors::kWidest);
  Add(
      cv + "saturation (HLS round trip)", "",
      [&f] {
        std::memcpy(Cv().bgr.data, f.rgb.data(), kPixels * 3);
        Cv().Saturation();
      },
      Vectors::kWidest);
  Add(
      cv + "whole chain", "",
      [] {
        OpenCvChain& c = Cv();
        c.Gamma(MosaicMat());
        c.Demosaic();
        c.WhiteBalance();
        c.Matrix();
        c.Saturation();
      },
      Vectors::kWidest);
  {
    // OpenCV's fixed-point bilinear remap (maps converted once, as its
    // documentation advises for repeated remaps) against ours.
    static cv::Mat mapXY, mapA, rawOut, bgrOut;
    cv::Mat fx(kHeight, kWidth, CV_32F), fy(kHeight, kWidth, CV_32F);
    const float lens[14] = {1400, 0, 960, 0, 1400, 600, 0, 0, 1, -0.12f, 0.03f, 0.0005f, -0.0003f, 0};
    std::vector<uint16_t> x(kPixels), xf(kPixels), y(kPixels), yf(kPixels);
    zvc::MakeCalibrationMap(lens, kWidth, kHeight, 10, x.data(), xf.data(), y.data(), yf.data());
    for (size_t i = 0; i < kPixels; ++i) {
      fx.at<float>(int(i / kWidth), int(i % kWidth)) = x[i] + xf[i] / 1024.0f;
      fy.at<float>(int(i / kWidth), int(i % kWidth)) = y[i] + yf[i] / 1024.0f;
    }
    cv::convertMaps(fx, fy, mapXY, mapA, CV_16SC2);
    Add(
        cv + "remap (raw)", "", [] { cv::remap(MosaicMat(), rawOut, mapXY, mapA, cv::INTER_LINEAR); },
        Vectors::kWidest);
    Add(
        cv + "remap (BGR)", "",
        [&f] { cv::remap(cv::Mat(kHeight, kWidth, CV_8UC3, f.rgb.data()), bgrOut, mapXY, mapA, cv::INTER_LINEAR); },
        Vectors::kWidest);
  }
#endif
}

void PrintTable(const zvc_bench::BestTimes& t) {
  // Ratios from the medians; the best run beside them.
  std::printf("\n%-52s %9s %9s %9s %9s %10s\n", "1920 x 1200, 1 thread, ms per frame", "median", "best", "net",
              "Mpixel/s", "vs OpenCV");
  for (const Entry& e : Entries()) {
    const double ms = t.MedianMs(e.name);
    if (ms <= 0) continue;
    const double copy = e.copy == Copy::kRaw ? t.MedianMs(kRawCopy) : e.copy == Copy::kBgr ? t.MedianMs(kBgrCopy) : 0.0;
    std::printf("%-52s %9.3f %9.3f", e.name.c_str(), ms, t.Ms(e.name));
    if (copy > 0) {
      std::printf(" %9.3f", ms - copy);
    } else {
      std::printf(" %9s", "");
    }
    std::printf(" %9.0f", kMegapixels * 1e3 / ms);
    const double reference = e.reference.empty() ? 0.0 : t.MedianMs(e.reference);
    if (reference > 0) std::printf(" %9.2fx", reference / ms);
    std::printf("\n");
  }
  std::printf("(net: the median less the median copy that gives an in-place step fresh input)\n");
  const double chain = t.MedianMs("whole chain");
  if (chain > 0) {
    const double goalFps = 4 * kImx174TopFps;
    std::printf(
        "\nWhole chain (median): %.3f ms, %.0f frames/s on one core = %.2fx the goal of 4 x %.1f = %.1f frames/s"
        " (%.2f ms); %.1fx the IMX174's top frame rate\n",
        chain, 1e3 / chain, 1e3 / chain / goalFps, kImx174TopFps, goalFps, 1e3 / goalFps, 1e3 / chain / kImx174TopFps);
    const double reference = t.MedianMs("OpenCV: whole chain");
    if (reference > 0) std::printf("Whole chain vs OpenCV's (median): %.2fx (goal 1.5x)\n", reference / chain);
  }
}

}  // namespace

int main(int argc, char** argv) { return zvc_bench::RunAll(argc, argv, Register, PrintTable); }
