// A temporary folder that stands in for the user's configuration folder
// ($XDG_CONFIG_HOME) while it lives, so tests never touch the settings of
// the user running them. Removed, and the variable restored, at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "temporary_folders.h"

class TemporaryConfigHome {
 public:
  TemporaryConfigHome() {
    m_dir = zvc_test::MakeTemporaryFolder("zvc-config-");
    if (const char* old = getenv("XDG_CONFIG_HOME")) m_old = old;
    m_hadOld = getenv("XDG_CONFIG_HOME") != nullptr;
    setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
  }
  ~TemporaryConfigHome() {
    if (m_hadOld) {
      setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(m_dir);
  }
  TemporaryConfigHome(const TemporaryConfigHome&) = delete;
  TemporaryConfigHome& operator=(const TemporaryConfigHome&) = delete;

  // The folder; files of the test may go there too.
  const std::string& Dir() const { return m_dir; }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

 private:
  std::string m_dir, m_old;
  bool m_hadOld = false;
};
