/*
 * Reads and writes small attribute files under a sysfs-style folder with plain POSIX calls. Each
 * function opens, uses and closes its own descriptor or stream, and no state is kept between
 * calls. Callers join a device folder, from UsbDevicesFolder or from a name SysfsList gave, with
 * an attribute name. A failure comes back as false, mostly with errno telling why.
 */
#include "platform/sysfs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zvc::platform {

namespace {
std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }
}  // namespace

std::string UsbDevicesFolder() {
  // secure_getenv gives null in a set-user-id or set-group-id program, so the default folder is
  // used there; an empty setting is ignored too.
  const char* folder = secure_getenv("ZVCAPI_USB_DEVICES_DIR");
  return (folder != nullptr && folder[0] != '\0') ? folder : "/sys/bus/usb/devices";
}

bool SysfsRead(const std::string& folder, const char* attribute, std::string* value) {
  const int fd = open(Join(folder, attribute).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  // One read of at most 4095 bytes leaves room for the terminator written below; errno is saved
  // before close can change it.
  const ssize_t length = read(fd, buffer, sizeof buffer - 1);
  const int err = errno;
  close(fd);
  if (length < 0) {
    errno = err;
    return false;
  }
  buffer[length] = '\0';
  // Only the text before the first newline is kept, so "1-1\n" becomes "1-1".
  value->assign(buffer, strcspn(buffer, "\n"));
  return true;
}

bool SysfsReadNumber(const std::string& folder, const char* attribute, int base, unsigned long* value) {
  std::string text;
  if (!SysfsRead(folder, attribute, &text)) return false;
  // An unconfigured device shows an empty configuration value.
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    *value = 0;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long parsed = std::strtoul(text.c_str() + start, &end, base);
  // The whole rest must be digits: "12x" fails with EINVAL, as do text without digits and an
  // overflow, which strtoul reports as ERANGE.
  if (errno != 0 || end == text.c_str() + start || *end != '\0') {
    errno = EINVAL;
    return false;
  }
  *value = parsed;
  return true;
}

bool SysfsReadUevent(const std::string& folder, const char* key, std::string* value) {
  std::ifstream file(Join(folder, "uevent"));
  if (!file) return false;
  const std::string prefix = std::string(key) + "=";
  for (std::string line; std::getline(file, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      *value = line.substr(prefix.size());
      // The first matching line wins, and a key with an empty value, such as "DRIVER=", counts as
      // missing.
      return !value->empty();
    }
  }
  errno = ENOENT;
  return false;
}

bool SysfsList(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  names->clear();
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names->push_back(entry->d_name);
  }
  closedir(dir);
  // readdir gives no set order, so the names are sorted to give callers a stable one.
  std::sort(names->begin(), names->end());
  return true;
}

bool SysfsExists(const std::string& folder, const char* name) {
  struct stat st {};
  return lstat(Join(folder, name).c_str(), &st) == 0;
}

bool SysfsResolve(const std::string& path, std::string* resolved) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  *resolved = buffer;
  return true;
}

bool SysfsLinkName(const std::string& folder, const char* link, std::string* name) {
  char target[PATH_MAX];
  const ssize_t length = readlink(Join(folder, link).c_str(), target, sizeof target - 1);
  // A zero-length target is also a failure; readlink writes no terminator, so it is added here.
  if (length <= 0) return false;
  target[length] = '\0';
  const char* slash = std::strrchr(target, '/');
  *name = slash != nullptr ? slash + 1 : target;
  return !name->empty();
}

bool SysfsWrite(const std::string& folder, const char* attribute, const char* text) {
  const int fd = open(Join(folder, attribute).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const size_t length = std::strlen(text);
  const ssize_t written = write(fd, text, length);
  const int err = errno;
  const bool closed = close(fd) == 0;
  // A short write is reported as EIO and a failed one with the write's own errno; a failed close
  // still returns false.
  if (written != static_cast<ssize_t>(length)) {
    errno = written < 0 ? err : EIO;
    return false;
  }
  return closed;
}

}  // namespace zvc::platform
