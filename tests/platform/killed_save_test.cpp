// A process killed in the middle of a save or a recording leaves nothing of
// it: the content goes into a file of the folder that has no name until it
// is complete, so the path keeps what it had and no temporary file stays
// behind. The child is killed once it has told the test, through a pipe,
// that its content is being written; it then waits on another pipe that
// nobody writes to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/avi/avi_file.h"
#include "platform/drawing.h"
#include "platform/files/file_save.h"

namespace {

using zvc::platform::FileSave;

constexpr int kWatchdogMs = 10000;  // a child that never gets to its point is reported, not waited for
const std::string kOld = "what the file held before";

// Writes a save's content part way: a FileSave of each access, and a
// recording of three frames that is never closed.
struct Case {
  const char* name;
  std::function<bool(const std::string& path)> startWriting;
};

bool PartOfASave(const std::string& path, FileSave::Access access) {
  static FileSave* save = nullptr;  // lives until the process is killed
  save = new FileSave(path.c_str(), access);
  const std::string part(100000, 'x');
  off_t at = 0;
  return save->IsOpen() && save->Write(part.data(), part.size()) && save->Seek(0, SEEK_END, &at) &&
         save->Write(part.data(), part.size());
}

bool PartOfARecording(const std::string& path) {
  using namespace zvc::platform;
  static std::unique_ptr<AviFile> file;  // lives until the process is killed
  std::string error;
  file = AviFile::Create(path, &error);
  AviStreamInfo stream;
  stream.dwScale = 100;
  stream.dwRate = 2500;
  AviCodec codec;
  AviCompressOptions options;
  BitmapInfo format;
  InitGreyBitmapInfo(&format, 320, 240, 24);
  if (!file || !file->CreateStream(stream) || !AviCodecForHandler(0, &codec) ||
      !file->MakeCompressedStream(codec, options) || !file->SetFormat(format.bmiHeader, format.bmiColors))
    return false;
  const std::vector<uint8_t> frame(320 * 240 * 3, 0x5A);
  for (int i = 0; i < 3; ++i) {
    if (!file->Write(i, frame.data(), frame.size())) return false;
  }
  return true;
}

const Case kCases[] = {
    {"sequential save", [](const std::string& p) { return PartOfASave(p, FileSave::Access::kSequential); }},
    {"seekable save", [](const std::string& p) { return PartOfASave(p, FileSave::Access::kSeekable); }},
    {"save kept on disk", [](const std::string& p) { return PartOfASave(p, FileSave::Access::kSeekableOnDisk); }},
    {"recording", &PartOfARecording},
};

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `startWriting` in a child process and kills it (SIGKILL) once it
// says it has written part of the content. False when the child never got
// there.
bool KillWhileWriting(const std::function<bool()>& startWriting) {
  int ready[2], hold[2];
  if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(hold[1]);
    if (startWriting() && write(ready[1], "w", 1) == 1) {
      char never;
      while (read(hold[0], &never, 1) != 0) {
      }
    }
    _exit(1);
  }
  close(ready[1]);
  close(hold[0]);
  pollfd wait{ready[0], POLLIN, 0};
  char said = 0;
  const bool writing = pid > 0 && poll(&wait, 1, kWatchdogMs) == 1 && read(ready[0], &said, 1) == 1;
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(ready[0]);
  close(hold[1]);
  return writing;
}

class KilledSave : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zvc-killed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    const int unnamed = open(m_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed < 0) {
      m_noUnnamedFiles = std::string("the file system of ") + m_dir + " keeps no unnamed files (" +
                         std::strerror(errno) + "): a killed save leaves its hidden temporary file there";
    } else {
      close(unnamed);
    }
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string m_dir;
  std::string m_noUnnamedFiles;
};

TEST_F(KilledSave, LeavesNothingAndKeepsTheFileThatWasThere) {
  if (!m_noUnnamedFiles.empty()) GTEST_SKIP() << m_noUnnamedFiles;
  int scene = 0;
  for (const Case& c : kCases) {
    for (const bool fileThere : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fileThere ? " over a file" : " to a new path"));
      const std::string folder = m_dir + "/" + std::to_string(++scene);
      std::filesystem::create_directory(folder);
      const std::string path = folder + "/out";
      if (fileThere) std::ofstream(path) << kOld;
      ASSERT_TRUE(KillWhileWriting([&] { return c.startWriting(path); })) << "the child never started writing";
      EXPECT_EQ(Entries(folder), fileThere ? std::vector<std::string>{"out"} : std::vector<std::string>{});
      if (fileThere) {
        EXPECT_EQ(ReadText(path), kOld);
      }
    }
  }
}

}  // namespace
