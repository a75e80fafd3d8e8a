// Two application threads call on one camera at the same moment. Each row
// is a pair of calls that share camera state (settings, captures, the
// making of a dark frame): the pair runs many rounds, both calls released
// together by a barrier, and after every round the simulated camera (its
// registers, its LUT RAM, the requests it was sent), the library's getters
// and, where the setting shapes frames, a captured frame agree with one of
// the orders in which the two calls could have run. A watchdog ends a round
// that hangs. (Also run under ThreadSanitizer in CI.)
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "pipeline/image_file_test_support.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kImx174Colour = 86;   // flip and mirror share sensor register 0x216 (bits 0 and 1)
constexpr int kCcdColour = 90;      // takes 16-bit transfer and every trigger method
constexpr int kImx174Stream = 107;  // takes stream mode with FPGA 27.x
constexpr int kCaptureWidth = 128, kCaptureHeight = 96;

std::string Format(const char* format, long a, long b = 0, long c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

uint16_t FpgaRegister(int reg) {
  uint16_t value = 0;
  ZVCSim_GetFpgaRegister(0, reg, &value);
  return value;
}

// ---- what the rows share: the state of the row that runs

struct RowState {
  std::vector<uint8_t> frames[4];  // a capture for each flip (bit 0) and mirror (bit 1) state
  std::vector<uint8_t> tables[2];  // the two LUTs
  std::mutex watermarkMutex;
  std::map<uint64_t, uint32_t> idOfTime;  // every watermark read: time stamp -> frame id
  int tornReads = 0;
  std::atomic<int> overrunCaptures{0};  // captures that wrote past the frame they were asked for

  void Reset() {
    for (auto& frame : frames) frame.clear();
    for (auto& table : tables) table.clear();
    idOfTime.clear();
    tornReads = 0;
    overrunCaptures = 0;
  }
} g_state;

std::vector<uint8_t> Capture() {
  std::vector<uint8_t> frame(static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 4, 0);
  EXPECT_EQ(ZVC_CaptureRgbData(0, frame.data()), 1);
  return frame;
}

// ---- flip and mirror

bool FlipOf(int round) { return round % 4 == 0 || round % 4 == 2; }    // 1 0 1 0 ...
bool MirrorOf(int round) { return round % 4 == 0 || round % 4 == 3; }  // 1 0 0 1 ...

void SetUpFlipMirror(bool imageFormat) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_GRADIENT, 0), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kCaptureWidth, kCaptureHeight, 0, 0), 1);
  if (imageFormat) {
    ASSERT_EQ(ZVC_SetImageFormat(0, 2), 1);  // the library flips and mirrors in the demosaic
  } else {
    ASSERT_EQ(ZVC_PreviewSetMode(0, 1), 1);  // the sensor flips; the library follows its Bayer phase
  }
  // The frame of each state, set one call after the other.
  for (int state : {1, 2, 3, 0}) {
    ASSERT_EQ(ZVC_SetParam(0, ZVC_FLIP, state & 1), 1);
    ASSERT_EQ(ZVC_SetParam(0, ZVC_MIRROR, state >> 1), 1);
    g_state.frames[state] = Capture();
  }
  ASSERT_NE(g_state.frames[0], g_state.frames[1]);
  ASSERT_NE(g_state.frames[0], g_state.frames[2]);
}

std::string CheckFlipMirror(int round, bool sensorFlips) {
  const int flip = FlipOf(round) ? 1 : 0, mirror = MirrorOf(round) ? 1 : 0;
  int32_t flipGot = -1, mirrorGot = -1;
  ZVC_GetParam(0, ZVC_FLIP, &flipGot);
  ZVC_GetParam(0, ZVC_MIRROR, &mirrorGot);
  if (flipGot != flip || mirrorGot != mirror) return Format("getters flip %ld mirror %ld", flipGot, mirrorGot);
  uint16_t readout = 0;
  ZVCSim_GetSensorRegister(0, 0x216, &readout);
  const int expected = sensorFlips ? (flip | mirror << 1) : 0;
  if ((readout & 3) != expected) return Format("sensor register 0x216 holds %ld", readout & 3);
  if (Capture() != g_state.frames[flip | mirror << 1]) return "the frame is not of the state set";
  return "";
}

// ---- LUT enable and sensitivity mode (both in working-mode register 0)

void PlugImx174() {
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
}

bool LutOnOf(int round) { return round % 2 == 0; }
int SensitivityOf(int round) { return round % 8; }

std::string CheckLutAndSensitivity(int round) {
  const uint16_t mode = FpgaRegister(0);
  const int lut = (mode >> 11) & 1, sensitivity = (mode >> 5) & 7;
  if (lut != (LutOnOf(round) ? 1 : 0) || sensitivity != SensitivityOf(round)) {
    return Format("camera LUT bit %ld sensitivity %ld", lut, sensitivity);
  }
  bool lutGot = !LutOnOf(round);
  int sensitivityGot = -1;
  ZVC_LutGetEnable(0, &lutGot);
  ZVC_SensitivityGetMode(0, &sensitivityGot);
  if (lutGot != LutOnOf(round) || sensitivityGot != SensitivityOf(round)) {
    return Format("getters LUT %ld sensitivity %ld", lutGot, sensitivityGot);
  }
  return "";
}

// ---- trigger method and 16-bit transfer (both in working-mode register 0)

int MethodOf(int round) { return round % 4; }
bool SixteenBitsOf(int round) { return round % 2 == 0; }

std::string CheckMethodAndTransfer(int round) {
  const uint16_t mode = FpgaRegister(0);
  const int method = (mode >> 9) & 3, sixteen = (mode >> 4) & 1;
  if (method != MethodOf(round) || sixteen != (SixteenBitsOf(round) ? 1 : 0)) {
    return Format("camera method %ld 16-bit %ld", method, sixteen);
  }
  enum ZVC_TRIGGER_METHOD methodGot = ZVC_TRIGGER_FALLINGEDGE;
  bool sixteenGot = !SixteenBitsOf(round);
  int width = 0, height = 0, bits = 0, bitsPerSample = 0;
  ZVC_TriggerMethodGet(0, &methodGot);
  ZVC_GetData16Bits(0, &sixteenGot);
  ZVC_CaptureGetSizeExEx(0, &width, &height, &bits, &bitsPerSample);
  if (methodGot != MethodOf(round) || sixteenGot != SixteenBitsOf(round) ||
      bitsPerSample != (SixteenBitsOf(round) ? 16 : 8)) {
    return Format("getters method %ld 16-bit %ld bits per sample %ld", methodGot, sixteenGot, bitsPerSample);
  }
  return "";
}

// ---- two LUT downloads

void SetUpTables() {
  PlugImx174();
  g_state.tables[0].resize(4096);
  g_state.tables[1].resize(4096);
  for (int i = 0; i < 4096; ++i) {
    g_state.tables[0][i] = static_cast<uint8_t>(i >> 4);
    g_state.tables[1][i] = static_cast<uint8_t>(255 - (i >> 4));
  }
}

int DownloadTable(int index) { return ZVC_LutDataDownload(0, g_state.tables[index].data(), 4096); }

std::string CheckLutRam(int) {
  std::vector<uint8_t> ram(4096);
  ZVCSim_ReadLut(0, 0, ram.data(), 4096);
  if (ram != g_state.tables[0] && ram != g_state.tables[1]) return "the camera's LUT holds neither table whole";
  return "";
}

// ---- exposure and a preview stop that switches back to the capture window

float ExposureOf(int round) { return 4.0f + static_cast<float>(round % 9); }

void SetUpExposureAndStop() {
  PlugImx174();
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 320, 240, 0, 0), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
}

std::string CheckExposure(int round) {
  int status = -1;
  ZVC_PreviewGetStatus(0, &status);
  if (status != 0) return Format("preview status %ld after the stop", status);
  float ms = 0;
  int32_t lines = -1;
  uint32_t sensorLines = 0, lineClocks = 0;
  ZVC_ExposureTimeGet(0, &ms);
  ZVC_GetParam(0, ZVC_EXPOSURE_LINES, &lines);
  ZVCSim_GetSensorExposure(0, &sensorLines, &lineClocks);
  // Within a line (about 10 us here) of the time asked for.
  if (std::fabs(ms - ExposureOf(round)) > 0.02f) {
    return Format("exposure %ld us for %ld us asked", std::lround(ms * 1000), std::lround(ExposureOf(round) * 1000));
  }
  if (lines < 0 || static_cast<uint32_t>(lines) != sensorLines) {
    return Format("the library reports %ld lines, the sensor holds %ld", lines, sensorLines);
  }
  return "";
}

// ---- watermark reads while a serial preview runs

void SetUpWatermarkPreview() {
  PlugImx174();
  ASSERT_EQ(ZVC_WaterMarkSetEnable(0, true), 1);
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 96, 16, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  // Until the first frame with a watermark went through the preview.
  uint32_t id = 0, low = 0, high = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ZVC_WaterMarkGetInfoEx(0, &id, &low, &high, nullptr, nullptr) != 1) {
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "no frame with a watermark";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Reads the watermark a number of times; a frame's time stamp is its own,
// so a time stamp seen with two ids is a read that mixed two frames.
int ReadWatermarks(int) {
  int answer = 1;
  for (int i = 0; i < 20; ++i) {
    uint32_t id = 0, low = 0, high = 0;
    const int ret = ZVC_WaterMarkGetInfoEx(0, &id, &low, &high, nullptr, nullptr);
    if (ret != 1) answer = ret;
    const uint64_t time = static_cast<uint64_t>(high) << 32 | low;
    std::lock_guard<std::mutex> lock(g_state.watermarkMutex);
    const auto [seen, added] = g_state.idOfTime.emplace(time, id);
    if (!added && seen->second != id) ++g_state.tornReads;
  }
  return answer;
}

std::string CheckWatermarks(int) {
  std::lock_guard<std::mutex> lock(g_state.watermarkMutex);
  if (g_state.tornReads != 0)
    return Format("%ld reads paired one frame's id with another's time stamp", g_state.tornReads);
  return "";
}

// ---- window starts moved through the parameter interface

int ColumnStartOf(int round) { return 16 * (round % 7); }
int RowStartOf(int round) { return 8 * (round % 5); }

std::string CheckWindowStarts(int round, bool capture) {
  int window[6] = {-1, -1, -1, -1, -1, -1};
  (capture ? ZVC_CaptureGetFieldOfView : ZVC_PreviewGetFieldOfView)(0, &window[0], &window[1], &window[2], &window[3],
                                                                    &window[4], &window[5]);
  if (window[0] != ColumnStartOf(round) || window[1] != RowStartOf(round) || window[2] != 640 || window[3] != 480) {
    return Format("window at %ld, %ld of width %ld", window[0], window[1], window[2]);
  }
  return "";
}

// ---- stream captures while a setting stops and restarts the stream

void SetUpStream() {
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Stream, 1, 0x1418, 0x1B02), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kCaptureWidth, kCaptureHeight, 0, 0), 1);
  ASSERT_EQ(ZVC_StreamStart(0), 1);
}

int StreamCapture(int) {
  std::vector<uint8_t> frame(static_cast<size_t>(kCaptureWidth) * kCaptureHeight);
  return ZVC_StreamReadRawData(0, frame.data());
}

// The capture core resets the camera (request 0xDB with 2 or 3) after a
// read that failed.
std::string CheckNoCaptureReset(int) {
  int resets = 0;
  for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
    ZVCSimJournalEntry e{};
    if (ZVCSim_JournalGet(i, &e) == 1 && e.call == ZVCSIM_CALL_IOCTL && e.request == 0xDB && e.value != 1) ++resets;
  }
  if (resets != 0) return Format("a capture reset the camera %ld times", resets);
  if (ZVCSim_IsStreaming(0) != 1) return "the stream is not running";
  return "";
}

// ---- dark frames against captures and the capture window

constexpr int kFlatWidth = 256, kFlatHeight = 192;  // larger than the capture window

void SetUpDarkFrame() {
  PlugImx174();
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kCaptureWidth, kCaptureHeight, 0, 0), 1);
  ASSERT_EQ(ZVC_SetFlatFieldCorrectionFieldOfView(0, 0, 0, kFlatWidth, kFlatHeight, 0, 0, 1), 1);
}

// A raw capture of the capture window into a buffer of its size, with a
// guard behind it that must stay as it was.
int CaptureIntoGuardedBuffer(int) {
  const size_t frame = static_cast<size_t>(kCaptureWidth) * kCaptureHeight;
  std::vector<uint8_t> buffer(static_cast<size_t>(kFlatWidth) * kFlatHeight, 0x5A);
  const int ret = ZVC_CaptureRawData(0, buffer.data());
  for (size_t i = frame; i < buffer.size(); ++i) {
    if (buffer[i] != 0x5A) {
      ++g_state.overrunCaptures;
      break;
    }
  }
  return ret;
}

std::string CheckCaptureWindow(int width, int height) {
  const int overruns = g_state.overrunCaptures;
  if (overruns != 0) return Format("%ld captures wrote past their frame", overruns);
  int window[6] = {-1, -1, -1, -1, -1, -1};
  ZVC_CaptureGetFieldOfView(0, &window[0], &window[1], &window[2], &window[3], &window[4], &window[5]);
  if (window[2] != width || window[3] != height) return Format("capture window %ld x %ld", window[2], window[3]);
  return "";
}

// The window set in a round: the small one, or one larger than the flat field's.
int CaptureWidthOf(int round) { return round % 2 == 0 ? kCaptureWidth : 640; }
int CaptureHeightOf(int round) { return round % 2 == 0 ? kCaptureHeight : 480; }

// ---- two parameter files loaded at once

// Two parameter files whose blocks differ in every group a load applies:
// windows, exposure, gains, orientation, trigger, time-out, corrections.
struct ParamFiles {
  zvc_test::TempFolder folder;
  std::string paths[2] = {folder.File("a.par"), folder.File("b.par")};
  std::vector<uint8_t> blocks[2];
};
ParamFiles& Params() {
  static ParamFiles files;
  return files;
}

void SetParamVariant(int v) {
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 16 * v, 8 * v, 640 + 384 * v, 480 + 288 * v, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 32 - 32 * v, 16 - 16 * v, 800 - 160 * v, 600 - 120 * v, 0, 0), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_EXPOSURE_LINES, 300 + 400 * v), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_RED, 50 + 50 * v), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_GREEN, 60 + 50 * v), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_BLUE, 70 + 50 * v), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_FLIP, v), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_MIRROR, 1 - v), 1);
  ASSERT_EQ(ZVC_TriggerModeSet(0, v == 0 ? ZVC_TRIGGER_INTERNAL : ZVC_TRIGGER_SOFTWARE), 1);
  ASSERT_EQ(ZVC_TriggerDelaySet(0, static_cast<uint16_t>(100 + 800 * v)), 1);
  ASSERT_EQ(ZVC_CaptureSetTimeOutEx(0, 2000 + 2000 * v, v == 0), 1);
  ASSERT_EQ(ZVC_ProcessContrastSet(0, 10 - 20 * v), 1);
  ASSERT_EQ(ZVC_ProcessBrightnessSet(0, 5 - 10 * v), 1);
  ASSERT_EQ(ZVC_ProcessSaturationSet(0, 20 + 40 * v), 1);
}

void SetUpParamFiles() {
  PlugImx174();
  ParamFiles& files = Params();
  for (int v = 0; v < 2; ++v) {
    SetParamVariant(v);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(ZVC_SaveParamToFile(0, files.paths[v].c_str()), 1);
    files.blocks[v] = zvc_test::ReadBytes(files.paths[v]);
  }
  // Each file alone loads as itself.
  const std::string check = files.folder.File("check.par");
  for (int v = 0; v < 2; ++v) {
    ASSERT_EQ(ZVC_LoadParamFromFile(0, files.paths[v].c_str()), 1);
    ASSERT_EQ(ZVC_SaveParamToFile(0, check.c_str()), 1);
    ASSERT_EQ(zvc_test::ReadBytes(check), files.blocks[v]) << "file " << v;
  }
}

int LoadParamFile(int v) { return ZVC_LoadParamFromFile(0, Params().paths[v].c_str()); }

std::string CheckWholeParamFile(int) {
  ParamFiles& files = Params();
  const std::string check = files.folder.File("check.par");
  if (ZVC_SaveParamToFile(0, check.c_str()) != 1) return "the settings could not be saved";
  const std::vector<uint8_t> now = zvc_test::ReadBytes(check);
  if (now == files.blocks[0] || now == files.blocks[1]) return "";
  return "the settings mix both files";
}

// ---- the table

struct SetterPair {
  const char* name;
  int rounds;
  std::function<void()> setUp;
  std::function<void(int round)> beforeRound;   // on the first thread, before the barrier
  std::function<int(int round)> first, second;  // one thread each, answers expected 1
  std::function<std::string(int round)> check;  // empty when the camera and getters agree
};

void PrintTo(const SetterPair& pair, std::ostream* os) { *os << pair.name; }

// The column start against the row start of a 640 x 480 window.
SetterPair WindowStarts(const char* name, bool capture) {
  const ZVC_PARAM column = capture ? ZVC_CAPTURE_COLUMNSTART : ZVC_PREVIEW_COLUMNSTART;
  const ZVC_PARAM row = capture ? ZVC_CAPTURE_ROWSTART : ZVC_PREVIEW_ROWSTART;
  return {name,
          300,
          [capture] {
            PlugImx174();
            ASSERT_EQ((capture ? ZVC_CaptureSetFieldOfView : ZVC_PreviewSetFieldOfView)(0, 0, 0, 640, 480, 0, 0), 1);
          },
          nullptr,
          [column](int k) { return ZVC_SetParam(0, column, ColumnStartOf(k)); },
          [row](int k) { return ZVC_SetParam(0, row, RowStartOf(k)); },
          [capture](int k) { return CheckWindowStarts(k, capture); }};
}

const SetterPair kPairs[] = {
    {"FlipAndMirrorOnTheSensor", 500, [] { SetUpFlipMirror(false); }, nullptr,
     [](int k) { return ZVC_SetParam(0, ZVC_FLIP, FlipOf(k)); },
     [](int k) { return ZVC_SetParam(0, ZVC_MIRROR, MirrorOf(k)); }, [](int k) { return CheckFlipMirror(k, true); }},
    {"FlipAndMirrorWithAnImageFormat", 500, [] { SetUpFlipMirror(true); }, nullptr,
     [](int k) { return ZVC_SetParam(0, ZVC_FLIP, FlipOf(k)); },
     [](int k) { return ZVC_SetParam(0, ZVC_MIRROR, MirrorOf(k)); }, [](int k) { return CheckFlipMirror(k, false); }},
    {"LutEnableAndSensitivityMode", 1000, PlugImx174, nullptr, [](int k) { return ZVC_LutSetEnable(0, LutOnOf(k)); },
     [](int k) { return ZVC_SensitivitySetMode(0, SensitivityOf(k)); }, CheckLutAndSensitivity},
    {"TriggerMethodAndSixteenBitTransfer", 1000,
     [] {
       ASSERT_EQ(ZVCSim_PlugCamera(0, kCcdColour, 1, 0x0200, 0x0700), 1);
       ASSERT_EQ(ZVC_Init(), 1);
     },
     nullptr, [](int k) { return ZVC_TriggerMethodSet(0, static_cast<enum ZVC_TRIGGER_METHOD>(MethodOf(k))); },
     [](int k) { return ZVC_SetData16Bits(0, SixteenBitsOf(k)); }, CheckMethodAndTransfer},
    {"TwoLutDownloads", 200, SetUpTables, nullptr, [](int k) { return DownloadTable(k % 2); },
     [](int k) { return DownloadTable(1 - k % 2); }, CheckLutRam},
    {"ExposureAndPreviewStop", 50, SetUpExposureAndStop, [](int) { ASSERT_EQ(ZVC_PreviewStart(0, true), 1); },
     [](int k) { return ZVC_ExposureTimeSet(0, ExposureOf(k)); }, [](int) { return ZVC_PreviewStart(0, false); },
     CheckExposure},
    {"WatermarkReadsWhileASerialPreviewRuns", 300, SetUpWatermarkPreview, nullptr, ReadWatermarks, ReadWatermarks,
     CheckWatermarks},
    WindowStarts("CaptureWindowStarts", true),
    WindowStarts("PreviewWindowStarts", false),
    {"StreamCaptureAndTriggerMethod", 300, SetUpStream, [](int) { ZVCSim_JournalClear(); },
     [](int k) { return ZVC_TriggerMethodSet(0, static_cast<enum ZVC_TRIGGER_METHOD>(k % 2)); }, StreamCapture,
     CheckNoCaptureReset},
    {"StreamCaptureAndTriggerMode", 300, SetUpStream, [](int) { ZVCSim_JournalClear(); },
     [](int k) { return ZVC_TriggerModeSet(0, k % 2 == 0 ? ZVC_TRIGGER_SOFTWARE : ZVC_TRIGGER_INTERNAL); },
     StreamCapture, CheckNoCaptureReset},
    {"StreamCaptureAndEmptyFrameBuffer", 300, SetUpStream, [](int) { ZVCSim_JournalClear(); },
     [](int) { return ZVC_EmptyFrameBuffer(0); }, StreamCapture, CheckNoCaptureReset},
    {"DarkFrameAndCapture", 100, SetUpDarkFrame, nullptr, [](int) { return ZVC_MakeDarkFrame(0, 2); },
     CaptureIntoGuardedBuffer, [](int) { return CheckCaptureWindow(kCaptureWidth, kCaptureHeight); }},
    {"DarkFrameAndCaptureWindow", 100, SetUpDarkFrame, nullptr, [](int) { return ZVC_MakeDarkFrame(0, 2); },
     [](int k) { return ZVC_CaptureSetFieldOfView(0, 0, 0, CaptureWidthOf(k), CaptureHeightOf(k), 0, 0); },
     [](int k) { return CheckCaptureWindow(CaptureWidthOf(k), CaptureHeightOf(k)); }},
    {"TwoParameterFileLoads", 100, SetUpParamFiles, nullptr, [](int k) { return LoadParamFile(k % 2); },
     [](int k) { return LoadParamFile(1 - k % 2); }, CheckWholeParamFile},
};

class ConcurrentSettings : public LibraryTest, public ::testing::WithParamInterface<SetterPair> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    g_state.Reset();
  }
};

TEST_P(ConcurrentSettings, PairActsAsOneCallAfterTheOther) {
  const SetterPair& pair = GetParam();
  pair.setUp();
  if (HasFatalFailure()) return;
  Watchdog watchdog(120);
  TwoThreadBarrier barrier;
  std::atomic<bool> failed{false};
  std::atomic<int> secondAnswer{0};
  // Both threads go through every barrier; once a round failed they only
  // meet there, so neither waits for the other for good.
  std::thread other([&] {
    for (int k = 0; k < pair.rounds; ++k) {
      barrier.Arrive();
      if (!failed) secondAnswer = pair.second(k);
      barrier.Arrive();
    }
  });
  for (int k = 0; k < pair.rounds; ++k) {
    watchdog.Kick(std::string(pair.name) + ", round " + std::to_string(k));
    if (!failed && pair.beforeRound) {
      pair.beforeRound(k);
      if (HasFatalFailure()) failed = true;
    }
    barrier.Arrive();
    const int firstAnswer = failed ? 1 : pair.first(k);
    barrier.Arrive();
    if (failed) continue;
    std::string problem = pair.check(k);
    if (problem.empty() && (firstAnswer != 1 || secondAnswer != 1)) {
      problem = Format("the calls answered %ld and %ld", firstAnswer, secondAnswer.load());
    }
    if (!problem.empty()) {
      ADD_FAILURE() << "round " << k << " of " << pair.rounds << ": " << problem;
      failed = true;
    }
  }
  other.join();
}

INSTANTIATE_TEST_SUITE_P(, ConcurrentSettings, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<SetterPair>& info) { return std::string(info.param.name); });

}  // namespace
