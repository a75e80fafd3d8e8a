// Library log, camera logs and the debug channel.
#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sync/sync.h"

namespace zvc {

// One log file: every line is stamped, written under the log's own lock and
// flushed at once. A log whose file could not be opened drops its lines.
class CLog {
 public:
  explicit CLog(const std::string& path);
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  int Threshold() const { return m_nLevel; }
  void SetThreshold(int level) { m_nLevel = level; }
  const std::string& Path() const { return m_strPath; }
  // Writes one record: stamp, message, the record end bytes. Message is
  // already formatted.
  void WriteLine(const char* message);
  // Writes a record whose text brings its own line end.
  void WriteRaw(const char* text);

 private:
  // Stamp and text as one record, under the write signals' hold.
  void Write(const char* text);

  std::string m_strPath;
  std::FILE* m_pFile = nullptr;
  platform::Mutex m_lock{platform::LockId::kLogFile};
  int m_nLevel = 5;
};

// True when a line at this level would reach the log (so callers can skip
// formatting work).
inline bool LogWants(const CLog* log, int level) { return log != nullptr && level >= log->Threshold(); }

void ZVCLOG_Print(CLog* log, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ZVCLOG_VPrint(CLog* log, int level, const char* format, va_list args);
void ZVCLOG_PrintLastError(CLog* log, int level);
// Debug channel: nothing below level 10 (the 32-bit library: below 0).
void ZVCDBG_Output(bool messageBox, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
struct BuildProfile;
// The same, as the library of the given profile passes it.
void ZVCDBG_OutputAs(const BuildProfile& profile, bool messageBox, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ZVCDBG_VOutputAs(const BuildProfile& profile, bool messageBox, int level, const char* format, va_list args);

// The library log (exports and the device manager); null while logging is off.
CLog* UserCallLog();

}  // namespace zvc

namespace zvc {

// Switches the library log on (creating it in "ZVCApiLog" beside the
// library) or off. 1, or -8 when its folder cannot be created.
int ZVCLOG_Init(bool enable);

// Makes a log object for `fileName` in `folder` (created with its parents
// first). Null when the folder cannot be created or the path is too long;
// then *folderFailed tells whether the folder was the reason.
std::unique_ptr<CLog> CreateLogInFolder(const std::string& folder, const std::string& fileName, bool* folderFailed);

// "ZVCApiLog" inside the library folder.
std::string DefaultLogFolder();

}  // namespace zvc
