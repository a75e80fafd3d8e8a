// Hardware LUT exports: the LUT and gamma LUT downloaded from memory or a
// table file, their enable switches, and the sensitivity mode.
#include <cstring>
#include <utility>
#include <vector>

#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// A download or file export: the entry line names the index only (never
// the data or the path).
template <class Op>
int TableExport(const char* name, int nIndex, Op&& op) {
  return IndexOnlyExport(kLevelSetter, name, nIndex, std::forward<Op>(op));
}

}  // namespace

ZVC_EXPORT int ZVC_LutDataDownload(int nIndex, unsigned char* pData, int nLength) {
  return TableExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().LutDataDownload(pData, nLength); });
}

ZVC_EXPORT int ZVC_GammaLutDataDownload(int nIndex, unsigned char* pData, int nLength) {
  return TableExport(__func__, nIndex, [&](CDevice& d) {
    // nLength entries of two bytes each, read only once the length can be a table.
    std::vector<uint16_t> entries;
    uint16_t none = 0;
    const uint16_t* table = pData == nullptr ? nullptr : &none;
    if (pData != nullptr && nLength > 0 && nLength <= LutTables::kEntries) {
      entries.resize(static_cast<size_t>(nLength));
      std::memcpy(entries.data(), pData, 2 * entries.size());
      table = entries.data();
    }
    return d.Luts().GammaLutDataDownload(table, nLength);
  });
}

ZVC_EXPORT int ZVC_LutFileDownload(int nIndex, const char* pszFileName) {
  return TableExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().LutFileDownload(pszFileName); });
}

// The same download under the name some applications call; the flag has
// no use.
ZVC_EXPORT_CPP int ZVC_LoadMapTableFile(int nIndex, bool, const char* pszFile) {
  return ElidedArgumentsExport(kLevelSetter, __func__, nIndex,
                               [&](CDevice& d) { return d.Luts().LutFileDownload(pszFile); });
}

ZVC_EXPORT int ZVC_GammaLutFileDownload(int nIndex, const char* pszFileName) {
  return TableExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().GammaLutFileDownload(pszFileName); });
}

ZVC_EXPORT int ZVC_LutSetEnable(int nIndex, bool bEnable) {
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) { return d.Luts().LutSetEnable(bEnable); });
}

ZVC_EXPORT int ZVC_LutGetEnable(int nIndex, bool* pbEnable) {
  return IntGetterExport(__func__, nIndex, "pbEnable", pbEnable,
                         [&](CDevice& d) { return d.Luts().LutGetEnable(pbEnable); });
}

ZVC_EXPORT int ZVC_GammaLutSetEnable(int nIndex, bool bEnable) {
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) { return d.Luts().GammaLutSetEnable(bEnable); });
}

ZVC_EXPORT int ZVC_GammaLutGetEnable(int nIndex, bool* pbEnable) {
  return IntGetterExport(__func__, nIndex, "pbEnable", pbEnable,
                         [&](CDevice& d) { return d.Luts().GammaLutGetEnable(pbEnable); });
}

ZVC_EXPORT int ZVC_SensitivitySetMode(int nIndex, int nMode) {
  return SetterExport(__func__, nIndex, nMode, [&](CDevice& d) { return d.Luts().SensitivitySetMode(nMode); });
}

ZVC_EXPORT int ZVC_SensitivityGetMode(int nIndex, int* pSensitivityMode) {
  return IntGetterExport(__func__, nIndex, "pSensitivityMode", pSensitivityMode,
                         [&](CDevice& d) { return d.Luts().SensitivityGetMode(pSensitivityMode); });
}
