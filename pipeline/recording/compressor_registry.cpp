/*
 * CZVCReg reads and writes named values under one per-user registry path, joined from a key and a
 * subkey. Each value is looked up by path on every call, so Open only records whether the key
 * exists, and that flag gates every later call. Each method returns 0 on success and 1 otherwise.
 * ReadCompressOptions and SaveCompressOptions map AVI compressor options to named values, with the
 * two blob sizes stored so the blobs can be sized before they are read.
 */
#include "pipeline/recording/compressor_registry.h"

#include <cstdio>
#include <cstring>

#include "platform/user_registry.h"

namespace zvc {

namespace {

// A joined path longer than 255 characters is truncated by snprintf.
constexpr int kMaxKeyPath = 256;
// No compressor keeps more state than this; a larger size is a damaged value.
constexpr uint32_t kMaxBlobBytes = 64 * 1024;

using platform::RegistryType;
using platform::RegistryValue;

}  // namespace

CZVCReg::CZVCReg(const char* key, const char* subKey) {
  char path[kMaxKeyPath];
  std::snprintf(path, sizeof path, "%s\\%s", key, subKey);
  m_strPath = path;
}

CZVCReg::~CZVCReg() { m_bOpen = false; }

int CZVCReg::Open() {
  // Open is a check only; no handle is held between calls.
  m_bOpen = platform::UserRegistryKeyExists(m_strPath);
  return m_bOpen ? 0 : 1;
}

int CZVCReg::OpenOrCreate() {
  if (Open() == 0) return 0;
  // The key is created only when Open found it missing.
  m_bOpen = platform::UserRegistryCreateKey(m_strPath);
  return m_bOpen ? 0 : 1;
}

int CZVCReg::QueryDword(const char* pszName, uint32_t* pValue) {
  *pValue = 0;
  if (!m_bOpen) return 1;
  const std::optional<RegistryValue> value = platform::UserRegistryQueryValue(m_strPath, pszName);
  if (!value) {
    // A missing value is created as 0 and reported as not found, with *pValue already 0; a value
    // of another type also leaves *pValue at 0.
    SetDword(pszName, 0);
    return 1;
  }
  if (value->type != RegistryType::kDword) return 1;
  *pValue = value->dword;
  return 0;
}

int CZVCReg::QueryBinary(const char* pszName, unsigned char* pData, int nSize) {
  if (!m_bOpen || nSize < 0) return 1;
  const std::optional<RegistryValue> value = platform::UserRegistryQueryValue(m_strPath, pszName);
  if (!value) {
    // A missing blob is zeroed in the caller's buffer and stored as that many zero bytes.
    if (nSize > 0) std::memset(pData, 0, static_cast<size_t>(nSize));
    SetBinary(pszName, pData, nSize);
    return 1;
  }
  // A blob larger than the caller's buffer is refused whole; a shorter one fills only its own
  // length, and the rest of pData keeps what it had.
  if (value->type != RegistryType::kBinary || value->bytes.size() > static_cast<size_t>(nSize)) return 1;
  if (!value->bytes.empty()) std::memcpy(pData, value->bytes.data(), value->bytes.size());
  return 0;
}

int CZVCReg::SetDword(const char* pszName, uint32_t value) {
  if (!m_bOpen) return 1;
  RegistryValue stored;
  stored.type = RegistryType::kDword;
  stored.dword = value;
  return platform::UserRegistrySetValue(m_strPath, pszName, stored) ? 0 : 1;
}

int CZVCReg::SetBinary(const char* pszName, const unsigned char* pData, int nSize) {
  if (!m_bOpen || nSize < 0) return 1;
  RegistryValue stored;
  stored.type = RegistryType::kBinary;
  // With nSize 0, an empty value is stored.
  stored.bytes.assign(pData, pData + nSize);
  return platform::UserRegistrySetValue(m_strPath, pszName, stored) ? 0 : 1;
}

void ReadCompressOptions(CZVCReg& reg, platform::AviCompressOptions* options) {
  uint32_t cbFormat = 0, cbParms = 0;
  // Each QueryDword resets its target to 0 first, so missing or mistyped values become 0.
  reg.QueryDword("fccType", &options->fccType);
  reg.QueryDword("fccHandler", &options->fccHandler);
  reg.QueryDword("dwKeyFrameEvery", &options->dwKeyFrameEvery);
  reg.QueryDword("dwQuality", &options->dwQuality);
  reg.QueryDword("dwBytesPerSecond", &options->dwBytesPerSecond);
  reg.QueryDword("dwFlags", &options->dwFlags);
  reg.QueryDword("cbFormat", &cbFormat);
  reg.QueryDword("cbParms", &cbParms);
  reg.QueryDword("dwInterleaveEvery", &options->dwInterleaveEvery);
  // Sizes above 64 KiB become empty buffers, so QueryBinary with size 0 then refuses any stored
  // blob and the options carry none.
  options->lpFormat.assign(cbFormat <= kMaxBlobBytes ? cbFormat : 0, 0);
  options->lpParms.assign(cbParms <= kMaxBlobBytes ? cbParms : 0, 0);
  reg.QueryBinary("lpFormat", options->lpFormat.data(), static_cast<int>(options->lpFormat.size()));
  reg.QueryBinary("lpParms", options->lpParms.data(), static_cast<int>(options->lpParms.size()));
}

void SaveCompressOptions(const platform::AviCompressOptions& options) {
  CZVCReg reg(kCompressorKey, kCompressorSubKey);
  // Nothing is saved when the key can neither be opened nor created; a failure of any single set
  // is ignored.
  if (reg.OpenOrCreate() != 0) return;
  reg.SetDword("fccType", options.fccType);
  reg.SetDword("fccHandler", options.fccHandler);
  reg.SetDword("dwKeyFrameEvery", options.dwKeyFrameEvery);
  reg.SetDword("dwQuality", options.dwQuality);
  reg.SetDword("dwBytesPerSecond", options.dwBytesPerSecond);
  reg.SetDword("dwFlags", options.dwFlags);
  // The sizes are saved next to the blobs so the next read can size its buffers from them.
  reg.SetDword("cbFormat", static_cast<uint32_t>(options.lpFormat.size()));
  reg.SetDword("cbParms", static_cast<uint32_t>(options.lpParms.size()));
  reg.SetDword("dwInterleaveEvery", options.dwInterleaveEvery);
  reg.SetBinary("lpFormat", options.lpFormat.data(), static_cast<int>(options.lpFormat.size()));
  reg.SetBinary("lpParms", options.lpParms.data(), static_cast<int>(options.lpParms.size()));
}

}  // namespace zvc
