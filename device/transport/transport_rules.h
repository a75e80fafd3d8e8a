// The rules of the request and frame-read transport that differ between the
// 64-bit library and the 32-bit debug library, as functions of the profile.
#pragma once

#include <cstdint>

#include "support/build_profile.h"

namespace zvc {

// How long a request waits for its completion, in ms.
uint32_t RequestWaitMs(const BuildProfile& profile, uint8_t request);

// Whether this process may send the request: a process that does not own
// the camera may send only a few reads (the 32-bit library has no such rule).
bool MaySendRequest(const BuildProfile& profile, bool ownsCamera, uint8_t request);

// The code of a frame read that failed at once or on completion with a
// system error: -8, or in the 32-bit library -25 for the errors that mean
// the device went away.
int FailedReadCode(const BuildProfile& profile, uint32_t systemError);

// What the 32-bit library's capture core does after a failed read, and the
// flag it keeps between reads ("failed once").
enum class AfterFailedRead {
  kRecover,              // run the recovery and answer its result
  kAnswerAndMarkFailed,  // set the flag, answer the read's code
  kRebootAndRecover,     // reboot the USB controller; on success clear the flag, wait, recover;
                         // when the reboot fails, the reset sequence
  kResetSequence,        // stop the stream, reset the camera and the USB pipe, restart, answer the read's code
};
struct FailedReadStep {
  AfterFailedRead action;
  bool reinitLineScan;  // the line-scan sensors are set up again after the recovery
};
FailedReadStep DecideAfterFailedRead32(int readCode, bool failedOnce, bool recoveryOn);

}  // namespace zvc
