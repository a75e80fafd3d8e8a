// libav's messages: on a thread that works on an AVI file they go to that
// file's log sink, never to standard error; other threads keep libav's
// default. This program brings libavutil in with its own code, so the
// route is in place here.
#include "platform/avi/av_messages.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/avi/avi_file.h"
#include "platform/drawing.h"
#include "standard_error_capture.h"
#include "temporary_folders.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace zvc::platform;

struct Collected {
  std::vector<std::pair<AvMessageKind, std::string>> messages;
};

void Collect(AvMessageKind kind, const char* text, void* context) {
  static_cast<Collected*>(context)->messages.emplace_back(kind, text);
}

TEST(AvMessages, GoToTheSinkOfTheirThreadByKind) {
  ASSERT_TRUE(AvMessagesRouted());
  Collected seen;
  StandardErrorCapture standardError;
  {
    const AvMessageScope scope(Collect, &seen);
    av_log(nullptr, AV_LOG_ERROR, "an error %d\n", 1);
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_INFO, "a note\n");
    av_log(nullptr, AV_LOG_VERBOSE, "a detail\n");  // dropped
    av_log(nullptr, AV_LOG_DEBUG, "debugging\n");   // dropped
  }
  EXPECT_EQ(standardError.Text(), "");
  const std::vector<std::pair<AvMessageKind, std::string>> expected = {
      {AvMessageKind::kError, "an error 1"}, {AvMessageKind::kWarning, "a warning"}, {AvMessageKind::kInfo, "a note"}};
  EXPECT_EQ(seen.messages, expected);
}

TEST(AvMessages, AThreadWithoutASinkKeepsLibavsDefault) {
  StandardErrorCapture standardError;
  av_log(nullptr, AV_LOG_ERROR, "not ours\n");
  EXPECT_EQ(standardError.Text(), "not ours\n");
}

// A real message of the muxer about one of our files: a frame far beyond
// the last one, which it refuses to pad with that many empty frames.
TEST(AvMessages, TheMuxersOwnMessagesReachTheSink) {
  const std::string dir = zvc_test::MakeTemporaryFolder("zvc-avmsg-");
  Collected seen;
  StandardErrorCapture standardError;
  {
    const AvMessageScope scope(Collect, &seen);
    std::string error;
    auto file = AviFile::Create(dir + "/x.avi", &error);
    ASSERT_NE(file, nullptr) << error;
    AviStreamInfo stream;
    stream.dwScale = 100;
    stream.dwRate = 2500;
    AviCodec codec;
    ASSERT_TRUE(AviCodecForHandler(0, &codec));
    ASSERT_TRUE(file->CreateStream(stream));
    ASSERT_TRUE(file->MakeCompressedStream(codec, AviCompressOptions{}));
    BitmapInfo format;
    InitGreyBitmapInfo(&format, 8, 4, 24);
    ASSERT_TRUE(file->SetFormat(format.bmiHeader, format.bmiColors));
    std::vector<uint8_t> frame(8 * 4 * 3, 0x40);
    ASSERT_TRUE(file->Write(0, frame.data(), frame.size()));
    EXPECT_FALSE(file->Write(100000, frame.data(), frame.size()));
    file->Close();
  }
  EXPECT_EQ(standardError.Text(), "");
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].first, AvMessageKind::kError);
  EXPECT_NE(seen.messages[0].second.find("skipped frames"), std::string::npos) << seen.messages[0].second;
  std::remove((dir + "/x.avi").c_str());
  rmdir(dir.c_str());
}

}  // namespace
