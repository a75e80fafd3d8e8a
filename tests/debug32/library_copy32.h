// A copy of the 32-bit library in a folder of its own, loaded beside the
// one the suite links: it reads its own settings file and writes its own
// library log, which the tests read back message by message. The
// library's debugger channel is standard error here (standard_error_capture.h).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standard_error_capture.h"
#include "temporary_folders.h"

class LibraryCopy32 {
 public:
  // The copy stays loaded until the process ends: the library keeps
  // process-wide state, and its lines are read after its calls.
  explicit LibraryCopy32(const std::string& iniText) {
    m_dir = zvc_test::MakeTemporaryFolder("zvc-copy32-");
    std::filesystem::copy_file(ZVC_LIBRARY_FILE, m_dir + "/libZVCApid.so");
    std::ofstream(m_dir + "/ZVCApi.ini") << iniText;
    m_handle = dlopen((m_dir + "/libZVCApid.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) ADD_FAILURE() << dlerror();
  }
  ~LibraryCopy32() { std::filesystem::remove_all(m_dir); }

  void* Symbol(const char* name) const {
    void* symbol = m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
    if (symbol == nullptr) ADD_FAILURE() << "missing export " << name;
    return symbol;
  }
  template <class Fn>
  Fn* Get(const char* name) const {
    return reinterpret_cast<Fn*>(Symbol(name));
  }

  // The messages of the library log written since the last call (stamps
  // and record ends taken off).
  std::vector<std::string> NewMessages() {
    const std::string text = LibraryLogText();
    std::vector<std::string> messages;
    const std::string recordEnd = "\r\n\r\r\n";  // the line feed appended, in text-mode bytes
    size_t start = m_read;
    for (size_t end; (end = text.find(recordEnd, start)) != std::string::npos; start = end + recordEnd.size()) {
      const size_t message = text.find(": ", start);  // after the stamp
      if (message < end) messages.push_back(text.substr(message + 2, end - message - 2));
    }
    m_read = start;
    return messages;
  }

 private:
  std::string LibraryLogText() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir + "/ZVCApiLog", ec)) {
      if (entry.path().filename().string().rfind("ZVCLOG_USERCALL_", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
    return std::string();
  }

  std::string m_dir;
  void* m_handle = nullptr;
  size_t m_read = 0;
};
