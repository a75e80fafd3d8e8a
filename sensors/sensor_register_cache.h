// The sensor register cache every group shares: the register map a group
// describes as data, the write rule with its follow-ups, the initial read,
// the restore and the register dump. A group adds only its registers, its
// follow-ups and its formulas.
//
// How a group describes itself:
// - one SensorRegisterField per cached quantity (consecutive registers,
//   lowest first), in the map's order; the field's index is its place in
//   the cache. The top register's kept bits, how a write stores them
//   (`topStoredMasked`), whether the restore masks them
//   (`restoreTopMasked`), and whether the field can be written at all
//   (`readOnly`) are per field;
// - SensorMapOptions for everything that is per map: the order of the
//   initial read, of the restore and of the dump where it differs from the
//   map's order (a field left out is skipped, a field listed twice is sent
//   twice), the look of the dump, and a log line after every write sent.
//   Two maps over the same fields with different options serve device
//   types that read or restore different subsets;
// - a follow-up runner: a write raises its field's follow-up bits, and the
//   runner re-derives what depends on the field (line length from the
//   width, the exposure from the line length...) once the outermost
//   SensorWriteBatch ends.
// Getters read the cache (Value, Raw, Bit); setters go through the write
// rule (Write, WriteField, WriteFields, WriteBits), which sends only what
// changed. ReadField re-reads one field the sensor changes by itself.
// The write rule, the reads from the sensor and the restore run under the
// camera's register lock; a value computed from the cache is written under
// the same lock held across the computation (the sensor's operations hold
// it for the group's whole operation).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "device/camera_locks.h"

namespace zvc {

class Sensor;
class SensorGroup;

// One cached quantity: `registers` consecutive sensor registers starting at
// `address`, lowest byte (or word) first. The top register keeps only the
// bits of `topKeptBits`; the write rule compares and stores those bits and
// leaves the rest of the cached top register as the initial read found it,
// unless `topStoredMasked`: then it compares the whole cached register and
// stores the value with the kept bits only (a top register the initial read
// found with other bits set is so sent again at the first write).
struct SensorRegisterField {
  const char* name;              // as in the dump: "HMAX" gives "<G>REG_HMAX"
  uint16_t address;              // lowest register
  uint8_t registers;             // 1..4
  uint16_t topKeptBits;          // 0xFF (or 0xFFFF) for all bits
  bool restoreTopMasked;         // the restore sends the top register with its kept bits only
  unsigned followUp;             // follow-up bits raised by a successful write (group-defined)
  bool readOnly = false;         // read (and dumped) only: the write rule answers -3
  bool topStoredMasked = false;  // the top register compared whole, stored with its kept bits only
};

// An order of fields for the initial read, the restore or the dump, where it
// differs from the map's order; a field left out is not read, restored or
// dumped, a field listed twice is read or sent twice.
struct SensorFieldOrder {
  const uint8_t* fields = nullptr;  // null: every field in map order
  uint8_t count = 0;
};

// The look of a group's register dump.
struct SensorDumpStyle {
  int nameWidth = 36;       // "ZVCAPI::<G>REG_<name>:" padded to this many characters
  bool closingRule = true;  // a line of 59 '=' after the tail line
};

// What a map may give beyond its fields: its orders, the look of its dump
// and a log line written after every register write that was sent.
struct SensorMapOptions {
  SensorFieldOrder read, restore, dump;
  SensorDumpStyle dumpStyle;
  const char* writeLog = nullptr;  // printf format of (address, value), level 4
};

// The cache in the Sensor: one value per field of the camera's group.
struct SensorRegisterCache {
  static constexpr size_t kMaxFields = 64;
  std::array<uint32_t, kMaxFields> field{};
  // State a group keeps beside its registers (such as binning on); the
  // initial read leaves it alone.
  uint32_t groupState = 0;
  // Follow-ups raised by writes and not yet run, and how deep the writes
  // of the operation in progress nest (follow-ups run when it ends).
  unsigned pendingFollowUps = 0;
  int batchDepth = 0;
};

enum class SensorAddressWidth : uint8_t { k8, k16 };

class SensorRegisterMap {
 public:
  // Runs (and clears) one or more pending follow-up bits; writes it makes
  // may raise further bits, which run in the same batch.
  using FollowUpRunner = void (*)(Sensor& sensor, unsigned& pending);

  constexpr SensorRegisterMap(const char* group, const SensorRegisterField* fields, size_t count,
                              SensorAddressWidth width, uint8_t registerBits, FollowUpRunner runner,
                              const SensorMapOptions* options = nullptr)
      : m_group(group),
        m_fields(fields),
        m_count(count),
        m_width(width),
        m_registerBits(registerBits),
        m_runner(runner),
        m_options(options) {}

  // The write rule: -3 for a register the group does not keep (nothing
  // sent); 1 without a request when the value equals the cache (kept bits
  // for a top register); else the request's failure with the cache kept,
  // or success: *written = 1, the value stored and the field's follow-up
  // run (deferred to the end of an enclosing batch).
  int Write(Sensor& sensor, uint16_t address, uint16_t value, uint8_t* written = nullptr) const;
  // Writes every register of a field, lowest first, with one follow-up at
  // the end. The first failure is returned.
  int WriteField(Sensor& sensor, int field, uint32_t value, uint8_t* written = nullptr) const;
  // Writes fields in the order given (field, value); the first failure ends it.
  int WriteFields(Sensor& sensor, std::initializer_list<std::pair<int, uint32_t>> writes,
                  uint8_t* written = nullptr) const;
  // Writes the field's cached value with the bits of `mask` set (on) or
  // cleared, the other bits as they are.
  int WriteBits(Sensor& sensor, int field, uint32_t mask, bool on, uint8_t* written = nullptr) const;
  // Zeroes the cache and reads every field in read order; the first failing
  // read ends it with its code.
  int ReadAll(Sensor& sensor) const;
  // Reads one field from the sensor again into the cache (no follow-up):
  // for registers the sensor changes by itself.
  int ReadField(Sensor& sensor, int field) const;
  // Sends every cached register again in restore order, bypassing the
  // equality test; stops at the first failure.
  int RestoreAll(Sensor& sensor) const;
  // The register dump at level 4.
  void Dump(Sensor& sensor) const;

  // The field's value with only the kept bits of its top register.
  uint32_t Value(const Sensor& sensor, int field) const;
  // The cached value as read and written, with every bit of the top register.
  uint32_t Raw(const Sensor& sensor, int field) const;
  // Whether any bit of `mask` is set in the field's value.
  bool Bit(const Sensor& sensor, int field, uint32_t mask) const { return (Value(sensor, field) & mask) != 0; }
  // One register as the cache holds it, by its address (a top register with
  // its kept bits only); false for a register the map does not keep.
  bool CachedRegister(const Sensor& sensor, uint16_t address, uint16_t* value) const;

  void RunPendingFollowUps(Sensor& sensor) const;

 private:
  int Send(Sensor& sensor, uint16_t address, uint16_t value) const;
  int Receive(Sensor& sensor, uint16_t address, uint16_t* value) const;
  uint32_t RegisterMask() const { return m_registerBits == 16 ? 0xFFFFu : 0xFFu; }
  // Calls `each(field)` in the given order, or in map order without one;
  // stops at and answers the first result other than 1.
  template <class Each>
  int ForEachField(const SensorFieldOrder SensorMapOptions::*order, Each&& each) const;

  const char* m_group;
  const SensorRegisterField* m_fields;
  size_t m_count;
  SensorAddressWidth m_width;
  uint8_t m_registerBits;  // 8 or 16 bits per register
  FollowUpRunner m_runner;
  const SensorMapOptions* m_options;
};

// One operation of several register writes: follow-ups raised inside run
// once, when the outermost batch ends, so a window change re-derives the
// dependent registers and the exposure once rather than per byte. It holds
// the camera's register lock, so another thread's register operation waits
// until it ends.
class SensorWriteBatch {
 public:
  SensorWriteBatch(Sensor& sensor, const SensorRegisterMap& map);
  ~SensorWriteBatch();
  SensorWriteBatch(const SensorWriteBatch&) = delete;
  SensorWriteBatch& operator=(const SensorWriteBatch&) = delete;

 private:
  RegisterScope m_registers;
  Sensor& m_sensor;
  const SensorRegisterMap& m_map;
};

}  // namespace zvc
