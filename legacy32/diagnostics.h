// Diagnostics that only the 32-bit debug library carries: an assertion
// handler, last-error output, and dumps of the driver's request record and
// of a frame's watermark header, all through the debug channel, and a wait
// for a worker thread's end. Nothing in the library calls them; they are
// there for debugging sessions.
#pragma once

#include <cstdint>

#include "platform/driver/ZVCDriver.h"
#include "support/build_profile.h"

namespace zvc {
class CDevice;
class RunThread;
}  // namespace zvc

namespace zvc::legacy {

// Sends "ZVCDBG::ZVCDBG_ASSERT_FAIL. File <file>, Line <line>." to the
// debugger and shows it in a box captioned "ZVCDBG ASSERT FAIL". True.
bool ZVCDBG_AssertFail(const char* file, int line);

// The text of the calling thread's last error, in a box captioned
// "ZVCDBG OUTPUT LAST ERROR" or to the debugger; nothing for a negative level.
void ZVCDBG_OutputLastError(bool messageBox, int level);

// The text to the debugger when the level is 0 or more.
void ZVCDBG_OutputDebugString(int level, const char* text);

// Level-1 dumps through the debug channel of the profile.
void ZVCDBG_OutputIoBlockEx(const BuildProfile& profile, const IO_BLOCK_EX& block);
// `header`: the first 22 bytes of a frame with a watermark.
void ZVCDBG_OutputWaterMark(const BuildProfile& profile, const uint8_t* header);

// Waits up to timeoutMs (kInfinite: without limit) for a worker thread to
// end. True when it ended (or there is none), with a line in the camera's
// log; false when the time ran out. There is no window-message queue to
// serve meanwhile here: the wait is on the thread alone.
bool WaitForThreadEnd(CDevice& device, RunThread& thread, uint32_t timeoutMs);

}  // namespace zvc::legacy
