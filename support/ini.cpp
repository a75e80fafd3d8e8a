/*
 * Forwards every settings read and write to the platform's private-profile functions. Each call
 * names the file by the path the object holds.
 */
#include "support/ini.h"

#include "platform/private_profile.h"

namespace zvc {

int CIni::GetInt(const char* section, const char* key, int defaultValue) const {
  return platform::GetPrivateProfileInt(section, key, defaultValue, m_szPath.c_str());
}

std::string CIni::GetString(const char* section, const char* key, const char* defaultValue) const {
  return platform::GetPrivateProfileString(section, key, defaultValue, m_szPath.c_str());
}

bool CIni::WriteString(const char* section, const char* key, const char* value) const {
  return platform::WritePrivateProfileString(section, key, value, m_szPath.c_str());
}

}  // namespace zvc
