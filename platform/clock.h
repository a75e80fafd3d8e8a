// Local time with milliseconds, sleeping and a monotonic tick count.
#pragma once

#include <cstdint>

namespace zvc::platform {

struct LocalTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int milliseconds;
};

LocalTime GetLocalTime();
void SleepMs(uint32_t ms);
// Milliseconds since an arbitrary start, never going backwards.
uint64_t TickCountMs();

}  // namespace zvc::platform
