// The per-user store of the AVI compressor options: the registry class the
// recorder reads and writes them through, and the eleven values of the
// options record under the sub-key "Compossor" of "SOFTWARE\Quorvane\ZVCAPI".
// Failures of the store are silent: options are then not saved, or read as 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/avi/avi_file.h"

namespace zvc {

constexpr const char* kCompressorKey = "SOFTWARE\\Quorvane\\ZVCAPI";
constexpr const char* kCompressorSubKey = "Compossor";

// One registry key of the current user: a sub-key of a key.
class CZVCReg {
 public:
  CZVCReg(const char* key, const char* subKey);
  virtual ~CZVCReg();  // closes the key
  CZVCReg(const CZVCReg&) = delete;
  CZVCReg& operator=(const CZVCReg&) = delete;

  // 0 when the sub-key opened, 1 when it does not exist.
  int Open();
  // Opens the sub-key, creating it when it does not exist: 0, or 1 when
  // neither works.
  int OpenOrCreate();
  // A DWORD value: 0 when one was read; a missing value is created as 0,
  // read as 0 and answers 1, as does a value of another type.
  int QueryDword(const char* pszName, uint32_t* pValue);
  // A binary value of nSize bytes: 0 when one was read; 1 for another type,
  // a longer value or an error. A missing value is created as nSize zero
  // bytes, pData zeroed, and 1 answered.
  int QueryBinary(const char* pszName, unsigned char* pData, int nSize);
  // 0 when written, 1 when not (or the key is not open).
  int SetDword(const char* pszName, uint32_t value);
  int SetBinary(const char* pszName, const unsigned char* pData, int nSize);

  const std::string& Path() const { return m_strPath; }
  bool IsOpen() const { return m_bOpen; }

 private:
  std::string m_strPath;  // "key\sub-key"
  bool m_bOpen = false;
};

// Reads the options record from an open sub-key: every DWORD value (a
// missing one becomes 0), then the two blobs of the sizes read (a missing
// blob becomes zeros; a size beyond any compressor's needs counts as none).
void ReadCompressOptions(CZVCReg& reg, platform::AviCompressOptions* options);
// Writes all eleven values, opening or creating the sub-key; nothing is
// written when it can be neither.
void SaveCompressOptions(const platform::AviCompressOptions& options);

}  // namespace zvc
