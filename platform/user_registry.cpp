/*
 * Keeps named values under case-insensitive keys in one text file in the user's configuration
 * folder. Every query reads and parses the whole file into a Store, a list of keys in file order,
 * each holding its values in order, and then scans it linearly. Every change goes through Update.
 * Update makes the folders, then RewriteFileLocked passes the current text to a lambda that parses
 * it, applies the change and formats the store back to text. Lines that do not parse are left out
 * of the text that Format produces.
 */
#include "platform/user_registry.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/files/files.h"

namespace zvc::platform {

namespace {

constexpr const char* kFolderName = "zvcapi";
constexpr const char* kFileName = "user.reg";
constexpr size_t kMaxStoreBytes = 1 << 20;  // a larger store reads as empty and is not rewritten

struct Key {
  std::string path;
  std::vector<std::pair<std::string, RegistryValue>> values;
};
using Store = std::vector<Key>;

// Letter case is ignored, so "software\X" finds a key saved as "SOFTWARE\x".
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string ConfigFolder() {
  // A relative XDG_CONFIG_HOME or HOME is passed over, so a value like "cfg" never puts the store
  // under the working folder; the password entry is the last resort.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); Absolute(xdg)) return xdg;
  if (const char* home = std::getenv("HOME"); Absolute(home)) return std::string(home) + "/.config";
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r fills the entry from the fixed buffer; if the entry does not fit, the call fails
  // and the folder comes back empty.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && Absolute(found->pw_dir)) {
    return std::string(found->pw_dir) + "/.config";
  }
  return {};
}

// "\"name\"" with \\ and \" escapes -> name; the rest of the line after the
// closing quote goes to *rest. False for a line that is no value line. Text
// values are quoted the same way.
bool ParseQuotedName(const std::string& line, std::string* name, std::string* rest) {
  if (line.empty() || line[0] != '"') return false;
  name->clear();
  for (size_t i = 1; i < line.size(); ++i) {
    // A backslash takes the next character as it stands, so the text "a\"b" gives the name a"b.
    if (line[i] == '\\' && i + 1 < line.size()) {
      *name += line[++i];
    } else if (line[i] == '"') {
      *rest = line.substr(i + 1);
      return true;
    } else {
      *name += line[i];
    }
  }
  // Without a closing quote the line is not a value line.
  return false;
}

// Hexadecimal digits only, 1 to maxDigits of them.
bool ParseHex(const std::string& text, size_t maxDigits, uint32_t* value) {
  if (text.empty() || text.size() > maxDigits) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // (c | 0x20) lowers an ASCII letter, so 'F' and 'f' both give 15, and "2a" gives 42.
    v = v << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  *value = v;
  return true;
}

std::optional<RegistryValue> ParseValue(const std::string& text) {
  RegistryValue value;
  std::string rest;
  if (ParseQuotedName(text, &value.text, &rest)) {
    // Anything after the text's closing quote, even a space, makes the value unreadable.
    if (!rest.empty()) return std::nullopt;
    value.type = RegistryType::kString;
    return value;
  }
  // rfind at position 0 tests only the prefix: "dword:0000002a" gives 42, and no digits or more
  // than 8 are refused.
  if (text.rfind("dword:", 0) == 0) {
    if (!ParseHex(text.substr(6), 8, &value.dword)) return std::nullopt;
    value.type = RegistryType::kDword;
    return value;
  }
  if (text.rfind("hex:", 0) == 0) {
    value.type = RegistryType::kBinary;
    std::istringstream bytes(text.substr(4));
    std::string item;
    // Each byte must be exactly two hex digits between commas, so "1,02" or a space after a comma
    // rejects the whole value; "hex:" alone gives no bytes.
    while (std::getline(bytes, item, ',')) {
      uint32_t byte = 0;
      if (item.size() != 2 || !ParseHex(item, 2, &byte)) return std::nullopt;
      value.bytes.push_back(static_cast<uint8_t>(byte));
    }
    return value;
  }
  return std::nullopt;
}

Store Parse(const std::string& text) {
  Store store;
  std::istringstream in(text);
  std::string line;
  Key* current = nullptr;
  while (std::getline(in, line)) {
    // Lines saved with CRLF ends parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A bracketed line opens a new key even when its path repeats an earlier one; FindKey then
    // returns the first of them.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      store.push_back(Key{line.substr(1, line.size() - 2), {}});
      current = &store.back();
      continue;
    }
    std::string name, rest;
    // Blank lines, value lines before the first key and names not followed directly by "=" are
    // skipped.
    if (current == nullptr || !ParseQuotedName(line, &name, &rest) || rest.empty() || rest[0] != '=') continue;
    // A value whose data does not parse is dropped; a repeated name is kept twice, and lookups
    // take the first.
    if (auto value = ParseValue(rest.substr(1))) current->values.emplace_back(name, *value);
  }
  return store;
}

std::string Quoted(const std::string& name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

std::string Format(const Store& store) {
  std::string text;
  char number[16];
  for (const Key& key : store) {
    // A blank line separates keys; none comes before the first.
    if (!text.empty()) text += "\n";
    text += "[" + key.path + "]\n";
    for (const auto& [name, value] : key.values) {
      text += Quoted(name) + "=";
      if (value.type == RegistryType::kDword) {
        // Eight zero-padded hex digits: 42 becomes dword:0000002a, 15 characters with the
        // terminator, which fits number[16].
        std::snprintf(number, sizeof number, "dword:%08x", value.dword);
        text += number;
      } else if (value.type == RegistryType::kString) {
        text += Quoted(value.text);
      } else {
        text += "hex:";
        for (size_t i = 0; i < value.bytes.size(); ++i) {
          // Bytes are two lowercase digits joined by commas, as in hex:01,02,ff.
          std::snprintf(number, sizeof number, i == 0 ? "%02x" : ",%02x", value.bytes[i]);
          text += number;
        }
      }
      text += "\n";
    }
  }
  return text;
}

// The stored keys; none when the file cannot be read whole.
Store Read(const std::string& file) {
  std::string text, problem;
  // A file that ReadSmallFile refuses gives an empty store, so queries find nothing; the problem
  // text goes unused.
  return ReadSmallFile(file, kMaxStoreBytes, &text, &problem) ? Parse(text) : Store{};
}

Key* FindKey(Store& store, const std::string& path) {
  for (Key& key : store) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

// Names and texts are kept on one line of the file, so line ends are refused.
bool ValidName(const std::string& name) { return name.find_first_of("\r\n") == std::string::npos; }
// A value is kept on one line of the store.
bool ValidValue(const RegistryValue& value) { return value.type != RegistryType::kString || ValidName(value.text); }
// Brackets or line ends would break the "[path]" line, so keys holding them are refused, as are
// empty keys.
bool ValidKey(const std::string& path) { return !path.empty() && path.find_first_of("\r\n[]") == std::string::npos; }

// Applies `change` to the stored keys and writes them back.
template <class Change>
bool Update(Change&& change) {
  const std::string file = UserRegistryFile();
  if (file.empty()) return false;
  // For ".../.config/zvcapi/user.reg", folder is ".../.config/zvcapi" and parent is ".../.config";
  // a store folder that already exists keeps its mode.
  const std::string folder = file.substr(0, file.find_last_of('/'));
  const std::string parent = folder.substr(0, folder.find_last_of('/'));
  if (!CreateFolderTree(parent)) return false;
  // The user's settings are for the user alone.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // The lambda parses the text RewriteFileLocked passes, applies the change and returns the whole
  // store as the new text.
  return RewriteFileLocked(file, kMaxStoreBytes, [&](const std::string& current) {
    Store store = Parse(current);
    change(store);
    return Format(store);
  });
}

}  // namespace

std::string UserRegistryFile() {
  const std::string config = ConfigFolder();
  // Without a configuration folder the path is empty, and each caller in this file treats that as
  // failure.
  if (config.empty()) return {};
  return config + "/" + kFolderName + "/" + kFileName;
}

bool UserRegistryKeyExists(const std::string& key) {
  const std::string file = UserRegistryFile();
  if (file.empty()) return false;
  Store store = Read(file);
  return FindKey(store, key) != nullptr;
}

bool UserRegistryCreateKey(const std::string& key) {
  // An invalid key fails before the file is touched; an existing key leaves the store unchanged
  // but still goes through Update.
  if (!ValidKey(key)) return false;
  return Update([&](Store& store) {
    if (FindKey(store, key) == nullptr) store.push_back(Key{key, {}});
  });
}

std::optional<RegistryValue> UserRegistryQueryValue(const std::string& key, const std::string& name) {
  const std::string file = UserRegistryFile();
  if (file.empty()) return std::nullopt;
  Store store = Read(file);
  const Key* found = FindKey(store, key);
  // The value is returned whatever its type; the caller checks the type.
  if (found == nullptr) return std::nullopt;
  for (const auto& [valueName, value] : found->values) {
    if (SameName(valueName, name)) return value;
  }
  return std::nullopt;
}

bool UserRegistrySetValue(const std::string& key, const std::string& name, const RegistryValue& value) {
  // ValidValue checks only text values; numbers and bytes are always written.
  if (!ValidKey(key) || !ValidName(name) || !ValidValue(value)) return false;
  return Update([&](Store& store) {
    Key* found = FindKey(store, key);
    if (found == nullptr) {
      // A missing key goes at the end of the store, spelled as the caller gave it.
      store.push_back(Key{key, {}});
      found = &store.back();
    }
    for (auto& [valueName, stored] : found->values) {
      if (SameName(valueName, name)) {
        // A replaced value keeps its stored name's spelling and its place; a new name is added
        // last.
        stored = value;
        return;
      }
    }
    found->values.emplace_back(name, value);
  });
}

}  // namespace zvc::platform
