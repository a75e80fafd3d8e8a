#include "api/export_frame.h"

#include <cstdarg>
#include <cstdio>

#include "api/export_lines_own_wording.h"
#include "support/build_profile.h"

namespace zvc {

namespace {
std::string Format(const char* format, va_list args) {
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}
}  // namespace

namespace {
// In the 32-bit library only some exports log, at their own level.
int LineLevel(const char* name, int level) {
  if (!kBuild.ownWordingExportLines) return level;
  return HasOwnWordingLines(name) ? kOwnWordingLevel : -1;
}
}  // namespace

void LogExportEntry(int level, const char* name, const char* argFormat, ...) {
  CLog* log = UserCallLog();
  level = LineLevel(name, level);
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
  level = LineLevel(name, level);
  if (level < 0) return;
  if (kBuild.ownWordingExportLines) {
    ZVCLOG_Print(UserCallLog(), level, "%s", OwnWordingEntry(name, nullptr).c_str());
  } else {
    ZVCLOG_Print(UserCallLog(), level, "ZVCAPI:: ++ %s()", name);
  }
}

ExitLine::ExitLine(int level, const char* name, int index)
    : m_nLevel(LineLevel(name, level)), m_name(name), m_bHasParameters(true) {
  m_bActive = m_nLevel >= 0 && LogWants(UserCallLog(), m_nLevel);
  if (m_bActive) m_text = std::string("ZVCAPI:: -- ") + name + "(" + std::to_string(index) + ")";
}

ExitLine::ExitLine(int level, const char* name)
    : m_nLevel(LineLevel(name, level)), m_name(name), m_bHasParameters(false) {
  m_bActive = m_nLevel >= 0 && LogWants(UserCallLog(), m_nLevel);
  if (m_bActive) m_text = std::string("ZVCAPI:: -- ") + name + "()";
}

ExitLine& ExitLine::Out(const char* label, const int* value) {
  return Text(" %s=%d", label, value != nullptr ? *value : -1);
}

ExitLine& ExitLine::Out(const char* label, const uint32_t* value) {
  return value != nullptr ? Text(" %s=%u", label, *value) : Text(" %s=-1", label);
}

ExitLine& ExitLine::Out(const char* label, const float* value) {
  return Text(" %s=%f", label, value != nullptr ? static_cast<double>(*value) : -1.0);
}

ExitLine& ExitLine::Out(const char* label, const bool* value) {
  return Text(" %s=%d", label, value != nullptr ? static_cast<int>(*value) : -1);
}

ExitLine& ExitLine::OutHex(const char* label, const uint16_t* value) {
  return value != nullptr ? Text(" %s=0x%04x", label, *value) : Text(" %s=-1", label);
}

ExitLine& ExitLine::Text(const char* format, ...) {
  if (!m_bActive) return *this;
  va_list args;
  va_start(args, format);
  m_text += Format(format, args);
  va_end(args);
  return *this;
}

void ExitLine::Write(int ret) {
  if (!m_bActive) return;
  if (kBuild.ownWordingExportLines) {
    ZVCLOG_Print(UserCallLog(), m_nLevel, "%s", OwnWordingExit(m_name, m_bHasParameters, ret).c_str());
  } else {
    ZVCLOG_Print(UserCallLog(), m_nLevel, "%s nRet=%d", m_text.c_str(), ret);
  }
}

}  // namespace zvc
