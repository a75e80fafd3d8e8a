// Private-profile settings files (section/key/value text files):
// case-insensitive section and key names, first occurrence wins, a missing
// file, section or key gives the default. Writes replace a key in place or
// append it, keep every other line, and are saved through
// platform::FileSave (file_save.h: a complete new file replaces the old).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zvc::platform {

// The largest settings file that is read; a larger one reads as missing.
constexpr size_t kMaxProfileBytes = 1 << 20;

// A settings file read once into memory, for many lookups. Only a regular
// file is read (a FIFO or a device never blocks the reader), and only up to
// kMaxProfileBytes; otherwise the snapshot is empty and Problem() says why.
class PrivateProfile {
 public:
  static PrivateProfile Load(const char* path);

  int GetInt(const char* section, const char* key, int defaultValue) const;
  std::string GetString(const char* section, const char* key, const char* defaultValue) const;
  // Empty when the file was read or does not exist.
  const std::string& Problem() const { return m_problem; }

 private:
  std::vector<std::string> m_lines;
  std::string m_problem;
};

// An integer parsed from the value's leading sign and digits; a value that
// is not a number reads as 0, an empty or missing one as the default. (One
// lookup; read a PrivateProfile for several.)
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// The value with surrounding blanks trimmed, or the default when missing.
std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, const char* path);

// Creates the file, section or key as needed. False when the file cannot be
// written, or cannot be read whole (it is then left as it is).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

}  // namespace zvc::platform
