#include <cstdio>
#include <cstring>

#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/sensor_register_cache.h"

namespace zvc {

namespace {
constexpr int kFollowUpRounds = 16;  // a follow-up chain never needs more; guards against a loop
}  // namespace

int SensorRegisterMap::Send(CDevice& device, uint16_t address, uint16_t value) const {
  return m_width == SensorAddressWidth::k16 ? device.VendorCmd_WrSensorX(address, value)
                                            : device.VendorCmd_WrSensor(static_cast<uint8_t>(address), value);
}

int SensorRegisterMap::Receive(CDevice& device, uint16_t address, uint16_t* value) const {
  return m_width == SensorAddressWidth::k16 ? device.VendorCmd_RdSensorX(address, value)
                                            : device.VendorCmd_RdSensor(static_cast<uint8_t>(address), value);
}

template <class Each>
int SensorRegisterMap::ForEachField(const SensorFieldOrder SensorMapOptions::*order, Each&& each) const {
  const SensorFieldOrder* chosen = m_options != nullptr ? &(m_options->*order) : nullptr;
  const bool ordered = chosen != nullptr && chosen->fields != nullptr;
  const size_t count = ordered ? chosen->count : m_count;
  for (size_t i = 0; i < count; ++i) {
    if (const int ret = each(ordered ? chosen->fields[i] : i); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int SensorRegisterMap::Write(CDevice& device, uint16_t address, uint16_t value, uint8_t* written) const {
  RegisterScope registers(device.Locks());
  for (size_t f = 0; f < m_count; ++f) {
    const SensorRegisterField& field = m_fields[f];
    if (address < field.address || address >= field.address + field.registers) continue;
    if (field.readOnly) return RET_NOTSUPPORT;
    const int index = address - field.address;
    const int shift = index * m_registerBits;
    const bool top = index == field.registers - 1;
    const uint32_t registerMask = RegisterMask() << shift;
    uint32_t& cached = device.m_SensorReg.field[f];
    const uint32_t cachedRegister = (cached & registerMask) >> shift;
    const uint32_t kept = top ? field.topKeptBits : RegisterMask();
    const bool storedMasked = top && field.topStoredMasked;
    if (value == (storedMasked ? cachedRegister : cachedRegister & kept)) return RET_SUCCESS;
    if (const int ret = Send(device, address, value); ret != RET_SUCCESS) return ret;
    if (m_options != nullptr && m_options->writeLog != nullptr) {
      device.LogPrint(4, m_options->writeLog, static_cast<unsigned>(address), static_cast<unsigned>(value));
    }
    if (written != nullptr) *written = 1;
    const uint32_t stored = storedMasked ? value & kept : (cachedRegister & ~kept) | (value & kept);
    cached = (cached & ~registerMask) | (stored << shift);
    device.m_SensorReg.pendingFollowUps |= field.followUp;
    if (device.m_SensorReg.batchDepth == 0) RunPendingFollowUps(device);
    return RET_SUCCESS;
  }
  return RET_NOTSUPPORT;
}

int SensorRegisterMap::WriteField(CDevice& device, int field, uint32_t value, uint8_t* written) const {
  const SensorRegisterField& f = m_fields[field];
  SensorWriteBatch batch(device, *this);
  for (int i = 0; i < f.registers; ++i) {
    const uint16_t part = static_cast<uint16_t>((value >> (i * m_registerBits)) & RegisterMask());
    const uint16_t sent = i == f.registers - 1 ? static_cast<uint16_t>(part & f.topKeptBits) : part;
    if (const int ret = Write(device, static_cast<uint16_t>(f.address + i), sent, written); ret != RET_SUCCESS) {
      return ret;
    }
  }
  return RET_SUCCESS;
}

int SensorRegisterMap::WriteFields(CDevice& device, std::initializer_list<std::pair<int, uint32_t>> writes,
                                   uint8_t* written) const {
  SensorWriteBatch batch(device, *this);
  for (const auto& [field, value] : writes) {
    if (const int ret = WriteField(device, field, value, written); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int SensorRegisterMap::WriteBits(CDevice& device, int field, uint32_t mask, bool on, uint8_t* written) const {
  // Read, change and write back as one: another bit of the register set
  // on another thread meanwhile is not undone.
  RegisterScope registers(device.Locks());
  const uint32_t value = Value(device, field);
  return WriteField(device, field, on ? value | mask : value & ~mask, written);
}

int SensorRegisterMap::ReadAll(CDevice& device) const {
  RegisterScope registers(device.Locks());
  device.m_SensorReg.field.fill(0);
  return ForEachField(&SensorMapOptions::read, [&](size_t f) { return ReadField(device, static_cast<int>(f)); });
}

int SensorRegisterMap::ReadField(CDevice& device, int field) const {
  RegisterScope registers(device.Locks());
  const SensorRegisterField& f = m_fields[field];
  uint32_t cached = 0;
  for (int i = 0; i < f.registers; ++i) {
    uint16_t value = 0;
    if (const int ret = Receive(device, static_cast<uint16_t>(f.address + i), &value); ret != RET_SUCCESS) {
      return ret;
    }
    cached |= (value & RegisterMask()) << (i * m_registerBits);
  }
  device.m_SensorReg.field[field] = cached;
  return RET_SUCCESS;
}

int SensorRegisterMap::RestoreAll(CDevice& device) const {
  RegisterScope registers(device.Locks());
  return ForEachField(&SensorMapOptions::restore, [&](size_t f) {
    const SensorRegisterField& field = m_fields[f];
    for (int i = 0; i < field.registers; ++i) {
      uint16_t value = static_cast<uint16_t>((device.m_SensorReg.field[f] >> (i * m_registerBits)) & RegisterMask());
      if (i == field.registers - 1 && field.restoreTopMasked) value &= field.topKeptBits;
      if (const int ret = Send(device, static_cast<uint16_t>(field.address + i), value); ret != RET_SUCCESS) {
        return ret;
      }
    }
    return static_cast<int>(RET_SUCCESS);
  });
}

void SensorRegisterMap::Dump(CDevice& device) const {
  const SensorDumpStyle style = m_options != nullptr ? m_options->dumpStyle : SensorDumpStyle{};
  device.LogPrint(4, "ZVCAPI::++++ZVCLOG_OUTPUT_%s_RELATE_REG_VALUE++++.", m_group);
  ForEachField(&SensorMapOptions::dump, [&](size_t f) {
    char label[96];
    std::snprintf(label, sizeof label, "ZVCAPI::%sREG_%s:", m_group, m_fields[f].name);
    device.LogPrint(4, "%-*s0x%04x", style.nameWidth, label, static_cast<unsigned>(device.m_SensorReg.field[f]));
    return static_cast<int>(RET_SUCCESS);
  });
  device.LogPrint(4, "ZVCAPI::----ZVCLOG_OUTPUT_%s_RELATE_REG_VALUE----.", m_group);
  if (style.closingRule) device.LogPrint(4, "===========================================================");
}

uint32_t SensorRegisterMap::Raw(const CDevice& device, int field) const { return device.m_SensorReg.field[field]; }

uint32_t SensorRegisterMap::Value(const CDevice& device, int field) const {
  const SensorRegisterField& f = m_fields[field];
  const int topShift = (f.registers - 1) * m_registerBits;
  const uint32_t topMask = RegisterMask() << topShift;
  const uint32_t raw = device.m_SensorReg.field[field];
  return (raw & ~topMask) | (raw & (uint32_t{f.topKeptBits} << topShift));
}

bool SensorRegisterMap::CachedRegister(const CDevice& device, uint16_t address, uint16_t* value) const {
  for (size_t f = 0; f < m_count; ++f) {
    const SensorRegisterField& field = m_fields[f];
    if (address < field.address || address >= field.address + field.registers) continue;
    const int shift = (address - field.address) * m_registerBits;
    *value = static_cast<uint16_t>((Value(device, static_cast<int>(f)) >> shift) & RegisterMask());
    return true;
  }
  return false;
}

void SensorRegisterMap::RunPendingFollowUps(CDevice& device) const {
  SensorRegisterCache& cache = device.m_SensorReg;
  if (m_runner == nullptr) {
    cache.pendingFollowUps = 0;
    return;
  }
  ++cache.batchDepth;  // writes made by a follow-up raise bits for this loop
  for (int round = 0; round < kFollowUpRounds && cache.pendingFollowUps != 0; ++round) {
    unsigned pending = cache.pendingFollowUps;
    cache.pendingFollowUps = 0;
    m_runner(device, pending);
    cache.pendingFollowUps |= pending;  // bits the runner left for a later round
  }
  cache.pendingFollowUps = 0;
  --cache.batchDepth;
}

SensorWriteBatch::SensorWriteBatch(CDevice& device, const SensorRegisterMap& map)
    : m_registers(device.Locks()), m_device(device), m_map(map) {
  ++m_device.m_SensorReg.batchDepth;
}

// The follow-ups run before the register lock is let go.
SensorWriteBatch::~SensorWriteBatch() {
  if (--m_device.m_SensorReg.batchDepth == 0) m_map.RunPendingFollowUps(m_device);
}

}  // namespace zvc
