// The settings file "ZVCApi.ini" beside the library.
#pragma once

#include <string>

namespace zvc {

// Holds only the file path: nothing read is cached in the object, so each getter asks the platform
// again.
class CIni {
 public:
  explicit CIni(std::string path) : m_szPath(std::move(path)) {}
  // Virtual, so a derived settings object may be deleted through a CIni pointer.
  virtual ~CIni() = default;

  const std::string& Path() const { return m_szPath; }
  int GetInt(const char* section, const char* key, int defaultValue) const;
  std::string GetString(const char* section, const char* key, const char* defaultValue) const;
  bool WriteString(const char* section, const char* key, const char* value) const;

 private:
  std::string m_szPath;
};

}  // namespace zvc
