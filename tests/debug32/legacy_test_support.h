// What the tests of the 32-bit library's older operations share: the lines
// that reach the debug channel, and a camera log read back.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/debug_channel.h"

// Collects what reaches the debug channel while it lives; message boxes
// come as "box:" and their text.
class DebugLines {
 public:
  DebugLines() {
    zvc::platform::SetDebugSink(
        [](const char* text, bool box, void* self) {
          static_cast<DebugLines*>(self)->lines.push_back((box ? "box:" : "") + std::string(text));
        },
        this);
  }
  ~DebugLines() { zvc::platform::SetDebugSink(nullptr, nullptr); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  std::vector<std::string> lines;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
