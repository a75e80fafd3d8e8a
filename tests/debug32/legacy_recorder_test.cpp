// The small recorder record of the 32-bit library. The native test programs
// run this file too; a build without an AVI writer would test only the idle
// record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ZVCApi.h"
#include "legacy32/recorder.h"
#include "platform/avi/avi_file.h"
#include "platform/drawing.h"
#include "temporary_folders.h"

namespace {

namespace legacy = zvc::legacy;
namespace platform = zvc::platform;

TEST(LegacyRecorder, WritesKeyFramesOnlyWhileRecordingAndStops) {
  uint8_t frame[4 * 2 * 3] = {};
  legacy::SmallAviRecord record;
  EXPECT_EQ(legacy::SmallRecordWriteFrame(record, frame), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::SmallRecordStop(record), 1);

  const std::string folder = zvc_test::ProcessFile("legacy32-avi");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/small.avi";
  std::string error;
  record.pAviFile = platform::AviFile::Create(path, &error);
  if (!platform::AviWritingAvailable()) {
    // A build without an AVI writer records nothing; the record stays idle.
    EXPECT_EQ(record.pAviFile, nullptr);
    EXPECT_EQ(legacy::SmallRecordWriteFrame(record, frame), RET_NOTSUPPORT);
    EXPECT_EQ(legacy::SmallRecordStop(record), 1);
    std::filesystem::remove_all(folder);
    return;
  }
  ASSERT_NE(record.pAviFile, nullptr) << error;
  platform::AviStreamInfo stream;
  stream.dwScale = 100;
  stream.dwRate = 1000;
  platform::BitmapInfo format;
  platform::InitGreyBitmapInfo(&format, 4, 2, 24);
  ASSERT_TRUE(record.pAviFile->CreateStream(stream));
  ASSERT_TRUE(record.pAviFile->MakeCompressedStream(platform::AviCodec::kUncompressed, {}));
  ASSERT_TRUE(record.pAviFile->SetFormat(format.bmiHeader, format.bmiColors));
  record.nWidth = 4;
  record.nHeight = 2;
  record.nBitCount = 24;
  record.bRecording = true;
  EXPECT_EQ(legacy::SmallRecordWriteFrame(record, frame), 1);
  EXPECT_EQ(legacy::SmallRecordWriteFrame(record, frame), 1);
  EXPECT_EQ(record.nFrameCount, 2);
  record.nFrameCount = 1;  // a position already written: the stream refuses it
  EXPECT_EQ(legacy::SmallRecordWriteFrame(record, frame), RET_FAIL);
  EXPECT_TRUE(record.bRecording);
  EXPECT_EQ(legacy::SmallRecordWriteFrame(record, nullptr), RET_PARAMERROR);
  EXPECT_EQ(legacy::SmallRecordStop(record), 1);
  EXPECT_FALSE(record.bRecording);
  EXPECT_EQ(record.pAviFile, nullptr);
  EXPECT_GT(std::filesystem::file_size(path), 2u * sizeof frame);
  EXPECT_EQ(legacy::SmallRecordWriteFrame(record, frame), RET_NOTSUPPORT);
  std::filesystem::remove_all(folder);
}

}  // namespace
