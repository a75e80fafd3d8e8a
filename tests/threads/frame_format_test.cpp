// A frame's whole format (window, 16-bit samples, image format) against
// calls that change it from other threads: a capture reads, sizes its
// buffers and converts with the format it began with, and a change waits
// for it (the sanitizer build reports any write past a buffer); from a
// preview callback a change of the frames' size answers -6 while the
// preview runs or is being stopped.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "api/library_fixture.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kSixteenBitCamera = 46;  // takes 16-bit transfer, runs a preview
constexpr int kWindowCamera = 54;      // takes any window
constexpr int kRounds = 300;
constexpr int kWatchdogSeconds = 300;

int Status() {
  int status = -1;
  ZVC_PreviewGetStatus(0, &status);
  return status;
}

struct ChangeAgainstCapture {
  const char* name;
  std::function<int(int round)> change;
  std::function<int(uint8_t* buffer)> capture;
};

class FrameFormat : public LibraryTest, public ::testing::WithParamInterface<ChangeAgainstCapture> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kSixteenBitCamera, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_PreviewSetMode(0, 1), 1);  // colour captures convert
  }
};

// A buffer that holds the largest frame any of the formats makes: 16-bit
// samples demosaiced into four 16-bit values per pixel.
std::vector<uint8_t> LargestFrame() {
  int width = 0, height = 0;
  ZVC_CaptureGetSize(0, &width, &height);
  return std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 8);
}

TEST_P(FrameFormat, ACaptureKeepsOneFormatWhileAnotherThreadChangesIt) {
  const ChangeAgainstCapture& pair = GetParam();
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick(pair.name);
  std::vector<uint8_t> frame = LargestFrame();
  // Each round the two calls meet behind the barrier and overlap.
  TwoThreadBarrier barrier;
  int failedCaptures = 0, lastFailure = 0;
  std::thread captures([&] {
    for (int round = 0; round < kRounds; ++round) {
      barrier.Arrive();
      const int ret = pair.capture(frame.data());
      if (ret != 1) {
        ++failedCaptures;
        lastFailure = ret;
      }
    }
  });
  int failedChanges = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Progress: a round begun (its capture and change came back).
    watchdog.Kick(std::string(pair.name) + ", round " + std::to_string(round));
    barrier.Arrive();
    if (pair.change(round) != 1) ++failedChanges;
  }
  captures.join();
  EXPECT_EQ(failedChanges, 0);
  EXPECT_EQ(failedCaptures, 0) << "last failure " << lastFailure;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, FrameFormat,
    ::testing::Values(ChangeAgainstCapture{"SixteenBitTransferAgainstRawCaptures",
                                           [](int round) { return ZVC_SetData16Bits(0, round % 2 == 0); },
                                           [](uint8_t* buffer) { return ZVC_CaptureRawData(0, buffer); }},
                      ChangeAgainstCapture{"SixteenBitTransferAgainstColourCaptures",
                                           [](int round) { return ZVC_SetData16Bits(0, round % 2 == 0); },
                                           [](uint8_t* buffer) { return ZVC_CaptureRgbData(0, buffer); }},
                      ChangeAgainstCapture{"SixteenBitFormatsAgainstColourCaptures",
                                           [](int round) { return ZVC_SetImageFormat(0, round % 2 == 0 ? 8 : 2); },
                                           [](uint8_t* buffer) { return ZVC_CaptureRgbData(0, buffer); }}),
    [](const ::testing::TestParamInfo<ChangeAgainstCapture>& info) { return std::string(info.param.name); });

// A preview callback that changes the frames' size while another thread
// stops its preview: the stop has begun (the status is 0) but the run still
// reads until its callbacks are parked. The change answers -6 and changes
// nothing.
struct SizeChange {
  const char* name;
  int camera;
  std::function<int()> change;
  std::function<bool()> unchanged;
};

struct CallbackDuringStop {
  const SizeChange* change = nullptr;
  std::atomic<bool> armed{false}, entered{false};
  std::atomic<int> answer{0};
};

void ChangeOnceTheStopBegan(unsigned char*, int, int, int, void* context) {
  auto* c = static_cast<CallbackDuringStop*>(context);
  if (!c->armed.exchange(false)) return;
  c->entered = true;
  // The stop has begun once the status says so; it cannot end before this
  // callback returns.
  while (Status() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  c->answer = c->change->change();
}

bool SixteenBitOff() {
  int width = 0, height = 0, bits = 0, bitsPerSample = 0;
  return ZVC_CaptureGetSizeExEx(0, &width, &height, &bits, &bitsPerSample) == 1 && bitsPerSample == 8;
}

bool PreviewWindowIs320x240() {
  int width = 0, height = 0;
  return ZVC_PreviewGetSize(0, &width, &height) == 1 && width == 320 && height == 240;
}

const SizeChange kSizeChanges[] = {
    {"SixteenBitFormat", kSixteenBitCamera, [] { return ZVC_SetImageFormat(0, 6); }, SixteenBitOff},
    {"SixteenBitTransfer", kSixteenBitCamera, [] { return ZVC_SetData16Bits(0, true); }, SixteenBitOff},
    {"PreviewWindowOfAnotherSize", kWindowCamera, [] { return ZVC_PreviewSetFieldOfView(0, 0, 0, 640, 480, 0, 0); },
     PreviewWindowIs320x240},
};

class SizeChangeFromACallback : public LibraryTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(SizeChangeFromACallback, DuringAnotherThreadsStopAnswersMinus6) {
  const SizeChange& change = kSizeChanges[std::get<0>(GetParam())];
  const bool parallel = std::get<1>(GetParam());
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick(change.name);
  ASSERT_EQ(ZVCSim_PlugCamera(0, change.camera, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  if (change.camera == kWindowCamera) {
    ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 320, 240, 0, 0), 1);
  }
  CallbackDuringStop callback;
  callback.change = &change;
  ASSERT_EQ(ZVC_PreviewSetCallback(0, ChangeOnceTheStopBegan, &callback), 1);
  for (int round = 0; round < 3; ++round) {
    watchdog.Kick(std::string(change.name) + ", round " + std::to_string(round));
    ASSERT_EQ(ZVC_PreviewStartEx(0, true, parallel), 1);
    callback.entered = false;
    callback.answer = 0;
    callback.armed = true;
    ASSERT_TRUE(WaitUntil([&] { return callback.entered.load(); }));
    EXPECT_EQ(ZVC_PreviewStartEx(0, false, parallel), 1);
    EXPECT_EQ(callback.answer, -6) << change.name << ", round " << round;
    EXPECT_TRUE(change.unchanged()) << change.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SizeChangeFromACallback,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::string(kSizeChanges[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "Parallel" : "Serial");
                         });

}  // namespace
