// Private-profile settings files (section/key/value text files):
// case-insensitive section and key names, first occurrence wins, a missing
// file, section or key gives the default. Writes replace a key in place or
// append it, keep every other line, and reach the disk through a temporary
// file renamed over the original.
#pragma once

#include <string>

namespace zvc::platform {

// An integer parsed from the value's leading sign and digits; a value that
// is not a number reads as 0, an empty or missing one as the default.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// The value with surrounding blanks trimmed, or the default when missing.
std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const char* path);

// Creates the file, section or key as needed. False when the file cannot be
// written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

}  // namespace zvc::platform
