/*
 * Each call copies the shared log pointer atomically once, so a concurrent Replace cannot free the
 * file while a line is being formatted or written.
 */
#include "support/camera_log.h"

namespace zvc {

void CameraLog::Print(int level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  VPrint(level, format, args);
  va_end(args);
}

void CameraLog::VPrint(int level, const char* format, va_list args) const {
  const std::shared_ptr<CLog> log = std::atomic_load(&m_pLog);
  if (!LogWants(log.get(), level)) return;
  ZVCLOG_VPrint(log.get(), level, format, args);
}

bool CameraLog::Wants(int level) const {
  const std::shared_ptr<CLog> log = std::atomic_load(&m_pLog);
  return LogWants(log.get(), level);
}

}  // namespace zvc
