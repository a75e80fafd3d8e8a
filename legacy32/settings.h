// Logs, settings files, registry text and text helpers that only the
// 32-bit debug library carries. Nothing in the library calls them. (The
// folder of a module is platform::ModuleFolder.)
#pragma once

#include <memory>
#include <string>

#include "support/ini.h"
#include "support/log.h"

namespace zvc {
class CZVCReg;
}

namespace zvc::legacy {

// Opens a log file named `fileName` in `folder`, or, without a folder (null
// or empty), in "ZVCLog" inside the folder of the module holding `module`
// (any address inside it; null: this library). The folder is created with
// its parents first (one that exists counts as created); the file is opened
// as every log object opens its file. 0 with the log in *log; 1 when the
// folder cannot be created or the path is too long; -1 for a null file name
// or log.
int OpenLogFile(const char* folder, const void* module, const char* fileName, std::unique_ptr<CLog>* log);

// The settings object of the file `fileName` in this library's folder; the
// full path goes to the debugger first. Null for a null or empty name.
std::unique_ptr<CIni> OpenSettingsFile(const char* fileName);

// Text values of an open registry key. A read takes at most 260 bytes with
// the terminator, and no more than `size`: 0 when text was read; 1 for
// another type, a longer text, a key that is not open or an error; a
// missing value is created empty, `value` emptied, and 1 answered. A write:
// 0, or 1 when not written (a text holding a line end cannot be kept).
int QueryString(CZVCReg& reg, const char* name, char* value, int size);
int SetString(CZVCReg& reg, const char* name, const char* value);

// The system code page here is UTF-8, and so is the text of a console (the
// OEM code page of other systems); wide text is wchar_t (UTF-32). Both
// conversions include the terminator and answer false, writing nothing,
// when the caller's buffer (in characters) is too small or a pointer is
// null. Malformed UTF-8 reads as U+FFFD for each byte that cannot start a
// character; a wide character that is no Unicode scalar value becomes '?'.
bool SystemToWide(const char* text, wchar_t* wide, int wideChars);
bool WideToOem(const wchar_t* wide, char* text, int textBytes);

}  // namespace zvc::legacy
