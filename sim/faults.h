// Injected faults: each applies to the next `remaining` matching events, or
// to every one while `remaining` is negative.
#pragma once

#include <array>

#include "ZVCSim.h"

namespace zvcsim {

struct CountedFault {
  int remaining = 0;
  int param = 0;
  int skip = 0;  // matching events that still pass before the fault applies (claimed ones)

  // Claims the fault for one event; false when it is not armed.
  bool Claim() {
    if (remaining == 0) return false;
    if (skip > 0) {
      --skip;
      return false;
    }
    if (remaining > 0) --remaining;
    return true;
  }
  bool Armed() const { return remaining != 0 && skip == 0; }
};

// The delay of a request that waits until the test releases it.
constexpr int kHeldUntilReleased = -1;

// Faults of vendor requests, by bRequest.
struct RequestFaults {
  std::array<CountedFault, 256> ack;        // param: the acknowledge byte
  std::array<CountedFault, 256> fail;       // driver refuses the request
  std::array<CountedFault, 256> delay;      // param: milliseconds before it completes, or kHeldUntilReleased
  std::array<int, 256> delaying{};          // requests inside their delay now
  std::array<uint32_t, 256> delaysEnded{};  // ZVCSim_EndRequestDelays so far: ends the delays and holds under way
};

struct ReadFault {
  int kind = ZVCSIM_READ_NORMAL;
  CountedFault rule;  // param: as ZVCSim_SetReadFault describes per kind
};

}  // namespace zvcsim
