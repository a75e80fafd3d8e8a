// Shared set-up of the end-to-end tests: a clean simulator, no manager, and
// lock files in a folder of this test process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "temporary_folders.h"

class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zvc_test::UseOwnLockFolder(); }
  void SetUp() override {
    ZVC_UnInit();
    ZVCSim_Reset();
  }
  void TearDown() override {
    ZVC_UnInit();
    ZVCSim_Reset();
  }
  // Waits until pred holds; the bound only ends a hang (a state that never
  // comes), far beyond what the busiest machine takes to reach it.
  template <class Pred>
  static bool WaitUntil(Pred&& pred, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Waits until a frame read hangs in the driver: a read in the journal
  // (from entry `from` on) whose result is still "pending".
  static bool WaitForPendingRead(int from = 0) {
    return LibraryTest::WaitUntil([from] {
      for (int i = ZVCSim_JournalCount() - 1; i >= from; --i) {
        ZVCSimJournalEntry entry{};
        if (ZVCSim_JournalGet(i, &entry) == 1 && entry.call == ZVCSIM_CALL_READ && entry.result == 997) return true;
      }
      return false;
    });
  }
  // Requests with this bRequest in the journal.
  static int RequestsSent(uint8_t request) {
    int sent = 0;
    for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
      ZVCSimJournalEntry entry{};
      if (ZVCSim_JournalGet(i, &entry) == 1 && entry.call == ZVCSIM_CALL_IOCTL && entry.code == 0x222000 &&
          entry.request == request) {
        ++sent;
      }
    }
    return sent;
  }
};
