// A copy of the library in a temporary folder (so it reads its own settings
// file and writes its own logs) and a way to run the probe process on it.
#pragma once

#include <dirent.h>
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

#include "temporary_folders.h"

class LibraryCopy {
 public:
  explicit LibraryCopy(const std::string& iniText = std::string(), bool writeIni = true, bool with3D = true) {
    m_dir = zvc_test::MakeTemporaryFolder("zvc-copy-");
    namespace fs = std::filesystem;
    fs::copy_file(ZVC_LIBRARY_FILE, m_dir + "/libZVCApi64.so");
    fs::copy_file(ZVC_SIM_FILE, m_dir + "/libZVCSim.so");
    if (with3D) fs::copy_file(ZVC_LIB3D_FILE, m_dir + "/libZVC3DApi_x64.so");
    if (writeIni) std::ofstream(m_dir + "/ZVCApi.ini") << iniText;
  }
  ~LibraryCopy() { std::filesystem::remove_all(m_dir); }

  const std::string& Dir() const { return m_dir; }

  // Runs the probe with the script (and further environment variables,
  // "NAME=value ..."); returns its standard output.
  std::string Run(const std::string& script, int* status = nullptr, const std::string& environment = "") const {
    const std::string command = environment + " ZVCAPI_LOCK_DIR=" + m_dir + "/locks " + ZVC_PROBE_FILE + " " + m_dir +
                                " " + script + " 2>" + m_dir + "/stderr.txt";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      const int rc = pclose(pipe);
      if (status != nullptr) *status = rc;
    }
    return out;
  }

  std::string StandardError() const { return ReadFile(m_dir + "/stderr.txt"); }

  // Files of a folder whose names start with the prefix.
  static std::vector<std::string> Files(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The messages of this copy's library log, stamps and record ends taken off.
  std::vector<std::string> LibraryLogMessages() const {
    const std::string folder = m_dir + "/ZVCApiLog";
    std::vector<std::string> messages;
    for (const std::string& name : Files(folder, "ZVCLOG_USERCALL_")) {
      const std::string text = ReadFile(folder + "/" + name);
      const std::string recordEnd = "\r\n\r\r\n";
      for (size_t start = 0, end; (end = text.find(recordEnd, start)) != std::string::npos;
           start = end + recordEnd.size()) {
        const size_t message = text.find(": ", start);  // after the stamp
        if (message < end) messages.push_back(text.substr(message + 2, end - message - 2));
      }
    }
    return messages;
  }

 private:
  std::string m_dir;
};

// A copy of the library loaded into this process, beside a settings file
// that turns the library log on at level 0.
class LoggingLibrary {
 public:
  LoggingLibrary() : m_copy("[Manage]\nLogEnable=1\nLogLevel=0\n") {
    m_handle = dlopen((m_copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // The copy stays loaded: the library keeps its process-wide state until
  // the process ends, so unloading it mid-run would only show that state
  // as lost memory.
  ~LoggingLibrary() = default;
  LoggingLibrary(const LoggingLibrary&) = delete;
  LoggingLibrary& operator=(const LoggingLibrary&) = delete;

  bool Loaded() const { return m_handle != nullptr; }
  const std::string& Dir() const { return m_copy.Dir(); }
  template <typename Fn>
  Fn* Get(const char* name) const {
    return reinterpret_cast<Fn*>(dlsym(m_handle, name));
  }
  // Messages of the library log (stamps and record ends taken off).
  std::vector<std::string> Messages() const { return m_copy.LibraryLogMessages(); }

 private:
  LibraryCopy m_copy;
  void* m_handle = nullptr;
};
