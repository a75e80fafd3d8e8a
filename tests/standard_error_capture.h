// What this process writes to its standard error while one lives (read
// with Text, which also ends the capture).
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temporary_folders.h"

// Descriptor 2 is swapped with dup and dup2, so writes through stderr and straight to descriptor 2
// both land in the file.
class StandardErrorCapture {
 public:
  // stderr is flushed before the swap so text buffered earlier still goes to the old target; the
  // file stays open through descriptor 2 after fd is closed.
  StandardErrorCapture() {
    std::string pattern = zvc_test::TemporaryRoot() + "/zvc-stderr-XXXXXX";
    const int fd = mkstemp(pattern.data());
    m_path = pattern;
    fflush(stderr);
    m_saved = dup(2);
    dup2(fd, 2);
    close(fd);
  }
  ~StandardErrorCapture() {
    Restore();
    unlink(m_path.c_str());
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Restore runs first, so buffered text reaches the file and later writes no longer do; a second
  // call reads the same file again.
  std::string Text() {
    Restore();
    std::ifstream in(m_path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    // m_saved of -1 means the capture already ended, so Text followed by the destructor restores
    // descriptor 2 only once.
    if (m_saved < 0) return;
    fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
  }
  std::string m_path;
  int m_saved = -1;
};
