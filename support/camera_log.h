// The log of one camera as its parts see it: a line at a level, written
// when the camera has a log and the level reaches its threshold. The log
// file itself can be switched on, off or moved while other threads write
// lines: each line keeps the file it started with alive.
#pragma once

#include <cstdarg>
#include <memory>

#include "support/log.h"

namespace zvc {

class CameraLog {
 public:
  void Print(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void VPrint(int level, const char* format, va_list args) const;
  // True when a line at this level would be written (skips formatting work).
  bool Wants(int level) const;

  bool IsOpen() const { return static_cast<bool>(std::atomic_load(&m_pLog)); }
  // Puts a new log file in place (null switches logging off).
  void Replace(std::shared_ptr<CLog> log) { std::atomic_store(&m_pLog, std::move(log)); }

 private:
  std::shared_ptr<CLog> m_pLog;  // read and swapped atomically
};

}  // namespace zvc
