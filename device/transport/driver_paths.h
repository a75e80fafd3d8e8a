// The driver's device paths: "\\.\qvusbimager-%c" with %c = '0' + i.
#pragma once

#include <string>

namespace zvc {

inline std::string DriverPath(int number) {
  std::string path = "\\\\.\\qvusbimager-";
  path += static_cast<char>('0' + number);
  return path;
}

}  // namespace zvc
