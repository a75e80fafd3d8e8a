// The current user's registry: keys named by backslash paths
// ("SOFTWARE\Maker\Product\Sub"), each holding named values of three
// types: 32-bit numbers, byte strings and text. It lives in one text file under the
// user's configuration folder ($XDG_CONFIG_HOME/zvcapi/user.reg, else
// ~/.config/zvcapi/user.reg), laid out as an exported registry file:
//
//   [SOFTWARE\Maker\Product\Sub]
//   "Number"=dword:0000002a
//   "Bytes"=hex:01,02,ff
//   "Text"="C:\\Videos \"new\""
//
// Key and value names compare without regard to case. Writes are saved
// through platform::FileSave (file_save.h), one writer at a time;
// a store that cannot be read whole (not a regular file, or above 1 MiB)
// acts as empty and is not rewritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvc::platform {

enum class RegistryType { kDword, kBinary, kString };

struct RegistryValue {
  RegistryType type = RegistryType::kBinary;
  uint32_t dword = 0;          // kDword
  std::vector<uint8_t> bytes;  // kBinary
  std::string text;            // kString: one line, no terminator
};

// The file of the current user's registry; empty when the user has no home
// folder to keep it in.
std::string UserRegistryFile();

bool UserRegistryKeyExists(const std::string& key);
// Creates the key when it is missing. False when the store cannot be written.
bool UserRegistryCreateKey(const std::string& key);
// Nullopt when the key or the value is missing.
std::optional<RegistryValue> UserRegistryQueryValue(const std::string& key, const std::string& name);
// Sets a value, creating the key when it is missing. False when the store
// cannot be written or the name or a text holds a line end.
bool UserRegistrySetValue(const std::string& key, const std::string& name, const RegistryValue& value);

}  // namespace zvc::platform
