/*
 * Produces debug output for the 32-bit debug library: an assertion report, the text of the last
 * system error, field dumps of an IO_BLOCK_EX and of a frame's watermark header, and a logged wait
 * on a worker thread. Some texts go straight to platform::DebugWrite or DebugMessageBox, gated
 * only by a level sign. The dumps go through ZVCDBG_OutputAs at level 1 with the caller's
 * BuildProfile. The watermark fields are assembled from raw bytes by little-endian readers, so the
 * dump does not depend on host byte order or on the header's alignment.
 */
#include "legacy32/diagnostics.h"

#include <cstdio>

#include "device/device.h"
#include "pipeline/preview/run_thread.h"
#include "platform/debug_channel.h"
#include "platform/win_types.h"
#include "support/log.h"

namespace zvc::legacy {

namespace {
// Little-endian 16-bit read with no alignment needed: the bytes 0x34, 0x12 give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to uint32_t before the 24-bit shift, so a byte of 0x80 or more does not
// shift into the sign bit of an int.
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24); }
}  // namespace

bool ZVCDBG_AssertFail(const char* file, int line) {
  char text[512];
  // snprintf cuts a long path so the text fits the 512 bytes, always terminated; a null file
  // prints as an empty name.
  std::snprintf(text, sizeof text, "ZVCDBG::ZVCDBG_ASSERT_FAIL. File %s, Line %d.\n", file != nullptr ? file : "",
                line);
  platform::DebugWrite(text, false);
  platform::DebugMessageBox("ZVCDBG ASSERT FAIL", text);
  // Both outputs have happened by now, and the result is true whatever they did.
  return true;
}

void ZVCDBG_OutputLastError(bool messageBox, int level) {
  // Only the sign of the level matters; any value of 0 or more gives the same output.
  if (level < 0) return;
  // The error code is fetched before any output call is made.
  const char* text = platform::ErrorText(platform::GetLastError());
  if (messageBox) {
    platform::DebugMessageBox("ZVCDBG OUTPUT LAST ERROR", text);
  } else {
    platform::DebugWrite(text, false);
  }
}

void ZVCDBG_OutputDebugString(int level, const char* text) {
  if (level >= 0) platform::DebugWrite(text, false);
}

void ZVCDBG_OutputIoBlockEx(const BuildProfile& profile, const IO_BLOCK_EX& block) {
  // Fixes the profile, no message box and level 1, so each field line only supplies its format and
  // value.
  const auto line = [&](const char* format, unsigned value) { ZVCDBG_OutputAs(profile, false, 1, format, value); };
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::++++ZVCDBG_OUTPUT_IO_BLOCK_EX++++");
  line("ZVCApi::bmRequestType        = 0x%02x\n", block.bmRequestType);
  line("ZVCApi::fTransferDirectionIn = 0x%02x\n", block.fTransferDirectionIn);
  line("ZVCApi::bRequest             = 0x%02x\n", block.bRequest);
  line("ZVCApi::uOffset              = 0x%04x\n", block.uOffset);
  line("ZVCApi::uIndex               = 0x%04x\n", block.uIndex);
  // The 8-bit fields promote to unsigned for the %02x and %04x formats, whose widths are minimums
  // only.
  line("ZVCApi::uLength              = 0x%04x\n", block.uLength);
  // The pointer as the 32-bit library prints it: its low 32 bits.
  line("ZVCApi::pbyData              = 0x%08x\n",
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(block.pbyData) & 0xFFFFFFFFu));
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::----ZVCDBG_OUTPUT_IO_BLOCK_EX----");
}

// Reads bytes 0 through 17 of the header; a null header prints nothing, not even the banner lines.
void ZVCDBG_OutputWaterMark(const BuildProfile& profile, const uint8_t* header) {
  if (header == nullptr) return;
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::++++ZVCDBG_OUTPUT_WATERMARK++++");
  // The six mark bytes are printed as characters without any check that they are printable.
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::cMark                = %c%c%c%c%c%c\n", header[0], header[1], header[2],
                  header[3], header[4], header[5]);
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::wIdLow               = 0x%04x\n", U16(header + 6));
  // The time stamp is two 32-bit halves, at offsets 8 and 12.
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::dwTimeStampLow       = 0x%08x\n", U32(header + 8));
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::dwTimeStampHigh      = 0x%08x\n", U32(header + 12));
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::wIdHigh              = 0x%04x\n", U16(header + 16));
  ZVCDBG_OutputAs(profile, false, 1, "ZVCApi::----ZVCDBG_OUTPUT_WATERMARK----");
}

bool WaitForThreadEnd(CDevice& device, RunThread& thread, uint32_t timeoutMs) {
  // A timeout returns false without a log line; only an ended wait is logged, at level 10.
  if (!thread.WaitFor(timeoutMs)) return false;
  device.LogPrint(10, "ZVCAPI::++WaitForThreadEnd WAIT_OBJECT_0.");
  return true;
}

}  // namespace zvc::legacy
