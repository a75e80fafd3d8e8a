/*
 * Turns the build profile, a request code or a read result into transport decisions: how long a
 * vendor request waits, whether a process that does not own the camera may send it, which code a
 * failed frame read answers, and what the 32-bit capture core does next. The functions keep no
 * state; the callers pass the profile and the flags.
 */
#include "device/transport/transport_rules.h"

#include "ZVCApi.h"
#include "platform/win_types.h"

namespace zvc {

// A nonzero requestWaitMs in the profile wins for every request: a profile value of 500 gives 500
// ms even for 0xDB.
uint32_t RequestWaitMs(const BuildProfile& profile, uint8_t request) {
  if (profile.requestWaitMs != 0) return profile.requestWaitMs;
  switch (request) {
    case 0xCE: return 2000;  // set working mode
    case 0xDB: return 1000;  // camera reset
    default: return 200;
  }
}

bool MaySendRequest(const BuildProfile& profile, bool ownsCamera, uint8_t request) {
  if (ownsCamera || !profile.ownershipRuleOnRequests) return true;
  return request == 0xC0 || request == 0xC2 || request == 0xC9 || request == 0x2A;
}

int FailedReadCode(const BuildProfile& profile, uint32_t systemError) {
  if (!profile.ioErrorCode) return RET_FAIL;
  switch (systemError) {
    case platform::kErrorFileNotFound:
    case platform::kErrorGenFailure:
    case platform::kErrorOperationAborted:
    case platform::kErrorDeviceNotConnected: return RET_IOERROR;
    default: return RET_FAIL;
  }
}

FailedReadStep DecideAfterFailedRead32(int readCode, bool failedOnce, bool recoveryOn) {
  // The rows are tried in this order.
  if (readCode == RET_FAIL) return {AfterFailedRead::kRecover, true};
  if (readCode == RET_IOERROR && !failedOnce) return {AfterFailedRead::kAnswerAndMarkFailed, false};
  if ((readCode == RET_IOERROR || readCode == RET_TIMEOUT) && failedOnce) {
    return {AfterFailedRead::kRebootAndRecover, false};
  }
  // Here a timeout has failedOnce false. Any other code falls here only when recovery is off; with
  // recovery on, for example RET_PARAMERROR goes on to a plain recovery without the line-scan
  // reinit, while RET_FAIL was already sent to recovery with reinit whatever the flags.
  if (readCode == RET_TIMEOUT || readCode == RET_INVALIDFRAME || readCode == RET_ZEROFRAME || !recoveryOn) {
    return {AfterFailedRead::kResetSequence, false};
  }
  return {AfterFailedRead::kRecover, false};
}

}  // namespace zvc
