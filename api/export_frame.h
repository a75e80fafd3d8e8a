// The contract every export follows: an entry line, the manager and index
// tests (-5), the -6 gate for calls that could wait for their own caller,
// the operation, an exit line with the out-values and the result. No
// exception leaves an export.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ZVCApi.h"
#include "support/library_state.h"
#include "support/log.h"
#include "manager/device_manager.h"
#include "manager/manager_lifetime.h"
#include "support/call_gate.h"

namespace zvc {

// Levels of the entry and exit lines by kind of export.
enum ExportLevel : int {
  kLevelFiles = 0,      // image files, capability query, table save/load
  kLevelGetter = 1,     // getters, ranges, status queries
  kLevelWindow = 3,     // preview window position and preview mode
  kLevelFrameData = 5,  // captures, stream reads
  kLevelSetter = 7,     // setters and commands
  kLevelLifeCycle = 8,  // life cycle, devices, open/close, resets, 3D
};

// "ZVCAPI:: ++ name(args)"; argFormat formats the argument list.
void LogExportEntry(int level, const char* name, const char* argFormat, ...) __attribute__((format(printf, 3, 4)));
// "ZVCAPI:: ++ name()".
void LogExportEntry(int level, const char* name);

// The level an export's lines go out at in this library, or -1 when the
// export writes none: the 32-bit library logs only its 120 exports, each
// at one level of its own.
int ExportLineLevel(const char* name, int level);

// The two lines of an export in the 32-bit library's own wording, for
// exports whose 64-bit lines have a shape of their own or that write none
// there; nothing in the 64-bit library.
void LogOwnWordingEntry(const char* name, const char* argFormat, ...) __attribute__((format(printf, 2, 3)));
void LogOwnWordingExit(const char* name, int ret);

// Builds "ZVCAPI:: -- name(index) label=value ... nRet=%d". Does no work
// when the line would not be written. Out-values are read when the line is
// written, as raw bytes: a failed export may have left the caller's
// variable unwritten, and a bool or enum holding any bytes is then still
// printed without being loaded as its type. A null out-pointer prints -1.
class ExitLine {
 public:
  ExitLine(int level, const char* name, int index);
  ExitLine(int level, const char* name);  // exports without parameters: "name()"

  ExitLine& Out(const char* label, const int* value) { return Add(Kind::kInt, label, value); }
  ExitLine& Out(const char* label, const uint32_t* value) { return Add(Kind::kUint, label, value); }
  ExitLine& Out(const char* label, const uint16_t* value) { return Add(Kind::kUint16, label, value); }
  ExitLine& Out(const char* label, const float* value) { return Add(Kind::kFloat, label, value); }
  ExitLine& Out(const char* label, const bool* value) { return Add(Kind::kBool, label, value); }
  ExitLine& OutHex(const char* label, const uint16_t* value) { return Add(Kind::kHex16, label, value); }  // "0x%04x"
  // A time-out, printed as the signed value callers pass (-1 waits forever).
  ExitLine& OutTimeOut(const char* label, const uint32_t* value) { return Add(Kind::kTimeOut, label, value); }
  // Fixed text (never an out-value: those go through Out).
  ExitLine& Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(int ret);

 private:
  enum class Kind : uint8_t { kText, kInt, kUint, kUint16, kFloat, kBool, kHex16, kTimeOut };
  struct Item {
    Kind kind;
    const char* label;
    const void* value;
    std::string text;
  };
  ExitLine& Add(Kind kind, const char* label, const void* value);

  int m_nLevel;
  const char* m_name;
  bool m_bHasParameters;
  bool m_bActive = false;
  std::string m_text;
  std::vector<Item> m_items;
};

// Turns anything thrown inside an export into a return code.
template <class Op>
int GuardExport(Op&& op) {
  try {
    return op();
  } catch (const std::bad_alloc&) {
    return RET_MALLOCFAIL;
  } catch (...) {
    return RET_FAIL;
  }
}

// The -6 gate of the frame (support/call_gate.h): op() unless serving the
// export may wait for what the calling thread must not wait for (its own
// caller), which answers -6 at once.
template <class Op>
int Gated(CallWait wait, Op&& op) {
  return MayWaitFor(wait) ? op() : static_cast<int>(RET_ILLEGALOPERATION);
}

// The manager and index tests of the frame: -5 without a manager or for an
// index outside 0..count-1; -6 for a camera whose object is not built yet,
// on a thread that builds none (CallWait::kCameraBuild); else 1.
inline int IndexTest(CDeviceManager* manager, int index) {
  if (manager == nullptr || index < 0 || index >= manager->DeviceNum()) return RET_DEVICENOTINIT;
  if (manager->PeekDevice(index) == nullptr && !MayWaitFor(CallWait::kCameraBuild)) return RET_ILLEGALOPERATION;
  return RET_SUCCESS;
}

// The manager and index tests of the frame, the gate, then op(manager): -5
// without a manager, for an index outside 0..count-1 or a slot that cannot
// be built; -6 from a thread that must not wait for what the export may
// (`wait`) or build the camera's object. The manager stays alive until op
// returns (see manager/manager_lifetime.h).
template <class Op>
int WithManager(int index, CallWait wait, Op&& op) {
  return GuardExport([&]() -> int {
    const ManagerCall call;
    CDeviceManager* manager = call.Manager();
    if (const int ret = IndexTest(manager, index); ret != RET_SUCCESS) return ret;
    if (manager->GetDeviceIfValid(index) == nullptr) return RET_DEVICENOTINIT;
    return Gated(wait, [&] { return op(*manager); });
  });
}
template <class Op>
int WithManager(int index, Op&& op) {
  return WithManager(index, CallWait::kNothing, std::forward<Op>(op));
}

// The manager and index tests only, for exports whose forwarder tests the
// slot itself: -5 without a manager or for an index outside 0..count-1
// (and -6 as IndexTest answers it).
template <class Op>
int WithManagerIndex(int index, Op&& op) {
  return GuardExport([&]() -> int {
    const ManagerCall call;
    CDeviceManager* manager = call.Manager();
    if (const int ret = IndexTest(manager, index); ret != RET_SUCCESS) return ret;
    return op(*manager);
  });
}

// As WithManager, with the camera's device object.
template <class Op>
int WithDevice(int index, CallWait wait, Op&& op) {
  return WithManager(index, wait, [&](CDeviceManager& manager) { return op(*manager.GetDeviceIfValid(index)); });
}
template <class Op>
int WithDevice(int index, Op&& op) {
  return WithDevice(index, CallWait::kNothing, std::forward<Op>(op));
}

// The value of an integral, enum or bool out-variable as its bytes hold it
// (a failed export may have left it unwritten: it is never loaded as a
// bool or enum).
template <class T>
int RawValue(const T* out) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "an out-value of 1, 2 or 4 bytes");
  if constexpr (sizeof(T) == 1) {
    uint8_t v;
    std::memcpy(&v, out, 1);
    return v;
  } else if constexpr (sizeof(T) == 2) {
    uint16_t v;
    std::memcpy(&v, out, 2);
    return std::is_signed<T>::value ? static_cast<int16_t>(v) : v;
  } else {
    int32_t v;
    std::memcpy(&v, out, 4);
    return v;
  }
}

// A pointer argument of an entry line.
inline const void* P(const void* pointer) { return pointer; }

// A setter of one integral value after the index, at the given level,
// through the gate with what it may wait for.
template <class Op>
int SetterExport(int level, CallWait wait, const char* name, int nIndex, int value, Op&& op) {
  LogExportEntry(level, name, "%d, %d", nIndex, value);
  const int ret = WithDevice(nIndex, wait, op);
  ExitLine(level, name, nIndex).Write(ret);
  return ret;
}
template <class Op>
int SetterExport(int level, const char* name, int nIndex, int value, Op&& op) {
  return SetterExport(level, CallWait::kNothing, name, nIndex, value, std::forward<Op>(op));
}

// The same at the level of setters.
template <class Op>
int SetterExport(const char* name, int nIndex, int value, Op&& op) {
  return SetterExport(kLevelSetter, name, nIndex, value, std::forward<Op>(op));
}

// A setter of two integral values after the index (a register and its
// value, a segment and its setting), at the level of setters.
template <class Op>
int PairSetterExport(const char* name, int nIndex, int first, int second, Op&& op) {
  LogExportEntry(kLevelSetter, name, "%d, %d, %d", nIndex, first, second);
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

// A getter of one integral, enum or bool out-value of any width, printed
// with "%d" (-1 for a null pointer or a failure); the exit line at
// `exitLevel` (a readout answers at the level of the programming it reads).
template <class T, class Op>
int IntGetterExport(int exitLevel, const char* name, int nIndex, const char* label, T* out, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %p", nIndex, P(out));
  const int ret = WithDevice(nIndex, op);
  ExitLine(exitLevel, name, nIndex).Text(" %s=%d", label, out != nullptr ? RawValue(out) : -1).Write(ret);
  return ret;
}
template <class T, class Op>
int IntGetterExport(const char* name, int nIndex, const char* label, T* out, Op&& op) {
  return IntGetterExport(kLevelGetter, name, nIndex, label, out, std::forward<Op>(op));
}

// A frame-data export: the index and the caller's buffer.
template <class Op>
int FrameDataExport(const char* name, int nIndex, uint8_t* data, Op&& op) {
  LogExportEntry(kLevelFrameData, name, "%d, %p", nIndex, P(data));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelFrameData, name, nIndex).Write(ret);
  return ret;
}

// A setter of a callback function and its context, both printed as pointers.
template <class F, class Op>
int CallbackSetterExport(const char* name, int nIndex, F* callback, const void* context, Op&& op) {
  LogExportEntry(kLevelSetter, name, "%d, %p, %p", nIndex,
                 reinterpret_cast<const void*>(reinterpret_cast<void (*)()>(callback)), context);
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

// An export whose arguments after the index stay out of the log (a path,
// a table): "(index, ...)", and no out-values.
template <class Op>
int ElidedArgumentsExport(int level, const char* name, int nIndex, Op&& op) {
  LogExportEntry(level, name, "%d, ...", nIndex);
  const int ret = WithDevice(nIndex, op);
  ExitLine(level, name, nIndex).Write(ret);
  return ret;
}

// An export whose only argument is the index and that has no out-values.
template <class Op>
int IndexOnlyExport(int level, const char* name, int index, Op&& op) {
  LogExportEntry(level, name, "%d", index);
  const int ret = WithDevice(index, op);
  ExitLine(level, name, index).Write(ret);
  return ret;
}

}  // namespace zvc
