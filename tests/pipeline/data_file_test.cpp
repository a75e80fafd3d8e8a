// Whole-file reads and replacing writes of the correction data files, and
// the loaders and savers over them given files that are not regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/corrections/calibration_map.h"
#include "pipeline/corrections/colour_correction.h"
#include "pipeline/corrections/data_file.h"
#include "pipeline/corrections/flat_field.h"
#include "pipeline/image_file_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DataFile, ReplacesThroughLinksAndKeepsModes) {
  zvc_test::TempFolder folder;
  const std::string target = folder.File("target"), link = folder.File("link");
  const Bytes first = {1, 2, 3}, second = {4, 5};
  ASSERT_TRUE(zvc::WriteWholeFile(target.c_str(), {{first.data(), first.size()}}));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("target", link.c_str()), 0);
  ASSERT_TRUE(zvc::WriteWholeFile(link.c_str(), {{second.data(), 1}, {second.data() + 1, 1}}));
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(zvc_test::ReadBytes(target), second);
  EXPECT_EQ(folder.Entries().size(), 2u);

  // A device is written in place, never replaced; a folder is refused.
  EXPECT_TRUE(zvc::WriteWholeFile("/dev/null", {{first.data(), first.size()}}));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(zvc::WriteWholeFile(folder.Path().c_str(), {{first.data(), first.size()}}));
}

TEST(DataFile, ReadsWithinTheBoundOnly) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("f");
  const Bytes content(5000, 7);
  ASSERT_TRUE(zvc::WriteWholeFile(path.c_str(), {{content.data(), content.size()}}));
  Bytes data;
  EXPECT_EQ(zvc::ReadWholeFile(path.c_str(), 5000, &data), zvc::FileRead::kDone);
  EXPECT_EQ(data, content);
  EXPECT_EQ(zvc::ReadWholeFile(path.c_str(), 4999, &data), zvc::FileRead::kTooLong);
  EXPECT_EQ(zvc::ReadWholeFile(folder.File("none").c_str(), 10, &data), zvc::FileRead::kCannotRead);
  EXPECT_EQ(zvc::ReadWholeFile(folder.Path().c_str(), 10, &data), zvc::FileRead::kCannotRead);
}

// Runs `call` on a thread of its own and waits for it, generously (the
// bound only ends a hang). A call still running then fails the test; the FIFO is then opened from here for
// reading and writing, which ends any wait on it, so the thread can be
// joined (a read of a device ends by itself, late).
int ReturnsWithin(const std::function<int()>& call, const std::string& fifo) {
  std::packaged_task<int()> task(call);
  std::future<int> result = task.get_future();
  std::thread thread(std::move(task));
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "still waiting after 60 s";
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  }
  thread.join();
  return result.get();
}

// A 2 x 2 window at the origin, 8-bit.
zvc::FieldOfView SmallWindow() {
  zvc::FieldOfView f;
  f.nColSize = f.nWidth = 2;
  f.nRowSize = f.nHeight = 2;
  f.ulTotalPixels = f.ulTotalBytes = 4;
  return f;
}

// A 1 x 1 identity map file.
Bytes OnePixelMap() {
  Bytes b = {0x43, 0x4D, 0x00, 0x01, 1, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  b.resize(b.size() + 8, 0);
  return b;
}

// What a loader could change, as bytes.
Bytes StateOf(const zvc::ColourCorrection& c) {
  Bytes state(3 * 256 + 8 * sizeof(int));
  zvc::ByteTable tables[3];
  c.GetTables(tables[0], tables[1], tables[2]);
  for (int k = 0; k < 3; ++k) std::memcpy(&state[k * 256], tables[k], 256);
  int values[8] = {c.GetShift(zvc::ColourCorrection::kRed), c.GetShift(zvc::ColourCorrection::kGreen),
                   c.GetShift(zvc::ColourCorrection::kBlue), c.IsColorCorrectTableLoad()};
  c.ColorCorrectGetEx(&values[4], &values[5], &values[6], &values[7]);
  std::memcpy(&state[3 * 256], values, sizeof values);
  return state;
}

Bytes StateOf(const zvc::FlatField& f) {
  zvc_test::TempFolder folder;
  const std::string saved = folder.File("state");
  Bytes state = {uint8_t(f.Preview()), uint8_t(f.Capture()), uint8_t(f.SaveFlatFieldCorrection(saved.c_str()))};
  const Bytes file = zvc_test::ReadBytes(saved);
  state.insert(state.end(), file.begin(), file.end());
  return state;
}

Bytes StateOf(const zvc::CalibrationMap& m) {
  const zvc::CalibrationMapHeader h = m.Header();
  Bytes state(sizeof h + 1);
  std::memcpy(state.data(), &h, sizeof h);
  state[sizeof h] = m.HasMap();
  return state;
}

// Every loader of a data file refuses a FIFO, a device and links to them at
// once, with its file error; every saver refuses a FIFO without a reader at
// once and writes into a device (here /dev/zero) in place. None changes its
// state or replaces the file named.
TEST(DataFileLoadersAndSavers, AnswerFifosAndDevicesWithoutWaitingAndChangeNothing) {
  // A saver woken by the watchdog must not end the test program.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);

  zvc_test::TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", folder.File("fifo-link").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", folder.File("zero-link").c_str()), 0);
  const std::string paths[] = {fifo, "/dev/zero", folder.File("fifo-link"), folder.File("zero-link")};

  zvc::ColourCorrection colour;
  ASSERT_EQ(colour.ColorCorrectSet(zvc::ColourCorrection::kEqualise, 170, 181, 192), RET_SUCCESS);
  colour.SetShift(zvc::ColourCorrection::kRed, 7);
  zvc::FlatField flat(SmallWindow());
  flat.SetFieldOfView(SmallWindow());
  flat.SetFlatFrame({110, 60, 10, 5});
  flat.SetDarkFrame({10, 10, 10, 10});
  ASSERT_EQ(flat.SetCapture(true), RET_SUCCESS);
  zvc::CalibrationMap map;
  const Bytes mapFile = OnePixelMap();
  ASSERT_EQ(map.LoadBytes(mapFile.data(), mapFile.size()), RET_SUCCESS);

  struct Operation {
    const char* what;
    bool save;
    std::function<int(const char*)> run;
    std::function<Bytes()> state;
  };
  const Operation operations[] = {
      {"colour-correct load", false, [&](const char* p) { return colour.ColorCorrectTableLoad(p); },
       [&] { return StateOf(colour); }},
      {"colour-correct save", true, [&](const char* p) { return colour.ColorCorrectTableSave(p, 86); },
       [&] { return StateOf(colour); }},
      {"flat-field load", false, [&](const char* p) { return flat.LoadFlatFieldCorrection(p); },
       [&] { return StateOf(flat); }},
      {"flat-field save", true, [&](const char* p) { return flat.SaveFlatFieldCorrection(p); },
       [&] { return StateOf(flat); }},
      {"calibration-map load", false, [&](const char* p) { return map.LoadCalibrationMapFile(p); },
       [&] { return StateOf(map); }},
  };
  for (const Operation& op : operations) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(std::string(op.what) + " of " + path);
      const Bytes before = op.state();
      const bool device = path.find("zero") != std::string::npos;
      EXPECT_EQ(ReturnsWithin([&] { return op.run(path.c_str()); }, fifo), op.save && device ? RET_SUCCESS : RET_FAIL);
      EXPECT_EQ(op.state(), before);
    }
  }

  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(stat("/dev/zero", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  for (const char* link : {"fifo-link", "zero-link"}) {
    ASSERT_EQ(lstat(folder.File(link).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
  }
  EXPECT_EQ(folder.Entries().size(), 3u);  // no file left beside them
  sigaction(SIGPIPE, &previous, nullptr);
}

// Peak resident memory (KiB) of a child process that runs `call`, with the
// code it answers in *code.
long ChildPeakKiB(const std::function<int()>& call, int* code) {
  const pid_t pid = fork();
  if (pid == 0) _exit(call() & 0xFF);
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) {
    ADD_FAILURE() << "the child did not exit normally";
    return LONG_MAX;
  }
  *code = static_cast<int8_t>(WEXITSTATUS(status));
  return usage.ru_maxrss;
}

// A loader reads the header first and compares the length it announces
// with the file's before it reads or allocates anything more: a sparse file
// of 1.3 GB whose header announces another length costs no more memory
// than its header. A file as long as its header says is read once,
// straight into the buffers that keep it: its load's peak memory stays
// near the file's own size. (The files are sparse, so they cost no disk.)
TEST(DataFileLoaders, CheckTheHeaderFirstAndReadTheRestOnceIntoWhatKeepsIt) {
  zvc_test::TempFolder folder;
  const zvc::FieldOfView window = SmallWindow();
  Bytes flatHeader(sizeof window);
  std::memcpy(flatHeader.data(), &window, sizeof window);
  Bytes mapHeader = OnePixelMap();
  mapHeader.resize(sizeof(zvc::CalibrationMapHeader));

  // Headers of 4096 x 4096: a map of 128 MiB and a flat field of 80 MiB.
  constexpr uint32_t kSide = 4096;
  constexpr uint64_t kPixels = uint64_t{kSide} * kSide;
  Bytes largeMapHeader = {0x43, 0x4D, 0x00, 0x01};  // "CM", version 0x0100
  for (const uint32_t value : {kSide, kSide, 10u, uint32_t(2 * kPixels), uint32_t(2 * kPixels)}) {
    for (int i = 0; i < 4; ++i) largeMapHeader.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  zvc::FieldOfView largeWindow;
  largeWindow.nColSize = largeWindow.nWidth = kSide;
  largeWindow.nRowSize = largeWindow.nHeight = kSide;
  largeWindow.ulTotalPixels = largeWindow.ulTotalBytes = static_cast<uint32_t>(kPixels);
  Bytes largeFlatHeader(sizeof largeWindow);
  std::memcpy(largeFlatHeader.data(), &largeWindow, sizeof largeWindow);

  zvc::FlatField flat;
  zvc::CalibrationMap map;
  auto loadFlat = [&](const char* p) { return flat.LoadFlatFieldCorrection(p); };
  auto loadMap = [&](const char* p) { return map.LoadCalibrationMapFile(p); };
  constexpr uint64_t kRefusedBytes = 1300000000;
  constexpr long kRefusedPeakKiB = 64 * 1024;
  const uint64_t largeMapBytes = largeMapHeader.size() + 8 * kPixels;
  const uint64_t largeFlatBytes = largeFlatHeader.size() + 5 * kPixels;
  struct Case {
    const char* what;
    Bytes header;
    uint64_t bytes;  // the sparse file's length
    std::function<int(const char*)> load;
    int code;
    long peakKiB;  // beyond a child that loads nothing, less than this
  };
  const Case cases[] = {
      {"flat field of a 2 x 2 record", flatHeader, kRefusedBytes, loadFlat, RET_FAIL, kRefusedPeakKiB},
      {"flat field of zeros", {}, kRefusedBytes, loadFlat, RET_FAIL, kRefusedPeakKiB},
      {"calibration map of a 1 x 1 header", mapHeader, kRefusedBytes, loadMap, RET_VERSIONERROR, kRefusedPeakKiB},
      {"calibration map of zeros", {}, kRefusedBytes, loadMap, RET_VERSIONERROR, kRefusedPeakKiB},
      {"calibration map of 4096 x 4096", largeMapHeader, largeMapBytes, loadMap, RET_SUCCESS,
       static_cast<long>(largeMapBytes / 1024 * 5 / 4)},
      {"flat field of 4096 x 4096", largeFlatHeader, largeFlatBytes, loadFlat, RET_SUCCESS,
       static_cast<long>(largeFlatBytes / 1024 * 5 / 4)},
  };
  int code = 0;
  const long baseline = ChildPeakKiB([] { return 0; }, &code);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("sparse");
    zvc_test::WriteBytes(path, c.header);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.bytes)), 0);
    const long peak = ChildPeakKiB([&] { return c.load(path.c_str()); }, &code);
    EXPECT_EQ(code, c.code);
    EXPECT_LT(peak - baseline, c.peakKiB)
        << "KiB beyond a child that loads nothing, for a file of " << c.bytes / 1024 << " KiB";
  }
}

}  // namespace
