// The sensor register cache every group shares: the register map a group
// describes as data, the write rule with its follow-ups, the initial read,
// the restore and the register dump. A group adds only its registers, its
// follow-ups and its formulas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zvc {

class CDevice;
class SensorGroup;

// One cached quantity: `registers` consecutive sensor registers starting at
// `address`, lowest byte (or word) first. The top register keeps only the
// bits of `topKeptBits`; the write rule compares and stores those bits and
// leaves the rest of the cached top register as the initial read found it.
struct SensorRegisterField {
  const char* name;           // as in the dump: "HMAX" gives "<G>REG_HMAX"
  uint16_t address;           // lowest register
  uint8_t registers;          // 1..4
  uint16_t topKeptBits;       // 0xFF (or 0xFFFF) for all bits
  bool restoreTopMasked;      // the restore sends the top register with its kept bits only
  unsigned followUp;          // follow-up bits raised by a successful write (group-defined)
  bool readOnly = false;      // read (and maybe restored), but the write rule refuses it with -3
};

// A field of one register with all its `bits` kept (0xFF or 0xFFFF).
constexpr SensorRegisterField OneRegister(const char* name, uint16_t address, uint16_t bits, unsigned followUp = 0) {
  return {name, address, 1, bits, false, followUp};
}
// The same field read (and maybe restored) but refused by the write rule.
constexpr SensorRegisterField ReadOnly(SensorRegisterField field) {
  field.readOnly = true;
  return field;
}

// How a register dump lays out its lines: the column the values start at,
// and whether a line of equals signs closes it.
struct SensorDumpStyle {
  int valueColumn;
  bool closingRule;
};

// The cache in the device object: one value per field of the camera's group.
struct SensorRegisterCache {
  static constexpr size_t kMaxFields = 64;
  std::array<uint32_t, kMaxFields> field{};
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
  using FollowUpRunner = void (*)(CDevice& device, unsigned& pending);

  constexpr SensorRegisterMap(const char* group, const SensorRegisterField* fields, size_t count,
                              SensorAddressWidth width, uint8_t registerBits, FollowUpRunner runner)
      : m_group(group), m_fields(fields), m_count(count), m_width(width), m_registerBits(registerBits),
        m_runner(runner) {}

  // The write rule: -3 for a register the group does not keep (nothing
  // sent); 1 without a request when the value equals the cache (kept bits
  // for a top register); else the request's failure with the cache kept,
  // or success: *written = 1, the value stored and the field's follow-up
  // run (deferred to the end of an enclosing batch).
  int Write(CDevice& device, uint16_t address, uint16_t value, uint8_t* written = nullptr) const;
  // Writes every register of a field, lowest first, with one follow-up at
  // the end. The first failure is returned.
  int WriteField(CDevice& device, int field, uint32_t value, uint8_t* written = nullptr) const;
  // The field with `bits` set or cleared and the rest as cached, through the write rule.
  int WriteBits(CDevice& device, int field, uint32_t bits, bool set) const {
    const uint32_t value = Value(device, field);
    return WriteField(device, field, set ? value | bits : value & ~bits);
  }
  // Whether any of `bits` is set in the cached field, as the caller's flag; answers 1.
  template <class Flag>
  int ReportBits(const CDevice& device, int field, uint32_t bits, Flag* on) const {
    *on = (Value(device, field) & bits) != 0;
    return 1;
  }
  // Zeroes the cache and reads every field in map order; the first failing
  // read ends it with its code.
  int ReadAll(CDevice& device) const;
  // Sends every cached register again in map order, bypassing the
  // equality test; stops at the first failure.
  int RestoreAll(CDevice& device) const;
  // The register dump at level 4, every field in map order.
  void Dump(CDevice& device, SensorDumpStyle style = {36, true}) const;

  // For groups whose restore and dump take their own order or leave
  // registers out: the same operations over a list of fields.
  int RestoreFields(CDevice& device, const uint8_t* fields, size_t count) const;
  void DumpFields(CDevice& device, const uint8_t* fields, size_t count, SensorDumpStyle style) const;
  // Reads one field from the sensor into the cache (for registers the
  // sensor changes itself); no follow-up runs. A failure keeps the cache.
  int ReadField(CDevice& device, int field) const;

  // The field's value with only the kept bits of its top register.
  uint32_t Value(const CDevice& device, int field) const;
  // The cached value as read and written, with every bit of the top register.
  uint32_t Raw(const CDevice& device, int field) const;

  void RunPendingFollowUps(CDevice& device) const;

 private:
  int Send(CDevice& device, uint16_t address, uint16_t value) const;
  int RestoreField(CDevice& device, int field) const;
  // The dump of the listed fields, or of every field in map order when `fields` is null.
  void DumpLines(CDevice& device, const uint8_t* fields, size_t count, SensorDumpStyle style) const;
  void DumpLine(CDevice& device, int field, int valueColumn) const;
  int Receive(CDevice& device, uint16_t address, uint16_t* value) const;
  uint32_t RegisterMask() const { return m_registerBits == 16 ? 0xFFFFu : 0xFFu; }

  const char* m_group;
  const SensorRegisterField* m_fields;
  size_t m_count;
  SensorAddressWidth m_width;
  uint8_t m_registerBits;  // 8 or 16 bits per register
  FollowUpRunner m_runner;
};

// One operation of several register writes: follow-ups raised inside run
// once, when the outermost batch ends, so a window change re-derives the
// dependent registers and the exposure once rather than per byte. It also
// keeps another thread's sensor operation out until it ends.
class SensorWriteBatch {
 public:
  SensorWriteBatch(CDevice& device, const SensorRegisterMap& map);
  ~SensorWriteBatch();
  SensorWriteBatch(const SensorWriteBatch&) = delete;
  SensorWriteBatch& operator=(const SensorWriteBatch&) = delete;

 private:
  CDevice& m_device;
  const SensorRegisterMap& m_map;
};

}  // namespace zvc
