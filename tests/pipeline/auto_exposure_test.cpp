// The software auto exposure frame by frame on scripted scenes (the mean
// brightness a function of the exposure lines), its limits, end conditions
// and callbacks, the sensor's own AE in charge, and the focus callback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "pipeline/auto_control_fake_host.h"
#include "pipeline/auto/auto_exposure.h"

namespace {

using zvc::AutoExposure;
using Scene = std::function<double(int32_t lines)>;
constexpr int kW = 20, kH = 10;

// A raw frame whose mean is the scene's brightness at `lines` (to 1/200).
std::vector<uint8_t> Frame(double mean) {
  std::vector<uint8_t> f(kW * kH);
  const long total = std::lround(mean * f.size());
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = static_cast<uint8_t>(total / long(f.size()) + (long(i) < total % long(f.size()) ? 1 : 0));
  return f;
}

struct Calls {
  std::vector<int> statuses;         // the extended callback
  std::vector<bool> plainSuccesses;  // the plain callback
};

class AutoExposureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ae.AEInit();
    ae.AESetExposureTimeRange(0.1f, 100.0f);  // lines 1..1000
    ae.AESetCallback([](bool ok, int, void* c) { static_cast<Calls*>(c)->plainSuccesses.push_back(ok); }, &calls);
    ae.AESetCallbackEx([](int s, int, void* c) { static_cast<Calls*>(c)->statuses.push_back(s); }, &calls);
  }
  // Runs frames until the run ends or `frames` have passed.
  void Run(const Scene& scene, int frames) {
    for (int i = 0; i < frames; ++i) {
      const auto f = Frame(scene(host.lines));
      ae.RawData8_Do_3A_AE(f.data(), kW, kH, false);
      bool running = false;
      ae.AEGetStatusEx(&running, nullptr, nullptr);
      if (!running) return;
    }
  }

  FakeAutoControlHost host;
  zvc::CameraLog log;
  AutoExposure ae{host, log};
  Calls calls;
};

TEST_F(AutoExposureTest, ReachesTheTargetByRatioThenBySteps) {
  host.lines = 40;
  ASSERT_EQ(ae.AEStart(true, 20, 128), 1);
  Run([](int32_t l) { return std::min(255.0, double(l) * l / 200); }, 200);
  EXPECT_EQ(host.linesWritten, (std::vector<uint32_t>{640, 639, 638, 637, 636, 635, 634, 633, 317, 159}));
  EXPECT_EQ(calls.statuses, (std::vector<int>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0}));
  EXPECT_EQ(calls.plainSuccesses, std::vector<bool>{true});  // never called with 4
}

TEST_F(AutoExposureTest, FromTooBrightItComesDown) {
  host.lines = 900;
  ASSERT_EQ(ae.AEStart(true, 20, 100), 1);
  Run([](int32_t l) { return std::min(255.0, l * 0.5); }, 200);
  ASSERT_FALSE(calls.statuses.empty());
  EXPECT_EQ(calls.statuses.back(), 0);
  EXPECT_LE(std::fabs(host.lines * 0.5 - 100), 10.0);
}

TEST_F(AutoExposureTest, OscillatingBrightnessEndsAfterThreeReversals) {
  host.lines = 100;
  ASSERT_EQ(ae.AEStart(true, 20, 128), 1);
  Run([](int32_t l) { return l % 2 == 0 ? 100.0 : 160.0; }, 200);
  EXPECT_EQ(host.linesWritten, (std::vector<uint32_t>{128, 163, 162, 163, 162}));
  EXPECT_EQ(calls.statuses.back(), 2);
}

TEST_F(AutoExposureTest, AtItsBoundItStopsOrGoesOnWhenContinuous) {
  const Scene dark = [](int32_t) { return 20.0; };
  host.lines = 1000;
  ASSERT_EQ(ae.AEStart(true, 20, 128), 1);
  Run(dark, 10);
  EXPECT_TRUE(host.linesWritten.empty());
  EXPECT_EQ(calls.statuses, std::vector<int>{3});
  EXPECT_EQ(calls.plainSuccesses, std::vector<bool>{false});
  // Continuous: status 7 leaves the counter, so every frame runs again.
  calls = {};
  ASSERT_EQ(ae.AEStartEx(true), 1);
  ASSERT_EQ(ae.AESetMaxCount(-1), 1);
  Run(dark, 3);
  EXPECT_EQ(calls.statuses, (std::vector<int>{7, 7, 7}));
}

TEST_F(AutoExposureTest, ABlackFrameAsksForTheLongestExposure) {
  host.lines = 100;
  ASSERT_EQ(ae.AEStart(true, 20, 128), 1);
  Run([](int32_t) { return 0.0; }, 10);
  EXPECT_EQ(host.linesWritten, std::vector<uint32_t>{1000});
  EXPECT_EQ(calls.statuses, (std::vector<int>{4, 3}));
}

TEST_F(AutoExposureTest, GivesUpAfterItsCount) {
  host.sensorMaxMs = 1e6f;
  ae.AESetExposureTimeRange(0.1f, 1e6f);
  const Scene dim = [](int32_t) { return 107.0; };  // never reached, never at a bound
  struct Row {
    bool viaStart;
    int count, changes;
  } rows[] = {{true, 10, 50}, {false, 10, 10}, {true, 0, 0}};
  for (const Row& row : rows) {
    host.lines = 100;
    host.linesWritten.clear();
    calls = {};
    ASSERT_EQ(ae.AEStart(true, row.viaStart ? row.count : 99, 128), 1);
    if (!row.viaStart) ae.AESetMaxCount(row.count);
    Run(dim, 1000);
    EXPECT_EQ(int(host.linesWritten.size()), row.changes) << row.count;
    EXPECT_EQ(calls.statuses.back(), 1);
  }
}

// The counter counts frames; a run gives up at its first iteration whose
// counter divided by 5 (2 in trigger mode 2) reaches five times the count
// AEStart was given, by 3 in every mode in the 32-bit library.
TEST_F(AutoExposureTest, GivesUpByTheRuleOfEachLibrary) {
  const Scene dim = [](int32_t) { return 107.0; };
  struct Row {
    const zvc::BuildProfile& profile;
    int triggerMode, changes;
  } rows[] = {{zvc::kProfile64, 0, 10}, {zvc::kProfile64, 2, 10}, {zvc::kProfile32, 0, 6}, {zvc::kProfile32, 2, 15}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.profile.debug32 ? "32-bit" : "64-bit");
    FakeAutoControlHost rowHost;
    rowHost.sensorMaxMs = 1e6f;
    rowHost.triggerMode = row.triggerMode;
    rowHost.lines = 100;
    AutoExposure rowAe{rowHost, log, row.profile};
    rowAe.AEInit();
    rowAe.AESetExposureTimeRange(0.1f, 1e6f);
    ASSERT_EQ(rowAe.AEStart(true, 2, 128), 1);
    for (int i = 0; i < 1000; ++i) {
      const auto f = Frame(dim(rowHost.lines));
      rowAe.RawData8_Do_3A_AE(f.data(), kW, kH, false);
      bool running = false;
      rowAe.AEGetStatusEx(&running, nullptr, nullptr);
      if (!running) break;
    }
    EXPECT_EQ(int(rowHost.linesWritten.size()), row.changes) << row.triggerMode;
  }
}

TEST_F(AutoExposureTest, IteratesOnEveryFifthFrameOrEverySecondWithSoftwareTrigger) {
  const Scene dim = [](int32_t) { return 107.0; };
  host.sensorMaxMs = 1e6f;
  ae.AESetExposureTimeRange(0.1f, 1e6f);
  for (int mode : {0, 2}) {
    host.triggerMode = mode;
    calls = {};
    ASSERT_EQ(ae.AEStart(true, 100, 128), 1);
    Run(dim, 20);
    EXPECT_EQ(calls.statuses.size(), mode == 2 ? 10u : 4u) << mode;
  }
}

TEST_F(AutoExposureTest, WhileTheSensorsOwnAeIsInChargeEveryFrameReports) {
  host.aecAnswer = RET_SUCCESS;
  host.aecOn = true;
  AutoExposure hardware(host, log);
  hardware.AEInit();
  bool running = false;
  int count = 0;
  hardware.AEGetStatusEx(&running, &count, nullptr);
  EXPECT_TRUE(running);
  EXPECT_EQ(count, -1);
  hardware.AESetCallbackEx([](int s, int, void* c) { static_cast<Calls*>(c)->statuses.push_back(s); }, &calls);
  hardware.AESetCallback([](bool ok, int, void* c) { static_cast<Calls*>(c)->plainSuccesses.push_back(ok); }, &calls);
  const auto f = Frame(30);
  for (int i = 0; i < 3; ++i) hardware.RawData8_Do_3A_AE(f.data(), kW, kH, false);
  EXPECT_EQ(calls.statuses, (std::vector<int>{4, 4, 4}));
  EXPECT_TRUE(calls.plainSuccesses.empty());
  EXPECT_TRUE(host.linesWritten.empty());
  EXPECT_EQ(hardware.AESetMaxCount(10), 1);
  hardware.AEGetStatusEx(nullptr, &count, nullptr);
  EXPECT_EQ(count, -1);
}

// A sensor with an AE window of its own gives the region its start, is
// given every region set, and its window is what reads back; without one
// the region starts as the capture frame and reads back as set.
TEST_F(AutoExposureTest, TheRegionFollowsTheSensorsOwnWindow) {
  auto region = [](const AutoExposure& e) {
    std::vector<int> r(4);
    e.AEGetRegion(&r[0], &r[1], &r[2], &r[3], nullptr);
    return r;
  };
  EXPECT_EQ(region(ae), (std::vector<int>{0, 0, host.captureWidth, host.captureHeight}));
  ASSERT_EQ(ae.AESetRegion(3, 5, 21, 11), 1);
  EXPECT_EQ(region(ae), (std::vector<int>{3, 5, 21, 11}));

  host.aecAnswer = RET_SUCCESS;
  AutoExposure windowed(host, log);
  windowed.AEInit();
  EXPECT_EQ(region(windowed), (std::vector<int>{2, 4, 40, 20}));
  ASSERT_EQ(windowed.AESetRegion(6, 8, 30, 10), 1);
  EXPECT_EQ(std::vector<int>(host.sensorRegion, host.sensorRegion + 4), (std::vector<int>{6, 8, 30, 10}));
  host.sensorRegion[0] = 7;  // as the sensor holds it
  EXPECT_EQ(region(windowed), (std::vector<int>{7, 8, 30, 10}));
}

TEST_F(AutoExposureTest, SettersStoreAsTheyAreDefined) {
  bool running = false;
  int count = 0, target = 0;
  ASSERT_EQ(ae.AEStart(true, 10, 300), 1);
  ae.AEGetStatusEx(&running, &count, &target);
  EXPECT_TRUE(running);
  EXPECT_EQ(count, 50);
  EXPECT_EQ(target, 300);  // unchecked here ...
  ASSERT_EQ(ae.AESetTarget(300), 1);
  ae.AEGetStatusEx(nullptr, nullptr, &target);
  EXPECT_EQ(target, 255);  // ... clamped here
  ASSERT_EQ(ae.AESetMaxCount(10), 1);
  ae.AEGetStatusEx(nullptr, &count, nullptr);
  EXPECT_EQ(count, 10);
  float ratio = -1;
  for (auto [in, out] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}}) {
    ae.AESetPeakAveRatio(in);
    ae.AEGetPeakAveRatio(&ratio);
    EXPECT_EQ(ratio, out);
  }
  float low = 0, high = 0;
  ae.AESetExposureTimeRange(0.01f, 500.0f);  // cut to the sensor's 0.1 .. 100
  ae.AEGetExposureTimeRange(&low, &high);
  EXPECT_EQ(low, 0.1f);
  EXPECT_EQ(high, 100.0f);
  host.type = 28;  // a sensor whose own AE takes no target
  EXPECT_EQ(ae.AESetTarget(50), -3);
}

// A value that is no number is refused and changes nothing (a peak ratio
// of NaN made every mean NaN, and the run went to an exposure bound).
TEST_F(AutoExposureTest, ValuesThatAreNoNumberAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(ae.AESetPeakAveRatio(0.25f), 1);
  EXPECT_EQ(ae.AESetPeakAveRatio(nan), -1);
  EXPECT_EQ(ae.AESetExposureTimeRange(nan, 50.0f), -1);
  float ratio = -1, low = 0, high = 0;
  ae.AEGetPeakAveRatio(&ratio);
  EXPECT_EQ(ratio, 0.25f);
  ae.AEGetExposureTimeRange(&low, &high);
  EXPECT_EQ(high, 100.0f);
  host.lines = 500;
  ASSERT_EQ(ae.AEStart(true, 10, 128), 1);
  Run([](int32_t) { return 128.0; }, 1);
  EXPECT_EQ(calls.statuses, std::vector<int>{0}) << "in range at once";
  EXPECT_EQ(host.lines, 500);
}

TEST_F(AutoExposureTest, ASmallFrameIsNotMeasured) {
  ASSERT_EQ(ae.AEStart(true, 10, 128), 1);
  const std::vector<uint8_t> line(2 * 640, 30);
  ae.RawData8_Do_3A_AE(line.data(), 640, 2, false);
  EXPECT_TRUE(calls.statuses.empty());
}

TEST_F(AutoExposureTest, FocusFigureOnEveryFrameWhileStarted) {
  std::vector<int> figures;
  ae.AFInit();
  ae.AFSetCallback([](int s, void* c) { static_cast<std::vector<int>*>(c)->push_back(s); }, &figures);
  const auto flat = Frame(60);
  ae.RawData8_Do_3A_AF(flat.data(), kW, kH, false);
  EXPECT_TRUE(figures.empty());
  ae.AFStart(true);
  ae.RawData8_Do_3A_AF(flat.data(), kW, kH, false);
  ae.RawData8_Do_3A_AF(flat.data(), kW, kH, false);
  EXPECT_EQ(figures, (std::vector<int>{0, 0}));
}

}  // namespace
