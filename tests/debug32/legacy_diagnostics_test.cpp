// The diagnostics of the 32-bit library as it runs them: assertion and
// last-error boxes, debugger output, the request-record and watermark dumps
// through its debug channel, and the wait for a worker thread's end.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "debug32/legacy_test_support.h"
#include "device/device_fixture.h"
#include "legacy32/diagnostics.h"
#include "pipeline/preview/run_thread.h"
#include "platform/win_types.h"
#include "temporary_folders.h"

namespace {

namespace legacy = zvc::legacy;

// Each row runs one diagnostic and compares the lines it produced; box output carries a "box:"
// prefix, and a level below 0 produces no line at all.
TEST(LegacyDiagnostics32, BoxesAndDebuggerOutputByLevel) {
  struct Row {
    const char* what;
    void (*call)();
    std::vector<std::string> lines;
  } rows[] = {
      {"assertion",
       [] { EXPECT_TRUE(legacy::ZVCDBG_AssertFail("src/grab.cpp", 42)); },
       {"ZVCDBG::ZVCDBG_ASSERT_FAIL. File src/grab.cpp, Line 42.\n",
        "box:[ZVCDBG ASSERT FAIL] ZVCDBG::ZVCDBG_ASSERT_FAIL. File src/grab.cpp, Line 42.\n"}},
      {"last error in a box",
       [] { legacy::ZVCDBG_OutputLastError(true, 0); },
       {"box:[ZVCDBG OUTPUT LAST ERROR] The device is not connected.\r\n"}},
      {"last error to the debugger",
       [] { legacy::ZVCDBG_OutputLastError(false, 3); },
       {"The device is not connected.\r\n"}},
      {"last error below level 0", [] { legacy::ZVCDBG_OutputLastError(true, -1); }, {}},
      {"debugger output", [] { legacy::ZVCDBG_OutputDebugString(0, "frame 7"); }, {"frame 7"}},
      {"debugger output below level 0", [] { legacy::ZVCDBG_OutputDebugString(-1, "frame 8"); }, {}},
  };
  for (const Row& row : rows) {
    // Every row starts from the same last error, whose text the last-error rows expect in their
    // lines.
    zvc::platform::SetLastError(zvc::platform::kErrorDeviceNotConnected);
    // A fresh collector for each row, so a row's lines are compared without those of earlier rows.
    DebugLines debug;
    row.call();
    EXPECT_EQ(debug.lines, row.lines) << row.what;
  }
}

// Both dumps run at level zvc::kBuild and must print each field in hex, between their opening and
// closing marker lines.
TEST(LegacyDiagnostics32, DumpsPassThisLibrarysChannelAtLevelOne) {
  uint8_t data[3];
  IO_BLOCK_EX block{};
  block.uOffset = 0x1234;
  block.uLength = 3;
  block.uIndex = 0xBEEF;
  block.bRequest = 0xC2;
  block.bmRequestType = 0xC0;
  block.fTransferDirectionIn = 0x80;
  block.pbyData = data;
  // The data pointer's expected line is its low 32 bits as eight hex digits, as the 32-bit library
  // prints it.
  char pointer[64];
  std::snprintf(pointer, sizeof pointer, "ZVCApi::pbyData              = 0x%08x\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
  // Multi-byte fields are read little-endian: bytes 0x02, 0x01 give wIdLow 0x0102, and 0x0D..0x0A
  // give dwTimeStampLow 0x0a0b0c0d; the last four bytes stay zero.
  const uint8_t header[22] = {'W',  'M',  'A',  'R',  'K',  '!',  0x02, 0x01, 0x0D,
                              0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01, 0x22, 0x11};
  DebugLines debug;
  legacy::ZVCDBG_OutputIoBlockEx(zvc::kBuild, block);
  legacy::ZVCDBG_OutputWaterMark(zvc::kBuild, header);
  EXPECT_EQ(debug.lines, (std::vector<std::string>{
                             "ZVCApi::++++ZVCDBG_OUTPUT_IO_BLOCK_EX++++",
                             "ZVCApi::bmRequestType        = 0xc0\n",
                             "ZVCApi::fTransferDirectionIn = 0x80\n",
                             "ZVCApi::bRequest             = 0xc2\n",
                             "ZVCApi::uOffset              = 0x1234\n",
                             "ZVCApi::uIndex               = 0xbeef\n",
                             "ZVCApi::uLength              = 0x0003\n",
                             pointer,
                             "ZVCApi::----ZVCDBG_OUTPUT_IO_BLOCK_EX----",
                             "ZVCApi::++++ZVCDBG_OUTPUT_WATERMARK++++",
                             "ZVCApi::cMark                = WMARK!\n",
                             "ZVCApi::wIdLow               = 0x0102\n",
                             "ZVCApi::dwTimeStampLow       = 0x0a0b0c0d\n",
                             "ZVCApi::dwTimeStampHigh      = 0x01020304\n",
                             "ZVCApi::wIdHigh              = 0x1122\n",
                             "ZVCApi::----ZVCDBG_OUTPUT_WATERMARK----",
                         }));
}

class LegacyThreadEnd32 : public DeviceTest {};

// A wait that ends writes one WAIT_OBJECT_0 line to the device log; a wait whose bound runs out
// answers false.
TEST_F(LegacyThreadEnd32, AnEndedThreadIsLoggedAndAMissedBoundAnswersFalse) {
  zvc::CDevice* device = Build();
  const std::string folder = zvc_test::ProcessFile("legacy32");
  std::filesystem::create_directories(folder);
  const std::string log = folder + "/camera.log";
  // The device's log goes to a file of this test, so the wait's lines can be counted afterwards.
  device->Log().Replace(std::make_shared<zvc::CLog>(log));

  zvc::platform::Event release(true, false);
  // The worker blocks on `release` until the test sets it.
  zvc::RunThread worker{zvc::platform::LockId::kPreviewThread, device};
  ASSERT_TRUE(worker.Start([&] { release.Wait(zvc::platform::kInfinite); }));
  // The 20 ms bound runs out while the worker is still blocked.
  EXPECT_FALSE(legacy::WaitForThreadEnd(*device, worker, 20));  // it waits for the release
  release.Set();
  EXPECT_TRUE(legacy::WaitForThreadEnd(*device, worker, 10000));
  worker.Join();
  zvc::RunThread none{zvc::platform::LockId::kPreviewThread, device};
  // A thread never started counts as ended even with a zero bound.
  EXPECT_TRUE(legacy::WaitForThreadEnd(*device, none, 0));

  // The log is detached before its file is read.
  device->Log().Replace(nullptr);
  const std::string text = ReadWholeFile(log);
  size_t lines = 0;
  // Counts each occurrence, searching again from one past the last hit.
  for (size_t at = text.find("ZVCAPI::++WaitForThreadEnd WAIT_OBJECT_0."); at != std::string::npos;
       at = text.find("ZVCAPI::++WaitForThreadEnd WAIT_OBJECT_0.", at + 1)) {
    ++lines;
  }
  // Two lines: one from the released worker's wait and one from the never-started thread's; the
  // timed-out wait writes none.
  EXPECT_EQ(lines, 2u) << text;
  std::filesystem::remove_all(folder);
}

}  // namespace
