#include "platform/files/extended_attributes.h"

#include <errno.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files/descriptor_path.h"

namespace zvc::platform {

namespace {

// The system's labels: a new file gets them from the system, which may not
// let its caller change or drop them; one equal to the original's is left.
constexpr char kSystemLabels[] = "security.";

bool NoAttributesHere(int error) { return error == ENOTSUP || error == ENOSYS; }

// Fills *bytes through `call` (a listxattr or getxattr bound to one file
// and name): asks for the size, then for the bytes, again when they grew in
// between. False with errno set when the call fails.
template <typename Call>
bool ReadSized(Call call, std::vector<char>* bytes) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    bytes->resize(static_cast<size_t>(size));
    if (size == 0) return true;
    const ssize_t got = call(bytes->data(), bytes->size());
    if (got >= 0) {
      bytes->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The names of a list as listxattr gives it: each one ends in a zero byte.
std::vector<std::string> NamesOf(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::find(list.begin() + static_cast<std::ptrdiff_t>(at), list.end(), '\0') - list.begin();
    if (end > at) names.emplace_back(&list[at], end - at);
    at = end + 1;
  }
  return names;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

bool Failed(std::string* problem, const std::string& what, int error) {
  *problem = what + ": " + std::strerror(error);
  return false;
}

}  // namespace

bool CopyExtendedAttributes(int from, int to, std::string* problem) {
  // The kernel reads an O_PATH descriptor's attributes only through its
  // path in /proc; a system without /proc gets the descriptor itself.
  const std::string path = DescriptorPath(from);
  const char* source = path.c_str();
  bool throughPath = true;
  auto list = [&](char* b, size_t n) { return throughPath ? listxattr(source, b, n) : flistxattr(from, b, n); };
  auto get = [&](const char* name, char* b, size_t n) {
    return throughPath ? getxattr(source, name, b, n) : fgetxattr(from, name, b, n);
  };
  std::vector<char> listed;
  std::vector<std::string> names;
  bool read = ReadSized(list, &listed);
  if (!read && errno == ENOENT) {
    throughPath = false;
    read = ReadSized(list, &listed);
  }
  if (read) {
    names = NamesOf(listed);
  } else if (!NoAttributesHere(errno)) {
    return Failed(problem, "its extended attributes cannot be read", errno);
  }

  std::vector<char> value, present;
  for (const std::string& name : names) {
    if (!ReadSized([&](char* b, size_t n) { return get(name.c_str(), b, n); }, &value)) {
      if (errno == ENODATA) continue;  // dropped meanwhile
      return Failed(problem, "its extended attribute " + Quoted(name) + " cannot be read", errno);
    }
    if (ReadSized([&](char* b, size_t n) { return fgetxattr(to, name.c_str(), b, n); }, &present) && present == value)
      continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
      return Failed(problem, "its extended attribute " + Quoted(name) + " cannot be kept", errno);
  }

  std::vector<char> own;
  if (!ReadSized([&](char* b, size_t n) { return flistxattr(to, b, n); }, &own)) {
    if (NoAttributesHere(errno)) return true;
    return Failed(problem, "the new file's extended attributes cannot be read", errno);
  }
  for (const std::string& name : NamesOf(own)) {
    if (name.compare(0, sizeof kSystemLabels - 1, kSystemLabels) == 0) continue;
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
      return Failed(problem, "the new file's extended attribute " + Quoted(name) + " cannot be dropped", errno);
  }
  return true;
}

}  // namespace zvc::platform
