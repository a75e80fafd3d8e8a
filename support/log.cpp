/*
 * Turns printf-style messages into stamped records appended to log files, and sends debug text to
 * the platform channel. The print helpers filter by level and format into fixed buffers, then hand
 * the text to CLog. CLog prefixes a local-time stamp, turns each line feed into CR LF, and writes
 * and flushes under its own mutex. ZVCLOG_Init owns the library log through a raw pointer in the
 * process-wide state.
 */
#include "support/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/library_state.h"
#include "platform/clock.h"
#include "platform/debug_channel.h"
#include "platform/files/files.h"
#include "platform/win_types.h"
#include "platform/files/write_signals.h"
#include "support/build_profile.h"

namespace zvc {

namespace {
// vsnprintf cuts messages longer than 1023 characters.
constexpr size_t kMessageBuffer = 1024;
constexpr size_t kDebugBuffer = 512;

// The log files were written in text mode, where every line feed reached the
// disk as carriage return and line feed; readers of these files expect those
// bytes, so the translation is kept.
std::string TextModeBytes(const char* text) {
  std::string out;
  out.reserve(std::strlen(text) + 8);
  // For example, "a\nb" becomes "a\r\nb", and a lone '\r' is left as it is.
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

std::string Stamp() {
  const platform::LocalTime t = platform::GetLocalTime();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d-%04d: ", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds);
  return stamp;
}
}  // namespace

// Opens the file for appending. On failure m_pFile stays null and every later Write returns at
// once.
CLog::CLog(const std::string& path) : m_strPath(path) { m_pFile = std::fopen(path.c_str(), "a+"); }

CLog::~CLog() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
}

void CLog::WriteLine(const char* message) { Write((std::string(message) + "\r\n").c_str()); }

void CLog::WriteRaw(const char* text) { Write(text); }

void CLog::Write(const char* text) {
  if (m_pFile == nullptr) return;
  std::lock_guard<platform::Mutex> lock(m_lock);
  // The stamp is taken under the lock, so records from several threads reach the file in the order
  // of their stamps.
  const std::string record = TextModeBytes((Stamp() + text).c_str());
  // A file-size limit (or a full disk) costs the line, never the process.
  const platform::WriteSignalsHeld signals;
  // Flushing after each record moves it out of the stdio buffer at once. A short write or a failed
  // flush hands errno to WriteFailed.
  if (std::fwrite(record.data(), 1, record.size(), m_pFile) != record.size() || std::fflush(m_pFile) != 0)
    platform::WriteSignalsHeld::WriteFailed(errno);
}

void ZVCLOG_VPrint(CLog* log, int level, const char* format, va_list args) {
  // The threshold is checked before any formatting.
  if (log == nullptr || level < log->Threshold() || format == nullptr) return;
  char message[kMessageBuffer];
  std::vsnprintf(message, sizeof message, format, args);
  // One line feed is appended when it fits in the buffer.
  const size_t length = std::strlen(message);
  // With 1024 bytes the feed fits only for lengths up to 1022, so a message cut at 1023 characters
  // gets none.
  if (length + 1 < sizeof message) {
    message[length] = '\n';
    message[length + 1] = '\0';
  }
  // Negative levels never reach the file, even under a negative threshold.
  if (level < 0) return;
  log->WriteLine(message);
}

void ZVCLOG_Print(CLog* log, int level, const char* format, ...) {
  // Checked before va_start, so a filtered line costs no formatting.
  if (log == nullptr || level < log->Threshold()) return;
  va_list args;
  va_start(args, format);
  ZVCLOG_VPrint(log, level, format, args);
  va_end(args);
}

void ZVCLOG_PrintLastError(CLog* log, int level) {
  if (log == nullptr || level < log->Threshold() || level < 0) return;
  // Writes the platform's text for its last error as a raw record, with no line end added by CLog.
  log->WriteRaw(platform::ErrorText(platform::GetLastError()));
}

void ZVCDBG_VOutputAs(const BuildProfile& profile, bool messageBox, int level, const char* format, va_list args) {
  // The profile's minimum level filters here, and the text is cut to 511 characters.
  if (level < profile.debugChannelMinLevel || format == nullptr) return;
  char text[kDebugBuffer];
  std::vsnprintf(text, sizeof text, format, args);
  platform::DebugWrite(text, messageBox);
}

void ZVCDBG_OutputAs(const BuildProfile& profile, bool messageBox, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ZVCDBG_VOutputAs(profile, messageBox, level, format, args);
  va_end(args);
}

void ZVCDBG_Output(bool messageBox, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ZVCDBG_VOutputAs(kBuild, messageBox, level, format, args);
  va_end(args);
}

CLog* UserCallLog() { return Library().pUserCallLog; }

std::string DefaultLogFolder() { return std::string(Library().libraryFolder) + "ZVCApiLog"; }

std::unique_ptr<CLog> CreateLogInFolder(const std::string& folder, const std::string& fileName, bool* folderFailed) {
  // Reset first, so a null result with false means the path was too long.
  if (folderFailed != nullptr) *folderFailed = false;
  if (!platform::CreateFolderTree(folder)) {
    if (folderFailed != nullptr) *folderFailed = true;
    return nullptr;
  }
  const std::string path = folder + "/" + fileName;
  // A path over kMaxPath returns null before any file is opened.
  if (path.size() > platform::kMaxPath) return nullptr;
  auto log = std::make_unique<CLog>(path);
  // A new log takes the library's current level as its threshold.
  log->SetThreshold(Library().nLogLevel);
  return log;
}

int ZVCLOG_Init(bool enable) {
  LibraryState& lib = Library();
  if (!enable) {
    delete lib.pUserCallLog;
    lib.pUserCallLog = nullptr;
    return 1;
  }
  // Enabling again keeps the existing log and its file.
  if (lib.pUserCallLog != nullptr) return 1;
  const platform::LocalTime t = platform::GetLocalTime();
  char name[64];
  // Month, day, hour, minute and second at two digits each, then milliseconds at four; the name
  // holds no year.
  std::snprintf(name, sizeof name, "ZVCLOG_USERCALL_%02d%02d%02d%02d%02d%04d.log", t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds);
  const std::string folder = DefaultLogFolder();
  std::unique_ptr<CLog> log = CreateLogInFolder(folder, name, nullptr);
  // On a folder or path failure the result is -8 and the recorded log folder stays as it was.
  if (!log) return -8;
  // Recorded as the library's default folder, not as one the caller named.
  SetLogFolder(folder, false);
  ZVCDBG_Output(false, 11, "ZVCAPI::ZVCLOG_Init = %s Success", log->Path().c_str());
  lib.pUserCallLog = log.release();
  return 1;
}

}  // namespace zvc
