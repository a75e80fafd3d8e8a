// Two threads writing the same bytes of one camera's EEPROM, through the
// raw block write and the user-area write: the writes meet behind a
// barrier, round after round, and the bytes afterwards are one writer's,
// whole, never a mixture of both. (Also run under ThreadSanitizer in CI.)
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kRounds = 300;
constexpr uint32_t kAddress = 0x3FC00;  // in the user area of the 256 KiB chip
constexpr int kLength = 256;            // four of the 64-byte pieces a write is sent in

using EepromWrite = int (*)(int, uint32_t, unsigned char*, int);

struct WriterPair {
  const char* name;
  EepromWrite first, second;
};
const WriterPair kPairs[] = {
    {"block writes", ZVC_WrEEPROMExEx, ZVC_WrEEPROMExEx},
    {"user-area writes", ZVC_WrEEPROMExExSafe, ZVC_WrEEPROMExExSafe},
    {"a block write and a user-area write", ZVC_WrEEPROMExEx, ZVC_WrEEPROMExExSafe},
};

using EepromWriters = LibraryTest;

TEST_F(EepromWriters, TwoWritersOfTheSameBytesLeaveOneWritersBytesWhole) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  std::vector<uint8_t> mine(kLength, 0xA5), theirs(kLength, 0x5A);
  Watchdog watchdog(60);
  for (const WriterPair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    TwoThreadBarrier barrier;
    std::atomic<int> theirFailures{0};
    std::thread other([&] {
      for (int round = 0; round < kRounds; ++round) {
        barrier.Arrive();
        if (pair.second(0, kAddress, theirs.data(), kLength) != 1) ++theirFailures;
        barrier.Arrive();  // both writes done: the bytes are read
      }
    });
    int myFailures = 0, mixtures = 0;
    for (int round = 0; round < kRounds; ++round) {
      watchdog.Kick(std::string(pair.name) + ", round " + std::to_string(round));
      barrier.Arrive();
      if (pair.first(0, kAddress, mine.data(), kLength) != 1) ++myFailures;
      barrier.Arrive();
      std::vector<uint8_t> stored(kLength);
      EXPECT_EQ(ZVCSim_EepromRead(0, kAddress, stored.data(), kLength), 1);
      if (stored != mine && stored != theirs) ++mixtures;
    }
    other.join();
    EXPECT_EQ(myFailures, 0);
    EXPECT_EQ(theirFailures, 0);
    EXPECT_EQ(mixtures, 0) << "of " << kRounds << " rounds";
  }
}

}  // namespace
