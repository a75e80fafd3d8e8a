// The reader-writer lock of the I/O gate: a close that waits keeps new
// shared entries out, a shared entry nested on a thread inside goes in
// while a close waits for that thread, and every wait is bounded, an entry
// that gave up holding nothing. Hangs end through the watchdog.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync/sync.h"
#include "threads/watchdog.h"

namespace {

using zvc::platform::LockId;
using zvc::platform::ReaderWriterLock;

// Longer than the watchdog: a wait that should end at once and does not
// fails the test as a hang.
constexpr uint32_t kLongMs = 60000;
constexpr int kWatchdogSeconds = 20;

// Whether an exclusive entry waits for the lock or holds it, seen from a
// thread that holds it not: a shared entry that may not wait stays out.
bool ExclusiveWaitsOrHolds(ReaderWriterLock& lock) {
  bool out = false;
  std::thread([&] { out = !ReaderWriterLock::Shared(lock, 0).Entered(); }).join();
  return out;
}

void Until(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::yield();
}

TEST(ReaderWriterLock, ASharedEntryNestedOnAThreadInsideGoesInWhileACloseWaitsForIt) {
  Watchdog watchdog(kWatchdogSeconds);
  ReaderWriterLock lock(LockId::kIoGate);
  std::atomic<bool> inside{false}, closeWaits{false};
  bool nested = false;
  bool closed = false;
  std::thread reader([&] {
    // A frame read, and the request it sends from inside.
    const ReaderWriterLock::Shared read(lock, 0);
    inside = read.Entered();
    Until(closeWaits);
    nested = ReaderWriterLock::Shared(lock, kLongMs).Entered();
  });
  Until(inside);
  std::thread closer([&] { closed = ReaderWriterLock::Exclusive(lock, kLongMs).Entered(); });
  while (!ExclusiveWaitsOrHolds(lock)) std::this_thread::yield();
  closeWaits = true;
  reader.join();
  closer.join();
  EXPECT_TRUE(nested);
  // The read left, so the close got the lock instead of giving up.
  EXPECT_TRUE(closed);
}

TEST(ReaderWriterLock, ACloseThatWaitsKeepsNewSharedEntriesOutUntilItHasBeenIn) {
  Watchdog watchdog(kWatchdogSeconds);
  ReaderWriterLock lock(LockId::kIoGate);
  std::atomic<int> order{0};
  int closeIn = 0, requestIn = 0;
  std::atomic<bool> readerInside{false}, readerLeaves{false};
  std::thread reader([&] {
    const ReaderWriterLock::Shared read(lock, 0);
    readerInside = true;
    Until(readerLeaves);
  });
  Until(readerInside);
  std::thread closer([&] {
    const ReaderWriterLock::Exclusive close(lock, kLongMs);
    if (close.Entered()) closeIn = ++order;
  });
  while (!ExclusiveWaitsOrHolds(lock)) std::this_thread::yield();
  std::atomic<bool> requestDone{false};
  std::thread request([&] {
    {
      const ReaderWriterLock::Shared entry(lock, kLongMs);
      if (entry.Entered()) requestIn = ++order;
    }
    requestDone = true;
  });
  // The reader leaves only once the request is kept out (or, on a lock that
  // lets it overtake the waiting close, has gone in and out already).
  while (lock.SharedEntriesWaiting() == 0 && !requestDone) std::this_thread::yield();
  readerLeaves = true;
  reader.join();
  closer.join();
  request.join();
  EXPECT_EQ(closeIn, 1);
  EXPECT_EQ(requestIn, 2);
}

TEST(ReaderWriterLock, WaitsAreBoundedAndAnEntryThatGaveUpHoldsNothing) {
  Watchdog watchdog(kWatchdogSeconds);
  ReaderWriterLock lock(LockId::kIoGate);
  {
    // A close whose user stays inside gives up, and then keeps no one out.
    const ReaderWriterLock::Shared user(lock, 0);
    ASSERT_TRUE(user.Entered());
    bool closed = true;
    std::thread([&] { closed = ReaderWriterLock::Exclusive(lock, 10).Entered(); }).join();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(ExclusiveWaitsOrHolds(lock));
  }
  {
    // A shared entry during a close gives up and goes on; leaving, it lets
    // go of nothing: the close holds the lock until it ends.
    const ReaderWriterLock::Exclusive close(lock, 0);
    ASSERT_TRUE(close.Entered());
    bool entered = true;
    std::thread([&] { entered = ReaderWriterLock::Shared(lock, 10).Entered(); }).join();
    EXPECT_FALSE(entered);
    bool secondClose = true;
    std::thread([&] { secondClose = ReaderWriterLock::Exclusive(lock, 0).Entered(); }).join();
    EXPECT_FALSE(secondClose);
  }
  EXPECT_FALSE(ExclusiveWaitsOrHolds(lock));
  const ReaderWriterLock::Exclusive again(lock, 0);
  EXPECT_TRUE(again.Entered());
}

}  // namespace
