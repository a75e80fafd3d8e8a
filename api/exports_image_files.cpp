// Exports of the image-file writers: argument and log handling around the
// encoders of pipeline/. They need no camera and keep no state.
#include <cstdint>

#include "ZVCApi.h"
#include "api/export_frame.h"
#include "support/build_profile.h"
#include "support/log.h"
#include "pipeline/files/bitmap_stretch.h"
#include "pipeline/files/bmp_file.h"
#include "pipeline/files/bmp_header.h"
#include "pipeline/files/jpeg_file.h"
#include "pipeline/files/pcd_file.h"
#include "pipeline/files/tiff_file.h"

namespace {

// Runs an export's body so that no exception reaches the C caller. The
// encoders answer codes of their own; what is left is a failed allocation
// in the log.
template <typename Body>
int WithoutExceptions(int failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// The log line keeps its "0x%x" form: the low 32 bits of the address. A
// file's name is printed so too, as its pointer: names never reach the log.
unsigned int LowAddressBits(const void* pointer) {
  return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pointer));
}

const char* BmpResultName(int result) {
  switch (result) {
    case RET_SUCCESS: return "RET_SUCCESS";
    case RET_MALLOCFAIL: return "RET_MALLOCFAIL";
    case RET_PARAMERROR: return "RET_PARAMERROR";
    default: return "RET_FAIL";
  }
}

}  // namespace

ZVC_EXPORT int ZVC_HelperSaveToBmp(const uint8_t* pData, int nWidth, int nHeight, int nBitCount,
                                   const char* pszFileName) {
  // Refused arguments leave no log line.
  if (zvc::CheckBmpFileArguments(pData, nWidth, nHeight, nBitCount, pszFileName) != RET_SUCCESS) return RET_PARAMERROR;
  // Both libraries word these lines alike.
  const int level = zvc::ExportLineLevel(__func__, 0);
  return WithoutExceptions(RET_MALLOCFAIL, [&] {
    zvc::ZVCLOG_Print(zvc::UserCallLog(), level, "ZVCAPI::++ZVC_HelperSaveToBmp(0x%x, %d, %d, %d, 0x%x)",
                      LowAddressBits(pData), nWidth, nHeight, nBitCount, LowAddressBits(pszFileName));
    const int result = zvc::SaveBmpFile(pData, nWidth, nHeight, nBitCount, pszFileName);
    zvc::ZVCLOG_Print(zvc::UserCallLog(), level, "ZVCAPI::--ZVC_HelperSaveToBmp.Ret(%s)", BmpResultName(result));
    return result;
  });
}

ZVC_EXPORT int ZVC_HelperGetBmpFileHeaderSize(int nBitCount, int* pnSize) {
  return zvc::GetBmpFileHeaderSize(nBitCount, pnSize);
}

ZVC_EXPORT int ZVC_HelperGetBmpFileHeader(int nWidth, int nHeight, int nBitCount, uint8_t* pHeader) {
  return zvc::GetBmpFileHeader(nWidth, nHeight, nBitCount, pHeader);
}

ZVC_EXPORT int ZVC_HelperSaveToJpg(const uint8_t* pData, int nWidth, int nHeight, int nBitCount, int nQuality,
                                   const char* pszFileName) {
  return WithoutExceptions(RET_FAIL,
                           [&] { return zvc::SaveJpegFile(pData, nWidth, nHeight, nBitCount, nQuality, pszFileName); });
}

ZVC_EXPORT int ZVC_HelperSaveToTiff(const uint8_t* pData, int nWidth, int nHeight, int nBitsPerSample,
                                    int nSamplesPerPixel, const char* pszFileName) {
  // Only the 32-bit library logs this export.
  zvc::LogOwnWordingEntry(__func__, "%p, %d, %d, %d, %d, %p", static_cast<const void*>(pData), nWidth, nHeight,
                          nBitsPerSample, nSamplesPerPixel, static_cast<const void*>(pszFileName));
  const int ret = WithoutExceptions(RET_FAIL, [&] {
    return zvc::SaveTiffFile(pData, nWidth, nHeight, nBitsPerSample, nSamplesPerPixel, pszFileName);
  });
  zvc::LogOwnWordingExit(__func__, ret);
  return ret;
}

ZVC_EXPORT int ZVC3D_HelperSaveToPCD(int nWidth, int nHeight, float* pX, float* pY, float* pZ,
                                     const char* pszFileName) {
  static constexpr char kName[] = "ZVC3D_HelperSaveToPCD";
  // The 64-bit library words the lines of this export in its own way.
  const bool ownWording = zvc::kBuild.ownWordingExportLines;
  zvc::CLog* log = ownWording ? nullptr : zvc::UserCallLog();
  zvc::LogOwnWordingEntry(kName, "%d, %d, %p, %p, %p, %p", nWidth, nHeight, static_cast<void*>(pX),
                          static_cast<void*>(pY), static_cast<void*>(pZ), static_cast<const void*>(pszFileName));
  const int ret = WithoutExceptions(RET_FAIL, [&] {
    zvc::ZVCLOG_Print(log, 0, "ZVCAPI:: ++ %s()", kName);
    bool created = false;
    const int result = zvc::SavePcdFile(nWidth, nHeight, pX, pY, pZ, pszFileName, &created);
    if (result == RET_PARAMERROR) zvc::ZVCLOG_Print(log, 0, "ZVCAPI:: -- %s() : Params Error", kName);
    else if (result == RET_FAIL && !created) zvc::ZVCLOG_Print(log, 0, "ZVCAPI:: -- %s() : File Create Failed!", kName);
    else zvc::ZVCLOG_Print(log, 0, "ZVCAPI:: -- %s() nRet=%d", kName, result);
    return result;
  });
  zvc::LogOwnWordingExit(kName, ret);
  return ret;
}

ZVC_EXPORT int ZVC_HelperStretchBmp(const uint8_t* pSrc, int nSrcWidth, int nSrcHeight, int nBitCount, uint8_t* pDst,
                                    int nDstWidth, int nDstHeight) {
  return WithoutExceptions(RET_MALLOCFAIL, [&] {
    return zvc::StretchBitmap(pSrc, nSrcWidth, nSrcHeight, nBitCount, pDst, nDstWidth, nDstHeight);
  });
}
