// The lock-order check itself, in a program always built with it on: a
// lock taken out of order, two locks of one level nested, a plain mutex
// taken twice, a reader-writer lock entered or held out of order, a wait
// begun under a lock and a callback called under one abort with a line
// naming what broke the order; what keeps the order passes. The locks are
// of the library's own table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/sync/application_call.h"
#include "platform/sync/lock_order.h"
#include "platform/sync/sync.h"

#if !ZVC_LOCK_ORDER_CHECKED
#error "this program tests the lock-order check: build it with ZVC_LOCK_ORDER_CHECK=1"
#endif

namespace {

using zvc::platform::ApplicationCallScope;
using zvc::platform::CriticalSection;
using zvc::platform::LockId;
using zvc::platform::LockLevelOf;
using zvc::platform::LockOrderEntry;
using zvc::platform::Mutex;
using zvc::platform::ReaderWriterLock;

// `text` as a regular expression matching it.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string Named(LockId id) {
  return Escaped(LockLevelOf(id).name) + " \\(level " + std::to_string(LockLevelOf(id).level) + "\\)";
}

// The line of a lock `taking` taken while `holding` is held.
std::string OrderBreak(LockId taking, LockId holding) {
  return "lock order: taking " + Named(taking) + " while holding " + Named(holding);
}

// Ids of the table in order, two of them on one level.
constexpr LockId kOuter = LockId::kCaptureApi;
constexpr LockId kInner = LockId::kRegisters;
constexpr LockId kLeaf = LockId::kLogFile;
constexpr LockId kRawCapture = LockId::kCatchRawData;
constexpr LockId kConversion = LockId::kConvert;
constexpr LockId kGate = LockId::kIoGate;

TEST(LockOrderTable, TheIdsTheseTestsUseKeepTheirPlaces) {
  EXPECT_LT(LockLevelOf(kOuter).level, LockLevelOf(kRawCapture).level);
  EXPECT_EQ(LockLevelOf(kRawCapture).level, LockLevelOf(kConversion).level);
  EXPECT_LT(LockLevelOf(kRawCapture).level, LockLevelOf(kInner).level);
  EXPECT_LT(LockLevelOf(kInner).level, LockLevelOf(kLeaf).level);
  EXPECT_LT(LockLevelOf(LockId::kRunOperation).level, LockLevelOf(kOuter).level);
  EXPECT_LT(LockLevelOf(kInner).level, LockLevelOf(kGate).level);
  EXPECT_LT(LockLevelOf(kGate).level, LockLevelOf(kLeaf).level);
}

TEST(LockOrderDeathTest, ALockNotBelowEveryHeldOneAbortsNamingBoth) {
  const struct {
    const char* what;
    LockId held, taken;
    bool heldByATry;
  } cases[] = {
      {"a lock taken after a deeper one", kInner, kOuter, false},
      {"the same lock of two cameras", kOuter, kOuter, false},
      {"two kinds of one level", kRawCapture, kConversion, false},
      {"a lock taken after a deeper one that was only tried", kInner, kOuter, true},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          Mutex held(c.held);
          CriticalSection taken(c.taken);
          if (c.heldByATry) {
            held.try_lock();
          } else {
            held.lock();
          }
          taken.Enter();
        },
        OrderBreak(c.taken, c.held))
        << c.what;
  }
}

// Shared and exclusive, an entry is an acquisition of the lock's level,
// held until its scope ends.
TEST(LockOrderDeathTest, AReaderWriterLockEnteredOrHeldOutOfOrderAborts) {
  const struct {
    const char* what;
    bool shared;
    bool lockInside;  // else the lock is held before the entry
    LockId other;
  } cases[] = {
      {"a shared entry under a deeper lock", true, false, kLeaf},
      {"an exclusive entry under a deeper lock", false, false, kLeaf},
      {"a lower lock inside a shared entry", true, true, kInner},
      {"a lower lock inside an exclusive entry", false, true, kInner},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          ReaderWriterLock gate(kGate);
          CriticalSection other(c.other);
          std::unique_lock<CriticalSection> before(other, std::defer_lock);
          if (!c.lockInside) before.lock();
          std::optional<ReaderWriterLock::Shared> shared;
          std::optional<ReaderWriterLock::Exclusive> exclusive;
          if (c.shared) {
            shared.emplace(gate, 0);
          } else {
            exclusive.emplace(gate, 0);
          }
          if (c.lockInside) other.Enter();
        },
        c.lockInside ? OrderBreak(c.other, kGate) : OrderBreak(kGate, c.other))
        << c.what;
  }
  // A close on a thread inside would wait for itself.
  EXPECT_DEATH(
      {
        ReaderWriterLock gate(kGate);
        ReaderWriterLock::Shared read(gate, 0);
        ReaderWriterLock::Exclusive close(gate, 0);
      },
      OrderBreak(kGate, kGate));
}

TEST(LockOrderDeathTest, ALockReleasedOutOfOrderLeavesTheOthersHeld) {
  EXPECT_DEATH(
      {
        CriticalSection outer(kOuter);
        Mutex inner(kInner);
        Mutex leaf(kLeaf);
        outer.Enter();
        inner.lock();
        leaf.lock();
        inner.unlock();  // the middle one first, then the outermost
        outer.Leave();
        inner.lock();  // the leaf, still held, is deeper
      },
      OrderBreak(kInner, kLeaf));
}

TEST(LockOrderDeathTest, APlainMutexTakenAgainOnItsThreadAborts) {
  EXPECT_DEATH(
      {
        alarm(10);  // without the check the second lock deadlocks: end it
        Mutex mutex(kLeaf);
        mutex.lock();
        mutex.lock();
      },
      "lock order: taking " + Named(kLeaf) + " while holding it already");
}

TEST(LockOrderDeathTest, AWaitBegunUnderADeeperLockAborts) {
  EXPECT_DEATH(
      {
        CriticalSection capture(kOuter);
        LockOrderEntry operation(LockId::kRunOperation);
        std::lock_guard<CriticalSection> held(capture);
        operation.CheckBeforeWait(true);
      },
      OrderBreak(LockId::kRunOperation, kOuter));
}

TEST(LockOrderDeathTest, ACallbackCalledUnderALockAbortsNamingBoth) {
  EXPECT_DEATH(
      {
        CriticalSection outer(kOuter);
        Mutex inner(kInner);
        std::lock_guard<CriticalSection> first(outer);
        std::lock_guard<Mutex> second(inner);
        ApplicationCallScope call("preview callback");
      },
      "lock order: calling the application's preview callback while holding " + Escaped(LockLevelOf(kInner).name));
}

TEST(LockOrder, InOrderNestingReentryAndReleaseInAnyOrderPass) {
  CriticalSection outer(kOuter), raw(kRawCapture);
  Mutex inner(kInner), leaf(kLeaf);
  LockOrderEntry operation(LockId::kRunOperation);
  operation.CheckBeforeWait(true);
  operation.Held();
  {
    std::lock_guard<CriticalSection> first(outer);
    std::lock_guard<CriticalSection> second(raw);
    std::lock_guard<Mutex> third(inner);
    std::lock_guard<Mutex> fourth(leaf);
    // The same recursive lock again, and an operation nested on the thread
    // that has one, join what the thread holds.
    std::lock_guard<CriticalSection> again(outer);
    operation.CheckBeforeWait(true);
    operation.Held();
    operation.Released();
  }
  operation.Released();
  // Released in any order, none of them stands in the way any more.
  outer.Enter();
  inner.lock();
  leaf.lock();
  outer.Leave();
  leaf.unlock();
  inner.unlock();
  std::lock_guard<CriticalSection> outerAgain(outer);
}

TEST(LockOrder, ASharedEntryNestedUnderDeeperLocksJoinsTheOuterOne) {
  ReaderWriterLock gate(kGate);
  Mutex leaf(kLeaf);
  {
    const ReaderWriterLock::Shared read(gate, 0);
    std::lock_guard<Mutex> log(leaf);
    const ReaderWriterLock::Shared request(gate, 0);
    EXPECT_TRUE(request.Entered());
  }
  // Both left: a lower lock and then the gate again keep the order.
  CriticalSection inner(kInner);
  std::lock_guard<CriticalSection> registers(inner);
  const ReaderWriterLock::Exclusive close(gate, 0);
  EXPECT_TRUE(close.Entered());
}

TEST(LockOrder, ATryLockOutOfOrderPassesAndCountsAsHeld) {
  CriticalSection outer(kOuter);
  Mutex inner(kInner), leaf(kLeaf);
  std::lock_guard<Mutex> first(inner);
  // A try never waits, so it cannot deadlock.
  std::unique_lock<CriticalSection> tried(outer, std::try_to_lock);
  ASSERT_TRUE(tried.owns_lock());
  tried.unlock();
  ASSERT_TRUE(outer.TryEnter());
  // Held now: a deeper lock is taken under it as under any other.
  std::lock_guard<Mutex> second(leaf);
  outer.Leave();
}

TEST(LockOrder, ACallbackWithNoLockHeldPasses) {
  bool called = false;
  {
    CriticalSection outer(kOuter);
    std::lock_guard<CriticalSection> released(outer);
  }
  // A wait held (the preview's thread, an operation) is no lock.
  LockOrderEntry thread(LockId::kPreviewThread);
  thread.Held();
  zvc::platform::CallApplication(
      "preview callback", +[](bool* flag) { *flag = true; }, &called);
  thread.Released();
  EXPECT_TRUE(called);
}

}  // namespace
