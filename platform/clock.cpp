/*
 * Reads the wall clock as local calendar time with milliseconds, sleeps, and gives a millisecond
 * tick from the steady clock, which changes to the system clock do not move.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace zvc::platform {

LocalTime GetLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  localtime_r(&now.tv_sec, &parts);
  // tm counts years from 1900 and months from 0; milliseconds are truncated, so 999999999 ns gives
  // 999.
  return LocalTime{parts.tm_year + 1900,
                   parts.tm_mon + 1,
                   parts.tm_mday,
                   parts.tm_hour,
                   parts.tm_min,
                   parts.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000)};
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t TickCountMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace zvc::platform
