// The export lines of the 32-bit debug library: 120 exports write an entry
// and an exit line at level 10 in their own wording, the others none.
#pragma once

#include <cstddef>
#include <string>

namespace zvc {

constexpr int kOwnWordingLevel = 10;

bool HasOwnWordingLines(const char* name);
size_t OwnWordingExportCount();

// "ZVCAPI::++name(arguments)", or "ZVCAPI::++name." for an export without
// parameters (null arguments).
std::string OwnWordingEntry(const char* name, const char* arguments);
// "ZVCAPI::--name.Ret(ret)", or "ZVCAPI::--name. Ret(ret)" for an export
// without parameters.
std::string OwnWordingExit(const char* name, bool hasParameters, int ret);

}  // namespace zvc
