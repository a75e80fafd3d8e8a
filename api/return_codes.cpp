/*
 * Turns a numeric return code into a fixed English text by scanning a table of 27 code-text pairs
 * in order. ReturnCodeText compares each row's code with the one asked for and returns the first
 * matching text. It returns null when no row matches, so callers must handle null before printing.
 */
#include "api/return_codes.h"

#include <cstring>

#include "ZVCApi.h"

namespace zvc {

namespace {
struct ReturnCodeRow {
  int code;
  const char* text;
};

// Row order does not matter for lookups, except that a code listed twice would always yield its
// first row.
constexpr ReturnCodeRow kReturnCodes[] = {
    {RET_SUCCESS, "Successful"},
    {RET_PARAMERROR, "Parameter Error"},
    {RET_MALLOCFAIL, "Memory Allocation Failed"},
    {RET_NOTSUPPORT, "Operation is not Supported"},
    {RET_NODEVICE, "Device cannt be Detected"},
    {RET_DEVICENOTINIT, "Device wasn't Initialized"},
    {RET_ILLEGALOPERATION, "Illegal Operation"},
    {RET_NOPRIVILEGE, "User No Privilege"},
    {RET_FAIL, "Fail"},
    {RET_FATALERROR, "Fatal Error"},
    {RET_RECOVERY_SUCCESS, "Device Recovery Successful"},
    {RET_RECOVERY_FAIL, "Device Recovery Fail"},
    {RET_BADFRAME, "Bad Frame From Device, Should be Discarded"},
    {RET_INVALIDFRAME, "Invalid Frame, Transmission Error"},
    {RET_ZEROFRAME, "Zero Frame, Tranmission Error"},
    {RET_VERSIONERROR, "Version Error"},
    {RET_TIMEOUT, "Time Out"},
    {RET_DEVICECLOSED, "Device Has Closed"},
    {RET_BUSNOTINIT, "Bus Not Initialized"},
    {RET_CAMERANOTCREATED, "Camera Not Created"},
    {RET_INVALIDHANDLE, "Invalidate Handle or Null Handle"},
    {RET_STREAMNOTSTART, "Stream Not Start"},
    {RET_3DNOTINIT, "3D Camera Not Initial"},
    {RET_3DNOTSUPPORT, "Not Support 3d Function"},
    {RET_STOPSTREAMFIRST, "You Need Stop Strem First"},
    {RET_IOERROR, "Io Error"},
    {RET_3DINITFAIL, "3D Camera Initial Fail"},
};
// Adding or removing a row breaks the build until this count is changed with it.
static_assert(sizeof kReturnCodes / sizeof kReturnCodes[0] == 27, "27 return codes");
}  // namespace

const char* ReturnCodeText(int code) {
  for (const ReturnCodeRow& row : kReturnCodes) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

}  // namespace zvc
