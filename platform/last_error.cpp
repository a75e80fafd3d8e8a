/*
 * Keeps a last-error code in a ThreadWord tagged kLastError, read and written through GetLastError
 * and SetLastError, and turns the known codes into fixed message text.
 */
#include <cstdint>

#include "platform/sync/thread_word.h"
#include "platform/win_types.h"

namespace zvc::platform {

namespace {
ThreadWord g_lastError{ThreadWordId::kLastError};
}  // namespace

uint32_t GetLastError() { return static_cast<uint32_t>(g_lastError.Get()); }

// Nothing clears the code on success: CreateFolderTree, for one, sets it only on its failure
// paths, so a caller should read it only after a reported failure.
void SetLastError(uint32_t error) { g_lastError.Set(error); }

// Every text is a string literal ending in \r\n, so the pointer never dangles and must not be
// freed; an unlisted code gets the "Unknown error." text, never null.
const char* ErrorText(uint32_t error) {
  switch (error) {
    case kErrorSuccess: return "The operation completed successfully.\r\n";
    case kErrorFileNotFound: return "The system cannot find the file specified.\r\n";
    case kErrorPathNotFound: return "The system cannot find the path specified.\r\n";
    case kErrorAccessDenied: return "Access is denied.\r\n";
    case kErrorInvalidHandle: return "The handle is invalid.\r\n";
    case kErrorNotEnoughMemory: return "Not enough memory resources are available to process this command.\r\n";
    // ToWin32 in files.cpp gives this code for any errno it does not map.
    case kErrorGenFailure: return "A device attached to the system is not functioning.\r\n";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.\r\n";
    case kErrorFileExists: return "The file exists.\r\n";
    case kErrorInvalidParameter: return "The parameter is incorrect.\r\n";
    case kErrorAlreadyExists: return "Cannot create a file when that file already exists.\r\n";
    case kErrorFilenameTooLong: return "The filename or extension is too long.\r\n";
    case kErrorOperationAborted:
      return "The I/O operation has been aborted because of either a thread exit or an application request.\r\n";
    case kErrorIoIncomplete: return "Overlapped I/O event is not in a signaled state.\r\n";
    case kErrorIoPending: return "Overlapped I/O operation is in progress.\r\n";
    case kErrorDeviceNotConnected: return "The device is not connected.\r\n";
    default: return "Unknown error.\r\n";
  }
}

}  // namespace zvc::platform
