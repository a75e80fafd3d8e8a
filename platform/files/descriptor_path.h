// A path the kernel resolves to the file open as a descriptor itself (an
// O_PATH descriptor too), for the calls that take paths only. It goes
// through /proc: a system without /proc answers ENOENT for it.
#pragma once

#include <string>

namespace zvc::platform {

inline std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace zvc::platform
