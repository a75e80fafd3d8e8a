// Camera storage exports: the items the camera keeps in its EEPROM
// (serial number, working modes, colour mode, serial descriptor, LUT counts
// and tables, white balance, colour matrix, calibration record), the
// parameter block in the camera and in files, raw EEPROM access, and the
// watermark.
#include <cstring>
#include <string>
#include <utility>

#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// Programming: the entry line shows the index and "...".
template <class Op>
int ProgramExport(const char* name, int nIndex, Op&& op) {
  // The operation is forwarded with its value category kept; the entry line hides every argument
  // but the index.
  return ElidedArgumentsExport(kLevelSetter, name, nIndex, std::forward<Op>(op));
}

// A readout into a caller's buffer: "(index, ...)" and the entry count.
template <class Op>
int TableReadoutExport(const char* name, int nIndex, int* entries, Op&& op) {
  // The buffer and count pointers are hidden behind "...", and the entry count is logged on exit
  // once the readout has set it.
  LogExportEntry(kLevelGetter, name, "%d, ...", nIndex);
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out("pnEntries", entries).Write(ret);
  return ret;
}

// A raw EEPROM byte read: the address in the entry line, the byte (-1 for
// a null pointer) in the exit line.
template <class Op>
int EepromByteReadExport(const char* name, int nIndex, uint32_t address, uint8_t* value, Op&& op) {
  // The address prints with "%u", so a 16-bit address widens into the same unsigned format as a
  // 32-bit one.
  LogExportEntry(kLevelGetter, name, "%d, %u, %p", nIndex, address, P(value));
  const int ret = WithDevice(nIndex, op);
  // A null pointer prints as -1; otherwise the byte is printed as its integer value.
  ExitLine(kLevelGetter, name, nIndex).Text(" pbtValue=%d", value != nullptr ? RawValue(value) : -1).Write(ret);
  return ret;
}

// "{a,b,c}" for the three gains, "{a,b,c;d,e,f;g,h,i;}" for the matrix;
// -1 for each value of a null array.
std::string FloatArray(const float* values, int count) {
  std::string text = "{";
  // The widest "%f" output of a finite float, -FLT_MAX, takes 47 characters, so 48 bytes leaves
  // room for the terminator.
  char number[48];
  for (int i = 0; i < count; ++i) {
    float v = -1.0f;
    // With a null array, v keeps its -1.0f, so every slot prints as -1.000000.
    if (values != nullptr) std::memcpy(&v, values + i, sizeof v);  // maybe never written
    std::snprintf(number, sizeof number, "%f", static_cast<double>(v));
    text += number;
    // The nine-value matrix ends each row with ";" and separates its values with ",", so {1..9}
    // prints as "{1.000000,2.000000,3.000000;4.000000,...;7.000000,8.000000,9.000000;}" with a ";"
    // before the brace; any other count, such as the three gains, puts commas only between values.
    if (count == 9) text += (i % 3 == 2) ? ";" : ",";
    else if (i + 1 < count) text += ",";
  }
  return text + "}";
}

// Gain and matrix exports log only the array pointer on entry; when printValues is set, the exit
// line lists count values read from the array after the device call, otherwise it carries only the
// return code.
template <class Op>
int MatrixOutExport(const char* name, int nIndex, float* fMatrix, int count, bool printValues, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %p", nIndex, P(fMatrix));
  const int ret = WithDevice(nIndex, op);
  ExitLine line(kLevelGetter, name, nIndex);
  if (printValues) line.Text(" fMatrix[]=%s", FloatArray(fMatrix, count).c_str());
  line.Write(ret);
  return ret;
}

// The parameter-block exports: index only, at the level of devices.
template <class Op>
int ParamExport(const char* name, int nIndex, Op&& op) {
  // Parameter-block exports log just the index, at the life-cycle level, for both camera and file
  // operations.
  return IndexOnlyExport(kLevelLifeCycle, name, nIndex, std::forward<Op>(op));
}

}  // namespace

// ---- serial number, working modes, colour mode, serial descriptor

ZVC_EXPORT int ZVC_SetSerials(int nIndex, unsigned char btSerials) {
  // The serial byte is handed to the EEPROM object; whether and how it is stored is decided there.
  return SetterExport(__func__, nIndex, btSerials, [&](CDevice& d) { return d.Eeprom().SetSerials(btSerials); });
}

ZVC_EXPORT int ZVC_GetSerials(int nIndex, unsigned char* pbtSerials) {
  // The EEPROM readouts in this file pass kLevelSetter to IntGetterExport, so they log at the same
  // level as their programming calls.
  return IntGetterExport(kLevelSetter, __func__, nIndex, "pbtSerials", pbtSerials,
                         [&](CDevice& d) { return d.Eeprom().GetSerials(pbtSerials); });
}

ZVC_EXPORT int ZVC_WorkingModeProgram(int nIndex, unsigned short wWorkingMode) {
  return SetterExport(__func__, nIndex, wWorkingMode,
                      [&](CDevice& d) { return d.Eeprom().WorkingModeProgram(wWorkingMode); });
}

ZVC_EXPORT int ZVC_WorkingModeReadout(int nIndex, unsigned short* pValue) {
  return IntGetterExport(kLevelSetter, __func__, nIndex, "pValue", pValue,
                         [&](CDevice& d) { return d.Eeprom().WorkingModeReadout(pValue); });
}

ZVC_EXPORT int ZVC_WorkingModeExProgram(int nIndex, unsigned short wWorkingModeEx) {
  return SetterExport(__func__, nIndex, wWorkingModeEx,
                      [&](CDevice& d) { return d.Eeprom().WorkingModeExProgram(wWorkingModeEx); });
}

ZVC_EXPORT int ZVC_WorkingModeExReadout(int nIndex, unsigned short* pValue) {
  return IntGetterExport(kLevelSetter, __func__, nIndex, "pValue", pValue,
                         [&](CDevice& d) { return d.Eeprom().WorkingModeExReadout(pValue); });
}

ZVC_EXPORT int ZVC_ColorModeProgram(int nIndex, unsigned short wColorMode) {
  return SetterExport(__func__, nIndex, wColorMode,
                      [&](CDevice& d) { return d.Eeprom().ColorModeProgram(wColorMode); });
}

ZVC_EXPORT int ZVC_ColorModeReadout(int nIndex, unsigned short* pValue) {
  return IntGetterExport(kLevelSetter, __func__, nIndex, "pValue", pValue,
                         [&](CDevice& d) { return d.Eeprom().ColorModeReadout(pValue); });
}

ZVC_EXPORT int ZVC_SerialsDescProgram(int nIndex, unsigned char* pDesc) {
  // The descriptor buffer is not logged; only the index and "..." appear.
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Eeprom().SerialsDescProgram(pDesc); });
}

ZVC_EXPORT int ZVC_SerialsDescReadout(int nIndex, unsigned char* pDesc) {
  LogExportEntry(kLevelGetter, __func__, "%d, ...", nIndex);
  // The descriptor is copied into the caller's buffer by the EEPROM object, which sets how many
  // bytes it writes.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Eeprom().SerialsDescReadout(pDesc); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// ---- LUT and gamma-LUT counts and tables

ZVC_EXPORT int ZVC_LutInfoProgram(int nIndex, unsigned short wEntries) {
  // LUT entry counts are stored through the EEPROM object, while the tables themselves go through
  // Luts().
  return SetterExport(__func__, nIndex, wEntries, [&](CDevice& d) { return d.Eeprom().LutInfoProgram(wEntries); });
}

ZVC_EXPORT int ZVC_LutInfoReadout(int nIndex, unsigned short* pValue) {
  return IntGetterExport(kLevelSetter, __func__, nIndex, "pValue", pValue,
                         [&](CDevice& d) { return d.Eeprom().LutInfoReadout(pValue); });
}

ZVC_EXPORT int ZVC_GammaLutInfoProgram(int nIndex, unsigned short wEntries) {
  return SetterExport(__func__, nIndex, wEntries, [&](CDevice& d) { return d.Eeprom().GammaLutInfoProgram(wEntries); });
}

ZVC_EXPORT int ZVC_GammaLutInfoReadout(int nIndex, unsigned short* pValue) {
  return IntGetterExport(kLevelSetter, __func__, nIndex, "pValue", pValue,
                         [&](CDevice& d) { return d.Eeprom().GammaLutInfoReadout(pValue); });
}

ZVC_EXPORT int ZVC_LutFileProgram(int nIndex, const char* pszFileName) {
  // A LUT programmed from a file hides the file name behind "...", the same as data programming.
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().LutFileProgram(pszFileName); });
}

ZVC_EXPORT int ZVC_LutDataProgram(int nIndex, unsigned char* pData, int nEntries) {
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().LutDataProgram(pData, nEntries); });
}

ZVC_EXPORT int ZVC_LutDataReadout(int nIndex, unsigned char* pData, int* pnEntries) {
  // The count pointer is both passed to the readout and logged on exit, so the log shows how many
  // entries were read.
  return TableReadoutExport(__func__, nIndex, pnEntries,
                            [&](CDevice& d) { return d.Luts().LutDataReadout(pData, pnEntries); });
}

ZVC_EXPORT int ZVC_GammaLutFileProgram(int nIndex, const char* pszFileName) {
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().GammaLutFileProgram(pszFileName); });
}

ZVC_EXPORT int ZVC_GammaLutDataProgram(int nIndex, unsigned short* pData, int nEntries) {
  // Gamma LUT data is 16-bit per entry, where the plain LUT takes bytes.
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Luts().GammaLutDataProgram(pData, nEntries); });
}

ZVC_EXPORT int ZVC_GammaLutDataReadout(int nIndex, unsigned short* pData, int* pnEntries) {
  return TableReadoutExport(__func__, nIndex, pnEntries,
                            [&](CDevice& d) { return d.Luts().GammaLutDataReadout(pData, pnEntries); });
}

// ---- white balance and colour matrix

ZVC_EXPORT int ZVC_HWBMatrixProgram(int nIndex, float* pfGains) {
  // Programming the gains logs nothing about them; only the readout prints values.
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Eeprom().HWBMatrixProgram(pfGains); });
}

ZVC_EXPORT int ZVC_HWBMatrixReadout(int nIndex, float* fMatrix) {
  // Three gain values are printed from the caller's array once the readout has filled it.
  return MatrixOutExport(__func__, nIndex, fMatrix, 3, true,
                         [&](CDevice& d) { return d.Eeprom().HWBMatrixReadout(fMatrix); });
}

ZVC_EXPORT int ZVC_HWBMatrixUpload(int nIndex, float* pfGains) {
  // The gains here are input, so printValues is false and the exit line shows only the return
  // code.
  return MatrixOutExport(__func__, nIndex, pfGains, 3, false, [&](CDevice& d) { return d.HWBMatrixUpload(pfGains); });
}

ZVC_EXPORT int ZVC_HCCMMatrixProgram(int nIndex, float* pfMatrix) {
  return ProgramExport(__func__, nIndex, [&](CDevice& d) { return d.Eeprom().HCCMMatrixProgram(pfMatrix); });
}

ZVC_EXPORT int ZVC_HCCMMatrixReadout(int nIndex, float* fMatrix) {
  return MatrixOutExport(__func__, nIndex, fMatrix, 9, true,
                         [&](CDevice& d) { return d.Eeprom().HCCMMatrixReadout(fMatrix); });
}

ZVC_EXPORT int ZVC_HCCMMatrixUpload(int nIndex, float* fMatrix) {
  // Unlike the gain upload, this matrix upload prints its nine values on exit, which shows what
  // the caller passed in.
  return MatrixOutExport(__func__, nIndex, fMatrix, 9, true, [&](CDevice& d) { return d.HCCMMatrixUpload(fMatrix); });
}

// ---- calibration record

ZVC_EXPORT int ZVC_CalibrationProgram(int nIndex, unsigned char* pValues) {
  return ProgramExport(__func__, nIndex, [&](CDevice& d) {
    // The calibration is programmed with the capture field of view's width and height, not the
    // preview's.
    const FieldOfView& capture = d.FieldsOfView()[kCaptureFov];
    return d.Eeprom().CalibrationProgram(pValues, capture.nWidth, capture.nHeight);
  });
}

ZVC_EXPORT int ZVC_CalibrationReadout(int nIndex, unsigned char* pValues) {
  LogExportEntry(kLevelGetter, __func__, "%d, ...", nIndex);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The header lives only for the lambda, and its size is taken from the header type so the
    // readout has room for it.
    uint8_t header[sizeof(eeprom::CalibrationHeader)];  // checked, not returned
    return d.Eeprom().CalibrationReadout(header, pValues);
  });
  ExitLine(kLevelGetter, __func__, nIndex).Write(ret);
  return ret;
}

// ---- parameter blocks

ZVC_EXPORT int ZVC_ParamProgram(int nIndex) {
  // Writing the parameter block to the camera, loading it back and erasing it all share the same
  // index-only logging.
  return ParamExport(__func__, nIndex, [](CDevice& d) { return d.ParamProgram(); });
}

ZVC_EXPORT int ZVC_LoadParamFromCamera(int nIndex) {
  return ParamExport(__func__, nIndex, [](CDevice& d) { return d.LoadParamFromCamera(); });
}

ZVC_EXPORT int ZVC_ParamErase(int nIndex) {
  return ParamExport(__func__, nIndex, [](CDevice& d) { return d.ParamErase(); });
}

ZVC_EXPORT int ZVC_SaveParamToFile(int nIndex, const char* pszFileName) {
  // The file name goes to the device unlogged; only the index appears in the log.
  return ParamExport(__func__, nIndex, [&](CDevice& d) { return d.SaveParamToFile(pszFileName); });
}

ZVC_EXPORT int ZVC_LoadParamFromFile(int nIndex, const char* pszFileName) {
  return ParamExport(__func__, nIndex, [&](CDevice& d) { return d.LoadParamFromFile(pszFileName); });
}

// ---- raw EEPROM access

ZVC_EXPORT int ZVC_EEPROMTypeGet(int nIndex, int* pType) {
  return IntGetterExport(__func__, nIndex, "pType", pType, [&](CDevice& d) {
    // A null pointer fails with RET_PARAMERROR before the EEPROM type is read.
    if (pType == nullptr) return static_cast<int>(RET_PARAMERROR);
    *pType = d.Eeprom().EepromType();
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_WrEEPROM(int nIndex, unsigned short wAddress, unsigned char btValue) {
  // Address and byte both print with "%d"; the 16-bit address and byte widen to int.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, wAddress, btValue);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Eeprom().RawWrEEPROM(wAddress, btValue); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RdEEPROM(int nIndex, unsigned short wAddress, unsigned char* pbtValue) {
  // The 16-bit address widens to uint32_t when it is passed to the byte-read helper.
  return EepromByteReadExport(__func__, nIndex, wAddress, pbtValue,
                              [&](CDevice& d) { return d.Eeprom().RawRdEEPROM(wAddress, pbtValue); });
}

ZVC_EXPORT int ZVC_WrEEPROMEx(int nIndex, uint32_t dwAddress, unsigned char btValue) {
  // The 32-bit address prints with "%u" so high addresses do not show as negative.
  LogExportEntry(kLevelSetter, __func__, "%d, %u, %d", nIndex, dwAddress, btValue);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Eeprom().RawWrEEPROMEx(dwAddress, btValue); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RdEEPROMEx(int nIndex, uint32_t dwAddress, unsigned char* pbtValue) {
  return EepromByteReadExport(__func__, nIndex, dwAddress, pbtValue,
                              [&](CDevice& d) { return d.Eeprom().RawRdEEPROMEx(dwAddress, pbtValue); });
}

ZVC_EXPORT int ZVC_WrEEPROMExEx(int nIndex, uint32_t dwAddress, unsigned char* pData, int nLength) {
  // The data pointer and length are elided; only the index and start address are logged.
  LogExportEntry(kLevelSetter, __func__, "%d, %u, ...", nIndex, dwAddress);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Eeprom().RawWrEEPROMExEx(dwAddress, pData, nLength); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RdEEPROMExEx(int nIndex, uint32_t dwAddress, int nLength, unsigned char* pData) {
  // The read logs its length and buffer pointer, but not the bytes it read.
  LogExportEntry(kLevelGetter, __func__, "%d, %u, %d, %p", nIndex, dwAddress, nLength, P(pData));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Eeprom().RawRdEEPROMExEx(dwAddress, nLength, pData); });
  ExitLine(kLevelGetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT_CPP int ZVC_WrEEPROMExExSafe(int nIndex, uint32_t dwAddress, unsigned char* pData, int nLength) {
  LogExportEntry(kLevelSetter, __func__, "%d, %u, ...", nIndex, dwAddress);
  // This write goes through UserAreaProgram instead of RawWrEEPROMExEx; any limits on address or
  // length are applied there.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Eeprom().UserAreaProgram(dwAddress, pData, nLength); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// ---- watermark

ZVC_EXPORT int ZVC_WaterMarkSetMode(int nIndex, int nMode) {
  return SetterExport(__func__, nIndex, nMode, [&](CDevice& d) { return d.WaterMarkSetMode(nMode); });
}

ZVC_EXPORT int ZVC_WaterMarkGetMode(int nIndex, int* pWaterMarkMode) {
  return IntGetterExport(__func__, nIndex, "pWaterMarkMode", pWaterMarkMode,
                         [&](CDevice& d) { return d.WaterMarkGetMode(pWaterMarkMode); });
}

ZVC_EXPORT int ZVC_WaterMarkSetEnable(int nIndex, bool bEnable) {
  // The bool is passed to SetterExport without the 1-or-0 conversion used by other setters.
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) { return d.WaterMarkSetEnable(bEnable); });
}

ZVC_EXPORT int ZVC_WaterMarkGetEnable(int nIndex, bool* pbEnable) {
  return IntGetterExport(__func__, nIndex, "pbEnable", pbEnable,
                         [&](CDevice& d) { return d.WaterMarkGetEnable(pbEnable); });
}

ZVC_EXPORT int ZVC_WaterMarkGetInfo(int nIndex, unsigned short* pwId, uint32_t* pdwTimestampLowPart,
                                    uint32_t* pdwTimestampHighPart) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p", nIndex, P(pwId), P(pdwTimestampLowPart),
                 P(pdwTimestampHighPart));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The watermark info comes from the capture object, and each of the three out-values is logged
    // on exit.
    return d.Capture().WaterMarkGetInfo(pwId, pdwTimestampLowPart, pdwTimestampHighPart);
  });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pwId", pwId)
      .Out("pdwTimestampLowPart", pdwTimestampLowPart)
      .Out("pdwTimestampHighPart", pdwTimestampHighPart)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_WaterMarkGetInfoEx(int nIndex, uint32_t* pwId, uint32_t* pdwTimestampLowPart,
                                      uint32_t* pdwTimestampHighPart, int* pnExposure, unsigned short* pwGain) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p, %p, %p", nIndex, P(pwId), P(pdwTimestampLowPart),
                 P(pdwTimestampHighPart), P(pnExposure), P(pwGain));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The counter starts at 0 and is written to pnExposure only on success, so a failed call
    // leaves the caller's exposure untouched.
    uint32_t counter = 0;
    const int r = d.Capture().WaterMarkGetInfoEx(pwId, pdwTimestampLowPart, pdwTimestampHighPart, &counter, pwGain);
    // The unsigned counter is converted to int, so for example a counter of 5000 reports an
    // exposure of 5000.
    if (r == RET_SUCCESS && pnExposure != nullptr) *pnExposure = static_cast<int>(counter);
    return r;
  });
  // All five out-values are logged whether or not the call succeeded.
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pwId", pwId)
      .Out("pdwTimestampLowPart", pdwTimestampLowPart)
      .Out("pdwTimestampHighPart", pdwTimestampHighPart)
      .Out("pnExposure", pnExposure)
      .Out("pwGain", pwGain)
      .Write(ret);
  return ret;
}
