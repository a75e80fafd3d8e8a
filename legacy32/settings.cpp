/*
 * Holds helpers for log files, settings files, registry text values and UTF-8/wide text
 * conversion. FolderOf gives the base folder for both the log and settings paths: the folder of a
 * given module, or the library's folder when none is given. Both text conversions use the
 * file-local DecodeUtf8 and EncodeUtf8 and build the whole result before checking the caller's
 * buffer, so a buffer that is too small is left untouched. QueryString and SetString both address
 * the user registry by the key's path, and a read of a missing value calls SetString to create it.
 */
#include "legacy32/settings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "legacy32/diagnostics.h"
#include "pipeline/recording/compressor_registry.h"
#include "platform/files/files.h"
#include "platform/user_registry.h"
#include "support/library_state.h"

namespace zvc {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kMaxRegistryString = 260;  // bytes with the terminator

std::string FolderOf(const void* module) {
  // A null module means the library's own folder, taken from the library state.
  return module != nullptr ? platform::ModuleFolder(module) : std::string(Library().libraryFolder);
}

// One character of UTF-8 text at *p; *p moves past it. A byte that cannot
// start a character, or a sequence cut short, overlong or out of range,
// reads as U+FFFD and consumes that one byte.
char32_t DecodeUtf8(const unsigned char*& p) {
  const unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0, least = 0;
  // length counts the continuation bytes; least is the smallest value that needs that many, so
  // overlong forms fail the check below, e.g. C0 80 decodes to 0, which is under 0x80 and gives
  // U+FFFD.
  if ((lead & 0xE0) == 0xC0) {
    length = 1, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3, value = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < length; ++i) {
    // A terminator fails this test too, so decoding never reads past it; p has moved only past the
    // lead byte.
    if ((p[i] & 0xC0) != 0x80) return kReplacement;
    value = value << 6 | (p[i] & 0x3F);
  }
  // Surrogate halves and values past U+10FFFF are refused like overlong forms.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  p += length;
  return value;
}

void EncodeUtf8(char32_t c, std::string* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'?';
  // Example: U+00E9 is under 0x800, so it gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

namespace legacy {

int OpenLogFile(const char* folder, const void* module, const char* fileName, std::unique_ptr<CLog>* log) {
  if (fileName == nullptr || log == nullptr) return -1;
  // A non-empty folder is used as given; otherwise "ZVCLog" is appended directly to the module's
  // folder string.
  const std::string where = folder != nullptr && folder[0] != '\0' ? std::string(folder) : FolderOf(module) + "ZVCLog";
  *log = CreateLogInFolder(where, fileName, nullptr);
  return *log ? 0 : 1;
}

std::unique_ptr<CIni> OpenSettingsFile(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return nullptr;
  const std::string path = FolderOf(nullptr) + fileName;
  ZVCDBG_OutputDebugString(0, path.c_str());
  return std::make_unique<CIni>(path);
}

bool SystemToWide(const char* text, wchar_t* wide, int wideChars) {
  if (text == nullptr || wide == nullptr) return false;
  std::vector<wchar_t> converted;
  // Each decode consumes at least one byte, so the loop stops at the terminator.
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    converted.push_back(static_cast<wchar_t>(DecodeUtf8(p)));
  }
  // The count needs one more slot for the terminator: "héllo" decodes to 5 characters and needs
  // wideChars of 6 or more.
  if (wideChars < 0 || converted.size() + 1 > static_cast<size_t>(wideChars)) return false;
  std::copy(converted.begin(), converted.end(), wide);
  wide[converted.size()] = L'\0';
  return true;
}

bool WideToOem(const wchar_t* wide, char* text, int textBytes) {
  if (wide == nullptr || text == nullptr) return false;
  std::string converted;
  // A value past U+10FFFF, including a negative wchar_t after the cast, is written as '?'.
  for (const wchar_t* p = wide; *p != L'\0'; ++p) EncodeUtf8(static_cast<char32_t>(*p), &converted);
  if (textBytes < 0 || converted.size() + 1 > static_cast<size_t>(textBytes)) return false;
  std::memcpy(text, converted.c_str(), converted.size() + 1);
  return true;
}

// ---- registry strings

int QueryString(CZVCReg& reg, const char* name, char* value, int size) {
  if (!reg.IsOpen() || name == nullptr || value == nullptr || size <= 0) return 1;
  // Emptied before the lookup, so every failure after this point leaves an empty string.
  value[0] = '\0';
  const std::optional<platform::RegistryValue> stored = platform::UserRegistryQueryValue(reg.Path(), name);
  if (!stored) {
    // The result of creating the value is ignored, and the read still answers 1.
    SetString(reg, name, "");
    return 1;
  }
  // Example: a size of 1000 gives a room of 260, so a text of 259 bytes fits and one of 260
  // answers 1.
  const size_t room = std::min(static_cast<size_t>(size), kMaxRegistryString);
  if (stored->type != platform::RegistryType::kString || stored->text.size() + 1 > room) return 1;
  std::memcpy(value, stored->text.c_str(), stored->text.size() + 1);
  return 0;
}

int SetString(CZVCReg& reg, const char* name, const char* value) {
  if (!reg.IsOpen() || name == nullptr || value == nullptr) return 1;
  platform::RegistryValue stored;
  stored.type = platform::RegistryType::kString;
  stored.text = value;
  return platform::UserRegistrySetValue(reg.Path(), name, stored) ? 0 : 1;
}

}  // namespace legacy

}  // namespace zvc
