/*
 * Implements the shared register cache over a group's field table. It sends and receives single
 * registers with 8- or 16-bit addresses, applies the compare-then-send write rule, and performs
 * whole-field and multi-field writes, the initial read, the restore, the dump and the follow-up
 * loop. A write that sends a register stores the new bits in the Sensor's cache and raises its
 * field's follow-up bits. Those bits run at once when no batch is open, otherwise when the
 * outermost SensorWriteBatch is destroyed.
 */
#include <cstdio>
#include <cstring>

#include "ZVCApi.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"

namespace zvc {

namespace {
// Pending bits still set after this many rounds are discarded by RunPendingFollowUps.
constexpr int kFollowUpRounds = 16;  // a follow-up chain never needs more; guards against a loop
}  // namespace

// An 8-bit map truncates the address to its low byte, so 0x1A5 would be sent as 0xA5.
int SensorRegisterMap::Send(Sensor& sensor, uint16_t address, uint16_t value) const {
  return m_width == SensorAddressWidth::k16 ? sensor.Host().VendorCmd_WrSensorX(address, value)
                                            : sensor.Host().VendorCmd_WrSensor(static_cast<uint8_t>(address), value);
}

int SensorRegisterMap::Receive(Sensor& sensor, uint16_t address, uint16_t* value) const {
  return m_width == SensorAddressWidth::k16 ? sensor.Host().VendorCmd_RdSensorX(address, value)
                                            : sensor.Host().VendorCmd_RdSensor(static_cast<uint8_t>(address), value);
}

template <class Each>
int SensorRegisterMap::ForEachField(const SensorFieldOrder SensorMapOptions::*order, Each&& each) const {
  // With no options, or a null field list in the chosen order, the walk covers map indices 0 to
  // m_count-1. Otherwise it uses the listed indices with the list's count, repeats included.
  const SensorFieldOrder* chosen = m_options != nullptr ? &(m_options->*order) : nullptr;
  const bool ordered = chosen != nullptr && chosen->fields != nullptr;
  const size_t count = ordered ? chosen->count : m_count;
  for (size_t i = 0; i < count; ++i) {
    if (const int ret = each(ordered ? chosen->fields[i] : i); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int SensorRegisterMap::Write(Sensor& sensor, uint16_t address, uint16_t value, uint8_t* written) const {
  RegisterScope registers(sensor.Locks());
  // Fields are scanned in map order and the first field whose registers cover the address handles
  // the write.
  for (size_t f = 0; f < m_count; ++f) {
    const SensorRegisterField& field = m_fields[f];
    if (address < field.address || address >= field.address + field.registers) continue;
    if (field.readOnly) return RET_NOTSUPPORT;
    const int index = address - field.address;
    // Worked example with 8-bit registers and a two-register field at 0x10: writing 0x11 gives
    // index 1, shift 8, top true and registerMask 0xFF00. With a cached 0x3412, cachedRegister is
    // 0x34.
    const int shift = index * m_registerBits;
    const bool top = index == field.registers - 1;
    const uint32_t registerMask = RegisterMask() << shift;
    uint32_t& cached = sensor.Registers().field[f];
    const uint32_t cachedRegister = (cached & registerMask) >> shift;
    const uint32_t kept = top ? field.topKeptBits : RegisterMask();
    const bool storedMasked = top && field.topStoredMasked;
    // With topKeptBits 0x0F and cached 0x34, the comparison is against 0x04, so writing 0x04 sends
    // nothing. With topStoredMasked set, the comparison is against 0x34, so 0x04 is sent.
    if (value == (storedMasked ? cachedRegister : cachedRegister & kept)) return RET_SUCCESS;
    if (const int ret = Send(sensor, address, value); ret != RET_SUCCESS) return ret;
    if (m_options != nullptr && m_options->writeLog != nullptr) {
      sensor.Log().Print(4, m_options->writeLog, static_cast<unsigned>(address), static_cast<unsigned>(value));
    }
    if (written != nullptr) *written = 1;
    // Unmasked case: cached 0x34, kept 0x0F, value 0x07 stores 0x37, keeping bits as first read.
    // Masked case: 0x07 is stored and the 0x30 bits leave the cache.
    const uint32_t stored = storedMasked ? value & kept : (cachedRegister & ~kept) | (value & kept);
    cached = (cached & ~registerMask) | (stored << shift);
    sensor.Registers().pendingFollowUps |= field.followUp;
    // Outside any batch the follow-up runs immediately; inside one, the bits wait for the
    // outermost batch to end.
    if (sensor.Registers().batchDepth == 0) RunPendingFollowUps(sensor);
    return RET_SUCCESS;
  }
  // The address belongs to no field: nothing is sent and the cache is unchanged.
  return RET_NOTSUPPORT;
}

int SensorRegisterMap::WriteField(Sensor& sensor, int field, uint32_t value, uint8_t* written) const {
  const SensorRegisterField& f = m_fields[field];
  // The batch makes the field's follow-up run once, after all its registers. A failure partway
  // leaves earlier registers sent and cached, and the batch still runs their follow-ups when it is
  // destroyed.
  SensorWriteBatch batch(sensor, *this);
  for (int i = 0; i < f.registers; ++i) {
    // Splits the value lowest register first: 0x1234 over two 8-bit registers sends 0x34 to the
    // field address, then 0x12 masked by topKeptBits to the next address.
    const uint16_t part = static_cast<uint16_t>((value >> (i * m_registerBits)) & RegisterMask());
    const uint16_t sent = i == f.registers - 1 ? static_cast<uint16_t>(part & f.topKeptBits) : part;
    if (const int ret = Write(sensor, static_cast<uint16_t>(f.address + i), sent, written); ret != RET_SUCCESS) {
      return ret;
    }
  }
  return RET_SUCCESS;
}

int SensorRegisterMap::WriteFields(Sensor& sensor, std::initializer_list<std::pair<int, uint32_t>> writes,
                                   uint8_t* written) const {
  // An outer batch so the follow-ups of all the fields run once together. Fields written before a
  // failing one stay written.
  SensorWriteBatch batch(sensor, *this);
  for (const auto& [field, value] : writes) {
    if (const int ret = WriteField(sensor, field, value, written); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int SensorRegisterMap::WriteBits(Sensor& sensor, int field, uint32_t mask, bool on, uint8_t* written) const {
  // Read, change and write back as one: another bit of the register set
  // on another thread meanwhile is not undone.
  RegisterScope registers(sensor.Locks());
  // Value drops the top register's non-kept bits, so only kept bits are changed and written back.
  const uint32_t value = Value(sensor, field);
  return WriteField(sensor, field, on ? value | mask : value & ~mask, written);
}

int SensorRegisterMap::ReadAll(Sensor& sensor) const {
  RegisterScope registers(sensor.Locks());
  // Zeroing first means a field left out of the read order, or one after a failing read, reads as
  // 0. groupState is untouched and no follow-up is raised.
  sensor.Registers().field.fill(0);
  return ForEachField(&SensorMapOptions::read, [&](size_t f) { return ReadField(sensor, static_cast<int>(f)); });
}

int SensorRegisterMap::ReadField(Sensor& sensor, int field) const {
  RegisterScope registers(sensor.Locks());
  const SensorRegisterField& f = m_fields[field];
  uint32_t cached = 0;
  for (int i = 0; i < f.registers; ++i) {
    uint16_t value = 0;
    if (const int ret = Receive(sensor, static_cast<uint16_t>(f.address + i), &value); ret != RET_SUCCESS) {
      return ret;
    }
    // Registers are assembled lowest first: 0x34 then 0x12 over 8-bit registers gives 0x1234. The
    // cache is updated only after every register of the field has been received.
    cached |= (value & RegisterMask()) << (i * m_registerBits);
  }
  sensor.Registers().field[field] = cached;
  return RET_SUCCESS;
}

int SensorRegisterMap::RestoreAll(Sensor& sensor) const {
  RegisterScope registers(sensor.Locks());
  return ForEachField(&SensorMapOptions::restore, [&](size_t f) {
    const SensorRegisterField& field = m_fields[f];
    for (int i = 0; i < field.registers; ++i) {
      // The restore sends every cached bit, including non-kept top bits unless restoreTopMasked is
      // set. It neither changes the cache nor raises follow-ups.
      uint16_t value = static_cast<uint16_t>((sensor.Registers().field[f] >> (i * m_registerBits)) & RegisterMask());
      if (i == field.registers - 1 && field.restoreTopMasked) value &= field.topKeptBits;
      if (const int ret = Send(sensor, static_cast<uint16_t>(field.address + i), value); ret != RET_SUCCESS) {
        return ret;
      }
    }
    // The cast gives both return statements of the lambda one type, as its deduced return type
    // requires.
    return static_cast<int>(RET_SUCCESS);
  });
}

void SensorRegisterMap::Dump(Sensor& sensor) const {
  // Without options the default style applies: labels padded to 36 characters and the closing rule
  // printed.
  const SensorDumpStyle style = m_options != nullptr ? m_options->dumpStyle : SensorDumpStyle{};
  sensor.Log().Print(4, "ZVCAPI::++++ZVCLOG_OUTPUT_%s_RELATE_REG_VALUE++++.", m_group);
  ForEachField(&SensorMapOptions::dump, [&](size_t f) {
    char label[96];
    std::snprintf(label, sizeof label, "ZVCAPI::%sREG_%s:", m_group, m_fields[f].name);
    // Prints the raw cached value with every top-register bit. snprintf cuts a label longer than
    // 95 characters.
    sensor.Log().Print(4, "%-*s0x%04x", style.nameWidth, label, static_cast<unsigned>(sensor.Registers().field[f]));
    return static_cast<int>(RET_SUCCESS);
  });
  sensor.Log().Print(4, "ZVCAPI::----ZVCLOG_OUTPUT_%s_RELATE_REG_VALUE----.", m_group);
  if (style.closingRule) sensor.Log().Print(4, "===========================================================");
}

uint32_t SensorRegisterMap::Raw(const Sensor& sensor, int field) const { return sensor.Registers().field[field]; }

// Worked example with two 8-bit registers, topKeptBits 0x0F and raw 0x3412: topMask is 0xFF00, so
// the result is 0x0012 | 0x0400 = 0x0412.
uint32_t SensorRegisterMap::Value(const Sensor& sensor, int field) const {
  const SensorRegisterField& f = m_fields[field];
  const int topShift = (f.registers - 1) * m_registerBits;
  const uint32_t topMask = RegisterMask() << topShift;
  const uint32_t raw = sensor.Registers().field[field];
  return (raw & ~topMask) | (raw & (uint32_t{f.topKeptBits} << topShift));
}

bool SensorRegisterMap::CachedRegister(const Sensor& sensor, uint16_t address, uint16_t* value) const {
  for (size_t f = 0; f < m_count; ++f) {
    const SensorRegisterField& field = m_fields[f];
    if (address < field.address || address >= field.address + field.registers) continue;
    const int shift = (address - field.address) * m_registerBits;
    *value = static_cast<uint16_t>((Value(sensor, static_cast<int>(f)) >> shift) & RegisterMask());
    return true;
  }
  return false;
}

void SensorRegisterMap::RunPendingFollowUps(Sensor& sensor) const {
  SensorRegisterCache& cache = sensor.Registers();
  // With no runner, raised bits are simply dropped.
  if (m_runner == nullptr) {
    cache.pendingFollowUps = 0;
    return;
  }
  // Raising the depth stops writes made by the runner from re-entering this function. Their bits
  // collect in pendingFollowUps for the next round instead.
  ++cache.batchDepth;  // writes made by a follow-up raise bits for this loop
  for (int round = 0; round < kFollowUpRounds && cache.pendingFollowUps != 0; ++round) {
    unsigned pending = cache.pendingFollowUps;
    cache.pendingFollowUps = 0;
    m_runner(sensor, pending);
    // The runner works on a copy. Bits it leaves set are merged with bits newly raised by its
    // writes.
    cache.pendingFollowUps |= pending;  // bits the runner left for a later round
  }
  // Anything still pending after the last allowed round is discarded.
  cache.pendingFollowUps = 0;
  --cache.batchDepth;
}

SensorWriteBatch::SensorWriteBatch(Sensor& sensor, const SensorRegisterMap& map)
    : m_registers(sensor.Locks()), m_sensor(sensor), m_map(map) {
  // m_registers is declared first, so the register lock is taken before the depth rises and
  // released after the destructor body.
  ++m_sensor.Registers().batchDepth;
}

// The follow-ups run before the register lock is let go.
SensorWriteBatch::~SensorWriteBatch() {
  // Only the outermost batch runs the follow-ups; inner batches just lower the depth.
  if (--m_sensor.Registers().batchDepth == 0) m_map.RunPendingFollowUps(m_sensor);
}

}  // namespace zvc
