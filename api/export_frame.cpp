/*
 * Writes the entry and exit log lines of the exports in one of two wordings, chosen by
 * kBuild.ownWordingExportLines. ExportLineLevel decides for every line whether it is written, and
 * at what level. The entry functions format the argument list at once. ExitLine instead collects
 * labels and out-pointers during the export and reads and formats them only in Write, after the
 * export's work is done. Both wordings go out through ZVCLOG_Print on the user-call log.
 */
#include "api/export_frame.h"

#include <cstdarg>
#include <cstdio>

#include "api/export_lines_own_wording.h"
#include "support/build_profile.h"

namespace zvc {

namespace {
std::string Format(const char* format, va_list args) {
  char buffer[1024];
  // vsnprintf cuts anything past 1023 characters and still ends the buffer with a terminator, so
  // the returned string is bounded.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}
}  // namespace

int ExportLineLevel(const char* name, int level) {
  if (!kBuild.ownWordingExportLines) return level;
  // In the own-wording build the caller's level is ignored: a listed name goes out at 10, and any
  // other name gets -1 and writes nothing. For example, a level 7 setter absent from the table is
  // silenced.
  return HasOwnWordingLines(name) ? kOwnWordingLevel : -1;
}

void LogOwnWordingEntry(const char* name, const char* argFormat, ...) {
  CLog* log = UserCallLog();
  // LogWants is tested before formatting, so the variadic arguments are formatted only when the
  // line will appear.
  if (!kBuild.ownWordingExportLines || !HasOwnWordingLines(name) || !LogWants(log, kOwnWordingLevel)) return;
  va_list args;
  va_start(args, argFormat);
  const std::string arguments = Format(argFormat, args);
  va_end(args);
  ZVCLOG_Print(log, kOwnWordingLevel, "%s", OwnWordingEntry(name, arguments.c_str()).c_str());
}

void LogOwnWordingExit(const char* name, int ret) {
  if (!kBuild.ownWordingExportLines || !HasOwnWordingLines(name)) return;
  ZVCLOG_Print(UserCallLog(), kOwnWordingLevel, "%s", OwnWordingExit(name, true, ret).c_str());
}

void LogExportEntry(int level, const char* name, const char* argFormat, ...) {
  CLog* log = UserCallLog();
  level = ExportLineLevel(name, level);
  // Both a -1 from ExportLineLevel and a level the log does not want return before the arguments
  // are formatted.
  if (level < 0 || !LogWants(log, level)) return;
  va_list args;
  va_start(args, argFormat);
  const std::string arguments = Format(argFormat, args);
  va_end(args);
  if (kBuild.ownWordingExportLines) {
    ZVCLOG_Print(log, level, "%s", OwnWordingEntry(name, arguments.c_str()).c_str());
  } else {
    ZVCLOG_Print(log, level, "ZVCAPI:: ++ %s(%s)", name, arguments.c_str());
  }
}

void LogExportEntry(int level, const char* name) {
  level = ExportLineLevel(name, level);
  if (level < 0) return;
  if (kBuild.ownWordingExportLines) {
    ZVCLOG_Print(UserCallLog(), level, "%s", OwnWordingEntry(name, nullptr).c_str());
  } else {
    ZVCLOG_Print(UserCallLog(), level, "ZVCAPI:: ++ %s()", name);
  }
}

ExitLine::ExitLine(int level, const char* name, int index)
    : m_nLevel(ExportLineLevel(name, level)), m_name(name), m_bHasParameters(true) {
  // The decision is taken once here; Add and Text then do no work on an inactive line, so chained
  // calls cost nothing when the line is silenced.
  m_bActive = m_nLevel >= 0 && LogWants(UserCallLog(), m_nLevel);
  if (m_bActive) m_text = std::string("ZVCAPI:: -- ") + name + "(" + std::to_string(index) + ")";
}

ExitLine::ExitLine(int level, const char* name)
    : m_nLevel(ExportLineLevel(name, level)), m_name(name), m_bHasParameters(false) {
  m_bActive = m_nLevel >= 0 && LogWants(UserCallLog(), m_nLevel);
  if (m_bActive) m_text = std::string("ZVCAPI:: -- ") + name + "()";
}

ExitLine& ExitLine::Add(Kind kind, const char* label, const void* value) {
  if (m_bActive) m_items.push_back({kind, label, value, std::string()});
  return *this;
}

ExitLine& ExitLine::Text(const char* format, ...) {
  if (!m_bActive) return *this;
  va_list args;
  va_start(args, format);
  m_items.push_back({Kind::kText, nullptr, nullptr, Format(format, args)});
  va_end(args);
  return *this;
}

void ExitLine::Write(int ret) {
  if (!m_bActive) return;
  // The own wording prints only the name and the result; the collected items are not used.
  if (kBuild.ownWordingExportLines) {
    ZVCLOG_Print(UserCallLog(), m_nLevel, "%s", OwnWordingExit(m_name, m_bHasParameters, ret).c_str());
    return;
  }
  std::string line = m_text;
  char value[64];
  for (const Item& item : m_items) {
    if (item.kind == Kind::kText) {
      line += item.text;
      continue;
    }
    // A null out-pointer prints -1 and is never dereferenced.
    if (item.value == nullptr) {
      std::snprintf(value, sizeof value, "-1");
    } else {
      switch (item.kind) {
        case Kind::kInt: std::snprintf(value, sizeof value, "%d", *static_cast<const int*>(item.value)); break;
        case Kind::kUint: std::snprintf(value, sizeof value, "%u", *static_cast<const uint32_t*>(item.value)); break;
        // The 16-bit value is promoted to int before "%d", so 65535 prints as 65535, not -1.
        case Kind::kUint16: std::snprintf(value, sizeof value, "%d", *static_cast<const uint16_t*>(item.value)); break;
        case Kind::kFloat:
          std::snprintf(value, sizeof value, "%f", static_cast<double>(*static_cast<const float*>(item.value)));
          break;
        case Kind::kBool:
          // Read as a byte: a bool the export did not write may hold anything.
          std::snprintf(value, sizeof value, "%d", *static_cast<const unsigned char*>(item.value));
          break;
        case Kind::kHex16:
          std::snprintf(value, sizeof value, "0x%04x", *static_cast<const uint16_t*>(item.value));
          break;
        case Kind::kTimeOut:
          // The bits are reread as a signed 32-bit value, so a stored 0xFFFFFFFF prints as -1.
          std::snprintf(value, sizeof value, "%ld",
                        static_cast<long>(static_cast<int32_t>(*static_cast<const uint32_t*>(item.value))));
          break;
        // kText items were already handled by the continue above; this case only keeps every Kind
        // listed in the switch.
        case Kind::kText: break;
      }
    }
    line += std::string(" ") + item.label + "=" + value;
  }
  ZVCLOG_Print(UserCallLog(), m_nLevel, "%s nRet=%d", line.c_str(), ret);
}

}  // namespace zvc
