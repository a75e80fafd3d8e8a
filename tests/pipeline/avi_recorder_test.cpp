#include "pipeline/recording/avi_recorder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "ZVCApi.h"
#include "avi_probe.h"
#include "pipeline/recording/compressor_registry.h"
#include "pipeline/image_file_test_support.h"
#include "platform/drawing.h"
#include "platform/user_registry.h"
#include "standard_error_capture.h"
#include "temporary_config_home.h"

namespace {

using namespace zvc;
using platform::MakeFourCC;

// The camera side of a recorder: a preview whose status and frame format
// the test sets.
class FakeCamera : public AviRecorderHost {
 public:
  int PreviewStatus() const override {
    ++queries;
    return status;
  }
  platform::BitmapInfo PreviewBitmapInfo() override {
    ++queries;
    return format;
  }

  void ShowPreview(int width, int height, int bits) {
    status = 1;
    platform::InitGreyBitmapInfo(&format, width, height, bits);
    format.bmiHeader.biSizeImage = static_cast<uint32_t>(width * (bits / 8) * height);
  }
  int status = 0;
  platform::BitmapInfo format{};
  mutable std::atomic<int> queries{0};  // of the preview's state
};

std::vector<uint8_t> Frame(int width, int height, int bits, int seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * (bits / 8));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5 + seed * 17);
  return pixels;
}

// Files and the compressor options of each test go to a temporary folder.
class AviRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto log = std::make_shared<CLog>(Path("camera.log"));
    log->SetThreshold(0);
    m_Log.Replace(log);
  }
  AviRecorder& Recorder() { return *m_recorder; }
  std::string Path(const std::string& name) const { return m_home.Path(name); }
  std::string ReadText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string LogText() const { return ReadText("camera.log"); }
  // The files of the recordings being written beside them, each as a path
  // its size can be read through: hidden temporary files in the folder, and
  // the unnamed ones (O_TMPFILE) this process holds open there, which the
  // system names "#<inode>".
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(m_home.Dir())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) paths.push_back(entry.path());
    }
    const std::string unnamed = std::filesystem::canonical(m_home.Dir()).string() + "/#";
    std::set<std::string> seen;  // a file open twice is one file
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
      if (!error && target.rfind(unnamed, 0) == 0 && seen.insert(target).second) paths.push_back(fd.path());
    }
    return paths;
  }
  std::string StoreText() const { return ReadText("zvcapi/user.reg"); }
  static void Store(const char* name, uint32_t value) {
    CZVCReg reg(kCompressorKey, kCompressorSubKey);
    ASSERT_EQ(reg.OpenOrCreate(), 0);
    ASSERT_EQ(reg.SetDword(name, value), 0);
  }
  // Records `frames` application frames of 8 x 4 at 24 bits into a file.
  void RecordApplicationFrames(const std::string& name, int frames) {
    ASSERT_EQ(Recorder().RecordStartExEx(true, 25.0f, 8, 4, 24, Path(name).c_str(), false), RET_SUCCESS);
    for (int i = 0; i < frames; ++i) {
      const auto frame = Frame(8, 4, 24, i);
      ASSERT_EQ(Recorder().RecordAddOneFrame(frame.data(), i, 8, 4, 24), RET_SUCCESS);
    }
  }

  TemporaryConfigHome m_home;
  FakeCamera m_camera;
  CameraLog m_Log;
  std::unique_ptr<AviRecorder> m_recorder = std::make_unique<AviRecorder>(m_camera, m_Log);
};

TEST_F(AviRecorderTest, StreamRateIsFramesPerSecondTimesAHundredTruncated) {
  struct Case {
    float fps;
    uint32_t rate;
  };
  const Case cases[] = {
      {0.005f, 0},
      {0.0099f, 0},
      {0.01f, 1},
      {12.345f, 1234},
      {25.0f, 2500},
      {29.97f, 2997},
      {-5.0f, 0},
      {2e7f, 2000000000},
      {3e7f, 0},  // beyond the range of the stream header
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AviRecorder::StreamRate(c.fps), c.rate) << c.fps;
}

TEST_F(AviRecorderTest, StartsAnswerThePartsCodesInOrderAndMakeNoFileWhenRefused) {
  const std::string file = Path("refused.avi");
  // The preview variants need a running preview, checked before the rate.
  for (int status : {0, 2}) {
    m_camera.status = status;
    EXPECT_EQ(Recorder().RecordStart(true, 0.005f, file.c_str()), RET_ILLEGALOPERATION) << status;
    EXPECT_EQ(Recorder().RecordStartEx(true, 25.0f, file.c_str(), false), RET_ILLEGALOPERATION) << status;
  }
  m_camera.ShowPreview(8, 4, 24);
  EXPECT_EQ(Recorder().RecordStart(true, 0.005f, file.c_str()), RET_FAIL);
  EXPECT_EQ(Recorder().RecordStartEx(true, std::nanf(""), file.c_str(), true), RET_FAIL);
  EXPECT_EQ(Recorder().RecordStart(true, 25.0f, nullptr), RET_PARAMERROR);
  // The application-frame variant needs no preview, but sizes it can store.
  m_camera.status = 0;
  struct Case {
    int width, height, bits;
  };
  // Sizes below 1, bit counts it cannot store, frames of 2 GiB and more (also
  // those whose byte count no 64-bit product holds).
  for (const Case c : {Case{0, 4, 24}, Case{8, -4, 24}, Case{8, 4, 16}, Case{8, 4, 48}, Case{65536, 65536, 32},
                       Case{INT_MAX, INT_MAX, 24}, Case{INT_MAX, INT_MAX, 32}, Case{INT_MAX, 2, 8}}) {
    EXPECT_EQ(Recorder().RecordStartExEx(true, 25.0f, c.width, c.height, c.bits, file.c_str(), false), RET_PARAMERROR)
        << c.width << "x" << c.height << "x" << c.bits;
  }
  EXPECT_EQ(Recorder().RecordStartExEx(true, 0.005f, 8, 4, 24, file.c_str(), false), RET_FAIL);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(Recorder().IsRecording());
}

// With nothing recorded a stop has nothing to wait for or finish: it asks
// the camera nothing, writes no line and touches no file.
TEST_F(AviRecorderTest, StopWhenNotRecordingAnswersAtOnce) {
  EXPECT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(Recorder().RecordStart(false, 25.0f, nullptr), RET_SUCCESS);
  EXPECT_EQ(Recorder().RecordStartExEx(false, 0.0f, 0, 0, 0, nullptr, false), RET_SUCCESS);
  EXPECT_EQ(m_camera.queries, 0);
  EXPECT_EQ(LogText().find("Record"), std::string::npos) << LogText();
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(AviRecorderTest, ApplicationFramesAtTheirPositionsWithTheRateAsked) {
  ASSERT_EQ(Recorder().RecordStartExEx(true, 12.345f, 8, 4, 8, Path("app.avi").c_str(), false), RET_SUCCESS);
  EXPECT_TRUE(Recorder().IsRecording());
  const auto frame = Frame(8, 4, 8, 1);
  for (int position : {0, 2, 5}) EXPECT_EQ(Recorder().RecordAddOneFrame(frame.data(), position, 8, 4, 8), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_FALSE(Recorder().IsRecording());
  EXPECT_EQ(Recorder().RecordAddOneFrame(frame.data(), 6, 8, 4, 8), RET_NOTSUPPORT);

  const avi_probe::Stream s = avi_probe::Probe(Path("app.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s["codec_name"], "rawvideo");
  EXPECT_EQ(s["pix_fmt"], "pal8");         // 8 bits come with their grey palette
  EXPECT_EQ(s["r_frame_rate"], "617/50");  // 1234 over 100
  EXPECT_EQ(s.Int("nb_read_frames"), 3);
  EXPECT_EQ(avi_probe::PacketTimes(Path("app.avi")), (std::vector<int>{0, 2, 5}));
}

TEST_F(AviRecorderTest, BadFramesAnswerTheirCodesAndTheRecordingGoesOn) {
  RecordApplicationFrames("bad_frames.avi", 2);
  const auto frame = Frame(8, 4, 24, 9);
  struct Case {
    const void* data;
    int index, width, height, bits, expected;
  };
  const Case cases[] = {
      {nullptr, 2, 8, 4, 24, RET_PARAMERROR},      {frame.data(), -1, 8, 4, 24, RET_PARAMERROR},
      {frame.data(), 2, 0, 4, 24, RET_PARAMERROR}, {frame.data(), 2, 8, 4, -24, RET_PARAMERROR},
      {frame.data(), 2, 8, 3, 24, RET_FAIL},  // a frame of another size than the recording's
      {frame.data(), 2, 8, 4, 32, RET_FAIL},       {frame.data(), 1, 8, 4, 24, RET_FAIL},  // a position passed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Recorder().RecordAddOneFrame(c.data, c.index, c.width, c.height, c.bits), c.expected)
        << c.index << " " << c.width << "x" << c.height << "x" << c.bits;
  }
  EXPECT_TRUE(Recorder().IsRecording());
  EXPECT_EQ(Recorder().RecordAddOneFrame(frame.data(), 2, 8, 4, 24), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  const avi_probe::Stream s = avi_probe::Probe(Path("bad_frames.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s.Int("nb_read_frames"), 3);
  EXPECT_NE(LogText().find("RecordAddOneFrame"), std::string::npos);
}

TEST_F(AviRecorderTest, PreviewFramesGoOnlyToAPreviewRecordingAndAFailedWriteStopsIt) {
  m_camera.ShowPreview(8, 4, 24);
  // A recording of the application's frames takes none of the preview's.
  RecordApplicationFrames("app_only.avi", 1);
  const auto shown = Frame(8, 4, 24, 5);
  Recorder().WritePreviewFrame(shown.data(), static_cast<uint32_t>(shown.size()));
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(avi_probe::Probe(Path("app_only.avi")).Int("nb_read_frames"), 1);

  ASSERT_EQ(Recorder().RecordStartEx(true, 25.0f, Path("preview.avi").c_str(), false), RET_SUCCESS);
  for (int i = 0; i < 3; ++i) {
    const auto frame = Frame(8, 4, 24, i);
    Recorder().WritePreviewFrame(frame.data(), static_cast<uint32_t>(frame.size()));
  }
  // The preview changed its size under the recording: the write fails and
  // the recording ends with the frames it has.
  const auto larger = Frame(16, 4, 24, 0);
  Recorder().WritePreviewFrame(larger.data(), static_cast<uint32_t>(larger.size()));
  EXPECT_FALSE(Recorder().IsRecording());
  EXPECT_NE(LogText().find("recording stopped"), std::string::npos);

  const avi_probe::Stream s = avi_probe::Probe(Path("preview.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s.Int("nb_read_frames"), 3);
  const auto decoded = avi_probe::DecodeFrames(Path("preview.avi"), "bgr24", 8 * 4 * 3);
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[2], avi_probe::TopDown(Frame(8, 4, 24, 2), 8, 4, 3));
}

TEST_F(AviRecorderTest, BadStartsLeaveEarlierFilesWhole) {
  RecordApplicationFrames("current.avi", 2);
  // A start while recording, even into the same file, changes nothing.
  EXPECT_EQ(Recorder().RecordStartExEx(true, 25.0f, 8, 4, 24, Path("current.avi").c_str(), false),
            RET_ILLEGALOPERATION);
  m_camera.ShowPreview(8, 4, 24);
  EXPECT_EQ(Recorder().RecordStartEx(true, 25.0f, Path("current.avi").c_str(), true), RET_ILLEGALOPERATION);
  const auto frame = Frame(8, 4, 24, 2);
  EXPECT_EQ(Recorder().RecordAddOneFrame(frame.data(), 2, 8, 4, 24), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(avi_probe::Probe(Path("current.avi")).Int("nb_read_frames"), 3);

  // Paths that cannot be written answer -8 and remove nothing.
  const std::string earlier = Path("earlier.avi");
  std::ofstream(earlier) << "an earlier recording";
  chmod(earlier.c_str(), 0444);
  std::vector<std::string> unwritable = {Path("missing/folder/x.avi"), m_home.Dir()};
  if (geteuid() != 0) unwritable.push_back(earlier);  // root may write anything
  for (const std::string& path : unwritable) {
    EXPECT_EQ(Recorder().RecordStartExEx(true, 25.0f, 8, 4, 24, path.c_str(), false), RET_FAIL) << path;
    EXPECT_EQ(Recorder().RecordStartEx(true, 25.0f, path.c_str(), false), RET_FAIL) << path;
  }
  EXPECT_FALSE(Recorder().IsRecording());
  std::ifstream in(earlier);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "an earlier recording");
  EXPECT_TRUE(std::filesystem::is_directory(m_home.Dir()));
  EXPECT_NE(LogText().find("cannot create"), std::string::npos);
}

TEST_F(AviRecorderTest, WithoutStoredOptionsTheDialogsChoiceIsUncompressedAndSaved) {
  ASSERT_EQ(Recorder().RecordStartExEx(true, 25.0f, 8, 4, 24, Path("first.avi").c_str(), false), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(avi_probe::Probe(Path("first.avi"))["codec_name"], "rawvideo");
  EXPECT_EQ(StoreText(),
            "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n"
            "\"fccType\"=dword:73646976\n"
            "\"fccHandler\"=dword:20424944\n"
            "\"dwKeyFrameEvery\"=dword:00000000\n"
            "\"dwQuality\"=dword:00000000\n"
            "\"dwBytesPerSecond\"=dword:00000000\n"
            "\"dwFlags\"=dword:00000000\n"
            "\"cbFormat\"=dword:00000000\n"
            "\"cbParms\"=dword:00000000\n"
            "\"dwInterleaveEvery\"=dword:00000000\n"
            "\"lpFormat\"=hex:\n"
            "\"lpParms\"=hex:\n");
}

TEST_F(AviRecorderTest, StoredOptionsAreUsedAndOnlyADialogStartSavesThem) {
  Store("fccHandler", MakeFourCC('M', 'J', 'P', 'G'));
  Store("dwQuality", 9000);
  // A stored size the stored blob exceeds reads as zeros of that size; saving
  // would store those zeros, so the blob shows whether the options were saved.
  Store("cbParms", 2);
  platform::RegistryValue blob;
  blob.bytes = {1, 2, 3};
  ASSERT_TRUE(platform::UserRegistrySetValue(std::string(kCompressorKey) + "\\" + kCompressorSubKey, "lpParms", blob));

  ASSERT_EQ(Recorder().RecordStartExEx(true, 25.0f, 64, 48, 24, Path("stored.avi").c_str(), false), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(avi_probe::Probe(Path("stored.avi"))["codec_name"], "mjpeg");
  EXPECT_NE(StoreText().find("\"lpParms\"=hex:01,02,03\n"), std::string::npos);  // not saved

  m_camera.ShowPreview(64, 48, 24);
  ASSERT_EQ(Recorder().RecordStart(true, 25.0f, Path("dialog.avi").c_str()), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  const avi_probe::Stream s = avi_probe::Probe(Path("dialog.avi"));
  EXPECT_EQ(s["codec_name"], "mjpeg");  // the dialog starts from the stored choice
  EXPECT_EQ(s["codec_tag_string"], "MJPG");
  EXPECT_NE(StoreText().find("\"lpParms\"=hex:00,00\n"), std::string::npos);  // saved
  EXPECT_NE(StoreText().find("\"dwQuality\"=dword:00002328\n"), std::string::npos);
}

TEST_F(AviRecorderTest, AnEmptyStoredKeyGetsEveryValueAsZeroAndRecordsUncompressed) {
  CZVCReg reg(kCompressorKey, kCompressorSubKey);
  ASSERT_EQ(reg.OpenOrCreate(), 0);
  ASSERT_EQ(Recorder().RecordStartExEx(true, 25.0f, 8, 4, 24, Path("zeros.avi").c_str(), false), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(avi_probe::Probe(Path("zeros.avi"))["codec_name"], "rawvideo");
  const std::string text = StoreText();
  for (const char* name : {"fccType", "fccHandler", "dwKeyFrameEvery", "dwQuality", "dwBytesPerSecond", "dwFlags",
                           "cbFormat", "cbParms", "dwInterleaveEvery"})
    EXPECT_NE(text.find("\"" + std::string(name) + "\"=dword:00000000\n"), std::string::npos) << name;
  EXPECT_NE(text.find("\"lpFormat\"=hex:\n"), std::string::npos);
  EXPECT_NE(text.find("\"lpParms\"=hex:\n"), std::string::npos);
}

TEST_F(AviRecorderTest, AnUnknownCompressorFallsBackToUncompressedWithALogLine) {
  Store("fccHandler", MakeFourCC('X', 'V', 'I', 'D'));
  ASSERT_EQ(Recorder().RecordStartExEx(true, 25.0f, 8, 4, 32, Path("fallback.avi").c_str(), false), RET_SUCCESS);
  const auto frame = Frame(8, 4, 32, 3);
  ASSERT_EQ(Recorder().RecordAddOneFrame(frame.data(), 0, 8, 4, 32), RET_SUCCESS);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_NE(LogText().find("'XVID'"), std::string::npos) << LogText();
  const avi_probe::Stream s = avi_probe::Probe(Path("fallback.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s["codec_name"], "rawvideo");
  const auto decoded = avi_probe::DecodeFrames(Path("fallback.avi"), "bgra", frame.size());
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], avi_probe::TopDown(frame, 8, 4, 4));
}

// Frames added while another thread stops: every add either lands in the
// file or answers -3; the file is whole afterwards.
TEST_F(AviRecorderTest, AStopWhileFramesAreAddedLeavesAWholeFile) {
  RecordApplicationFrames("race.avi", 0);
  const auto frame = Frame(8, 4, 24, 0);
  std::atomic<int> added{0};
  std::atomic<bool> done{false};
  std::thread adder([&] {
    for (int i = 0; i < 2000; ++i) {
      const int ret = Recorder().RecordAddOneFrame(frame.data(), i, 8, 4, 24);
      if (ret == RET_SUCCESS) ++added;
      else if (ret == RET_NOTSUPPORT) break;
      else ADD_FAILURE() << ret;
    }
    done = true;
  });
  while (added < 20 && !done) std::this_thread::yield();
  EXPECT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  adder.join();
  const avi_probe::Stream s = avi_probe::Probe(Path("race.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s.Int("nb_read_frames"), added.load());
}

// A stop whose file cannot be completed (the disk filled up after the
// frames were accepted) answers -8 and logs it; the path keeps the earlier
// recording it had, byte for byte, and nothing of the new one is left.
TEST_F(AviRecorderTest, AStopThatCannotCompleteTheFileAnswersItsFailure) {
  constexpr int kW = 256, kH = 256;
  const std::string path = Path("full.avi");
  RecordApplicationFrames("full.avi", 1);
  ASSERT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  const std::vector<uint8_t> earlier = zvc_test::ReadBytes(path);
  ASSERT_EQ(Recorder().RecordStartExEx(true, 25.0f, kW, kH, 24, path.c_str(), false), RET_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    const auto frame = Frame(kW, kH, 24, i);
    ASSERT_EQ(Recorder().RecordAddOneFrame(frame.data(), i, kW, kH, 24), RET_SUCCESS);
  }
  // The disk is full from here on: what is still buffered and the index
  // cannot be written.
  const std::vector<std::string> writing = TemporaryFiles();
  ASSERT_EQ(writing.size(), 1u);
  const uintmax_t written = std::filesystem::file_size(writing[0]);
  ASSERT_GT(written, 0u);
  {
    const zvc_test::FileSizeLimit full(written);
    EXPECT_EQ(Recorder().RecordStop(), RET_FAIL);
  }
  EXPECT_FALSE(Recorder().IsRecording());
  EXPECT_EQ(Recorder().RecordStop(), RET_SUCCESS) << "nothing left to stop";
  EXPECT_EQ(zvc_test::ReadBytes(path), earlier);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  EXPECT_NE(LogText().find("RecordStop file not completed"), std::string::npos) << LogText();
}

// libav's own messages about the file go to the camera's log, never to
// the application's standard error.
TEST_F(AviRecorderTest, LibavMessagesGoToTheCameraLog) {
  RecordApplicationFrames("far.avi", 1);
  const auto frame = Frame(8, 4, 24, 1);
  StandardErrorCapture standardError;
  EXPECT_EQ(Recorder().RecordAddOneFrame(frame.data(), 100000, 8, 4, 24), RET_FAIL);  // too far for the muxer
  EXPECT_EQ(Recorder().RecordStop(), RET_SUCCESS);
  EXPECT_EQ(standardError.Text(), "");
  EXPECT_NE(LogText().find("CDevice:: ** AVI: [avi @ "), std::string::npos) << LogText();
}

TEST_F(AviRecorderTest, ARecorderEndingWhileRecordingCompletesItsFile) {
  RecordApplicationFrames("ended.avi", 2);
  m_recorder.reset();
  const avi_probe::Stream s = avi_probe::Probe(Path("ended.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s.Int("nb_read_frames"), 2);
}

}  // namespace
