// The 3D acquisition is a run of the camera's one owner, beside the 2D
// preview: while it runs, nothing else reads the camera's frames and
// nothing changes their format, window or trigger (those calls answer -6
// at once, and nothing reaches the camera), a preview does not start, and
// the acquisition does not start beside a preview. A stream switch ends the
// frame read in flight, which is then made again in the new mode, so no
// read waits for a frame that can no longer come. A watchdog ends a test
// that hangs.
#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/library_fixture.h"
#include "threads/laser_camera.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"
#include "temporary_folders.h"

namespace {

constexpr int kWatchdogSeconds = 60;
constexpr int kRounds = 20;
// The laser camera's window, which the 3D set-up programs as the capture window.
constexpr int kWindowCol = 64, kWindowRow = 200, kWindowWidth = 256, kWindowHeight = 96;
constexpr int kFpgaRegisters = 128;

std::atomic<int> g_liveFrames{0};
void CountLiveFrame(int, unsigned char*, int, int, int, void*) { ++g_liveFrames; }

class AcquisitionRuns : public LibraryTest {
 protected:
  // The laser camera set up for 3D (frame reads then wait without limit),
  // in free run or on the external trigger.
  void SetUp3D(bool externalTrigger) {
    laser_camera::Plug(0);
    ASSERT_EQ(ZVC3D_Inital(), 1);
    ASSERT_EQ(ZVC3D_SetDataTriggerMode(0, externalTrigger ? 2 : 0), 1);
    ASSERT_EQ(ZVC3D_RegisterLiveImageCB(0, CountLiveFrame, nullptr), 1);
  }
  // The acquisition goes on: more frames reach the callback.
  static bool FramesKeepComing() {
    const int seen = g_liveFrames;
    return WaitUntil([&] { return g_liveFrames > seen + 2; });
  }
  static std::array<uint16_t, kFpgaRegisters> FpgaRegisters() {
    std::array<uint16_t, kFpgaRegisters> values{};
    for (int reg = 0; reg < kFpgaRegisters; ++reg) ZVCSim_GetFpgaRegister(0, reg, &values[reg]);
    return values;
  }
  // Flip and mirror as the sensor has them.
  static std::pair<int, int> Orientation() {
    int flip = -1, mirror = -1;
    EXPECT_EQ(ZVC_GetParam(0, ZVC_FLIP, &flip), 1);
    EXPECT_EQ(ZVC_GetParam(0, ZVC_MIRROR, &mirror), 1);
    return {flip, mirror};
  }
  static void ExpectCaptureWindowIsTheLasers() {
    int col = 0, row = 0, width = 0, height = 0, colMode = 0, rowMode = 0;
    ASSERT_EQ(ZVC_CaptureGetFieldOfView(0, &col, &row, &width, &height, &colMode, &rowMode), 1);
    EXPECT_EQ(col, kWindowCol);
    EXPECT_EQ(row, kWindowRow);
    EXPECT_EQ(width, kWindowWidth);
    EXPECT_EQ(height, kWindowHeight);
  }
  // Camera resets sent after a failed read (a reset for a set-up has value 1).
  static int ResetsAfterFailedReads() {
    int resets = 0;
    for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
      ZVCSimJournalEntry e{};
      if (ZVCSim_JournalGet(i, &e) == 1 && e.call == ZVCSIM_CALL_IOCTL && e.code == 0x222000 && e.request == 0xDB &&
          e.value != 1) {
        ++resets;
      }
    }
    return resets;
  }

  void TearDown() override {
    ZVC3D_StopAcquisition(0);
    std::remove(m_paramFile.c_str());
    LibraryTest::TearDown();
  }

  const std::string m_paramFile = zvc_test::ProcessFile("acquisition-runs.par");
};

// A parameter file of the camera's settings with the capture window made
// the whole sensor's (the block holds it as i32 column size and row size
// at offsets 32 and 36).
void WriteFileWithALargerWindow(const std::string& path) {
  ASSERT_EQ(ZVC_SaveParamToFile(0, path.c_str()), 1);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const int32_t size[2] = {1280, 960};
  file.seekp(32);
  file.write(reinterpret_cast<const char*>(size), sizeof size);
  ASSERT_TRUE(file.good());
}

TEST_F(AcquisitionRuns, AParameterLoadDuringAnAcquisitionIsRefusedAndTheRingKeepsItsFrames) {
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick("a parameter load during an acquisition");
  SetUp3D(false);
  WriteFileWithALargerWindow(m_paramFile);
  ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
  ASSERT_TRUE(FramesKeepComing());
  // Frames of the larger window would run past the ring's slots.
  EXPECT_EQ(ZVC_LoadParamFromFile(0, m_paramFile.c_str()), -6);
  EXPECT_TRUE(FramesKeepComing());
  ExpectCaptureWindowIsTheLasers();
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
  // Once the acquisition has stopped, loads are served: one whose window is
  // a 3D region, while the whole sensor is none on a camera set up for 3D.
  EXPECT_EQ(ZVC_LoadParamFromFile(0, m_paramFile.c_str()), -23);
  ExpectCaptureWindowIsTheLasers();
  ASSERT_EQ(ZVC_SaveParamToFile(0, m_paramFile.c_str()), 1);
  EXPECT_EQ(ZVC_LoadParamFromFile(0, m_paramFile.c_str()), 1);
}

// ---- every call that would take the acquisition's frames or change their
// format, window or trigger

struct Refused {
  const char* name;
  std::function<int()> call;
  int answer;
};

std::vector<uint8_t> g_frame(1u << 21);

std::vector<Refused> CallsBesideAnAcquisition(const std::string& paramFile) {
  return {
      {"LoadParamFromFile", [=] { return ZVC_LoadParamFromFile(0, paramFile.c_str()); }, -6},
      {"LoadParamFromCamera", [] { return ZVC_LoadParamFromCamera(0); }, -6},
      {"PreviewStart", [] { return ZVC_PreviewStart(0, true); }, -6},
      {"PreviewStartExParallel", [] { return ZVC_PreviewStartEx(0, true, true); }, -6},
      {"CaptureRawData", [] { return ZVC_CaptureRawData(0, g_frame.data()); }, -6},
      {"CaptureRgbData", [] { return ZVC_CaptureRgbData(0, g_frame.data()); }, -6},
      {"StreamReadRawData", [] { return ZVC_StreamReadRawData(0, g_frame.data()); }, -6},
      {"MakeDarkFrame", [] { return ZVC_MakeDarkFrame(0, 1); }, -6},
      {"MakeFlatFieldFrame", [] { return ZVC_MakeFlatFieldFrame(0, 1); }, -6},
      {"StreamStop", [] { return ZVC_StreamStop(0); }, -6},
      {"EmptyFrameBuffer", [] { return ZVC_EmptyFrameBuffer(0); }, -6},
      {"SetImageFormat", [] { return ZVC_SetImageFormat(0, 2); }, -6},
      {"TriggerModeSet", [] { return ZVC_TriggerModeSet(0, ZVC_TRIGGER_EXTERNAL); }, -6},
      {"TriggerMethodSet", [] { return ZVC_TriggerMethodSet(0, ZVC_TRIGGER_RISINGEDGE); }, -6},
      {"TriggerDelaySet", [] { return ZVC_TriggerDelaySet(0, 7); }, -6},
      {"TriggerSignalPeriodSet", [] { return ZVC_TriggerSignalPeriodSet(0, 2.0f); }, -6},
      {"SetFixedFrameRateEx", [] { return ZVC_SetFixedFrameRateEx(0, 10.0f); }, -6},
      {"StartEndModeSet", [] { return ZVC_StartEndModeSet(0, 1); }, -6},
      {"CaptureStartDelaySet", [] { return ZVC_CaptureStartDelaySet(0, 5); }, -6},
      {"CaptureStartFilterSet", [] { return ZVC_CaptureStartFilterSet(0, 5); }, -6},
      {"CaptureMultiLineSet", [] { return ZVC_CaptureMultiLineSet(0, 5); }, -6},
      {"GpioFilterSet", [] { return ZVC_GpioFilterSet(0, 5); }, -6},
      // The frame's geometry: a flip or mirror would turn the scan's frames.
      {"SetParamFlip", [] { return ZVC_SetParam(0, ZVC_FLIP, 1); }, -6},
      {"SetParamMirror", [] { return ZVC_SetParam(0, ZVC_MIRROR, 1); }, -6},
      {"SetParamTriggerMode", [] { return ZVC_SetParam(0, ZVC_TRIGGER_MODE, 1); }, -6},
      {"SetParamCaptureColumnStart", [] { return ZVC_SetParam(0, ZVC_CAPTURE_COLUMNSTART, kWindowCol + 8); }, -6},
      // The window setters of the fields of view keep their own answer: the
      // camera is set up for 3D.
      {"CaptureSetFieldOfView", [] { return ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0); }, -23},
  };
}

TEST_F(AcquisitionRuns, CallsThatWouldTakeOrChangeTheAcquisitionsFramesAnswerMinusSixAndChangeNothing) {
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick("the calls beside an acquisition");
  SetUp3D(false);
  ASSERT_EQ(ZVC_SaveParamToFile(0, m_paramFile.c_str()), 1);  // the settings as they are
  ASSERT_EQ(ZVC_ParamProgram(0), 1);
  ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
  ASSERT_TRUE(FramesKeepComing());
  const auto registers = FpgaRegisters();
  const auto orientation = Orientation();
  for (const Refused& row : CallsBesideAnAcquisition(m_paramFile)) {
    watchdog.Kick(row.name);
    EXPECT_EQ(row.call(), row.answer) << row.name;
  }
  EXPECT_EQ(FpgaRegisters(), registers) << "a refused call reached the camera";
  EXPECT_EQ(Orientation(), orientation) << "the frames were turned";
  ExpectCaptureWindowIsTheLasers();
  int status = -1;
  EXPECT_EQ(ZVC_PreviewGetStatus(0, &status), 1);
  EXPECT_EQ(status, 0) << "no preview runs, paused or not";
  EXPECT_EQ(ZVCSim_IsStreaming(0), 1);
  EXPECT_TRUE(FramesKeepComing());
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
}

TEST_F(AcquisitionRuns, TheAcquisitionDoesNotStartBesideAPreviewRun) {
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick("a 3D start beside a preview");
  SetUp3D(false);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  EXPECT_EQ(ZVC3D_StartAcquisition(0), -6);
  int status = -1;
  EXPECT_EQ(ZVC_PreviewGetStatus(0, &status), 1);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(ZVC3D_StartAcquisition(0), 1);
  EXPECT_TRUE(FramesKeepComing());
}

// ---- a capture or a dark frame against the acquisition's start and stop

TEST_F(AcquisitionRuns, CapturesAndDarkFramesAreRefusedWhileAnAcquisitionRunsAndServedAroundIt) {
  Watchdog watchdog(kWatchdogSeconds);
  SetUp3D(true);  // reads wait for triggers, without limit
  // Dark frames of the laser's window, as small as its captures.
  ASSERT_EQ(ZVC_SetFlatFieldCorrectionFieldOfView(0, kWindowCol, kWindowRow, kWindowWidth, kWindowHeight, 0, 0, 1), 1);
  std::atomic<bool> triggering{true};
  std::thread trigger([&] {
    while (triggering) {
      ZVCSim_ExternalTrigger(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"capture", [] { return ZVC_CaptureRawData(0, g_frame.data()); }},
      {"dark frame", [] { return ZVC_MakeDarkFrame(0, 2); }},
  };
  for (const auto& [name, call] : calls) {
    for (int round = 0; round < kRounds; ++round) {
      watchdog.Kick(std::string(name) + " against a 3D start and stop, round " + std::to_string(round));
      ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
      EXPECT_EQ(call(), -6) << name << " while the acquisition runs";
      std::atomic<bool> stopped{false};
      std::thread caller([&, call = call] {
        while (!stopped) {
          const int answer = call();
          EXPECT_TRUE(answer == -6 || answer == 1) << name << " answered " << answer;
        }
      });
      EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
      stopped = true;
      caller.join();
      EXPECT_EQ(call(), 1) << name << " after the stop";
    }
  }
  triggering = false;
  trigger.join();
}

// ---- a stream switch against a frame read in flight, with the read
// time-out infinite (as after the 3D set-up)

TEST_F(AcquisitionRuns, AStreamSwitchEndsTheReadInFlightWhichThenGetsAFrameOfItsOwn) {
  Watchdog watchdog(kWatchdogSeconds);
  SetUp3D(true);  // a read waits for a trigger, without limit
  for (const bool streamFirst : {true, false}) {
    watchdog.Kick(streamFirst ? "a stream stop against a stream read" : "a stream start against a plain read");
    if (streamFirst) {
      ASSERT_EQ(ZVC_StreamStart(0), 1);
    }
    ZVCSim_JournalClear();
    std::atomic<int> captured{0};
    std::thread capture([&] { captured = ZVC_CaptureRawData(0, g_frame.data()); });
    ASSERT_TRUE(WaitForPendingRead());
    EXPECT_EQ(streamFirst ? ZVC_StreamStop(0) : ZVC_StreamStart(0), 1);
    // The read was ended and waits again, in the new mode, for a frame that comes.
    EXPECT_TRUE(WaitForPendingRead());
    ZVCSim_ExternalTrigger(0);
    capture.join();
    EXPECT_EQ(captured, 1) << (streamFirst ? "after the stream stop" : "after the stream start");
    EXPECT_EQ(ResetsAfterFailedReads(), 0) << "the switch ended the read: the camera did not fail";
    if (!streamFirst) {
      ASSERT_EQ(ZVC_StreamStop(0), 1);
    }
  }
}

// The measurement range follows the 3D region: read while another thread
// sets the region, it is the range of one region or the other, never a
// mixture of the two (and the read races with no write).
TEST_F(AcquisitionRuns, TheMeasurementRangeIsReadWholeWhileTheRegionChanges) {
  constexpr int kRegionRounds = 500;
  struct Range {
    float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
    bool operator==(const Range& o) const {
      return xMin == o.xMin && xMax == o.xMax && zMin == o.zMin && zMax == o.zMax;
    }
  };
  const int regions[2][4] = {{0, 0, 256, 96}, {32, 16, 64, 24}};
  Watchdog watchdog(kWatchdogSeconds);
  SetUp3D(false);
  Range ranges[2];
  for (int r = 0; r < 2; ++r) {
    const int* g = regions[r];
    ASSERT_EQ(ZVC3D_SetRoi(0, g[0], g[1], g[2], g[3]), 1);
    Range& v = ranges[r];
    ASSERT_EQ(ZVC3D_GetMeasurementRange(0, &v.xMin, &v.xMax, &v.zMin, &v.zMax), 1);
  }
  ASSERT_FALSE(ranges[0] == ranges[1]);

  TwoThreadBarrier barrier;
  std::thread setter([&] {
    for (int k = 0; k < kRegionRounds; ++k) {
      barrier.Arrive();
      const int* g = regions[k % 2];
      EXPECT_EQ(ZVC3D_SetRoi(0, g[0], g[1], g[2], g[3]), 1);
    }
  });
  int mixed = 0;
  for (int k = 0; k < kRegionRounds; ++k) {
    watchdog.Kick("round " + std::to_string(k));
    barrier.Arrive();
    Range v;
    EXPECT_EQ(ZVC3D_GetMeasurementRange(0, &v.xMin, &v.xMax, &v.zMin, &v.zMax), 1);
    if (!(v == ranges[0]) && !(v == ranges[1])) ++mixed;
  }
  setter.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
