// Flip and mirror: done by the sensor where it can and the library has not
// taken the work over, otherwise by the host; and the Bayer pattern that
// results from them.
#include "ZVCApi.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"

namespace zvc {

void Sensor::UpdateBayerMode() {
  RegisterScope registers(Locks());
  // A sensor that flips (mirrors) itself may keep its pattern; a flip
  // (mirror) the host does on the raw frame always moves it.
  const bool flip = m_bFlipSoft && (!m_Cap.Has(CapField::bmFlip) || !m_Cap.Has(CapField::bmNoNeedChangeBayerWhenFlip));
  const bool mirror =
      m_bMirrorSoft && (!m_Cap.Has(CapField::bmMirror) || !m_Cap.Has(CapField::bmNoNeedChangeBayerWhenMirror));
  m_nBayerModeEffective = TurnedBayerMode(m_nBayerMode, flip, mirror);
  PublishOrientation();
}

bool Sensor::BayerModeSet(int mode) {
  RegisterScope registers(Locks());
  if (mode == m_nBayerMode) return false;
  m_nBayerMode = mode;
  UpdateBayerMode();
  return true;
}

void Sensor::SetOrientation(int bayerMode, bool flipSoft, bool mirrorSoft) {
  RegisterScope registers(Locks());
  m_nBayerMode = bayerMode;
  m_bFlipSoft = flipSoft;
  m_bMirrorSoft = mirrorSoft;
  UpdateBayerMode();
}

void Sensor::PublishOrientation() {
  // Under the register lock: the word is made of both flags as they are
  // now, so the last change of either is the one frames see.
  RegisterScope registers(Locks());
  const uint32_t word = (static_cast<uint32_t>(m_nBayerMode) & 0xFFu) << 16 |
                        (static_cast<uint32_t>(m_nBayerModeEffective) & 0xFFu) << 8 | (m_bMirrorSoft ? 2u : 0u) |
                        (m_bFlipSoft ? 1u : 0u);
  m_OrientationWord.store(word, std::memory_order_relaxed);
}

SensorOrientation Sensor::Orientation() const {
  const uint32_t word = m_OrientationWord.load(std::memory_order_relaxed);
  return {(word & 1u) != 0, (word & 2u) != 0, static_cast<int>((word >> 8) & 0xFFu),
          static_cast<int>((word >> 16) & 0xFFu)};
}

void Sensor::ReadBackOrientation() {
  RegisterScope registers(Locks());
  const SensorGroup* g = SensorGroupOf(DeviceType());
  int32_t on = 0;
  if (g != nullptr && m_Cap.Has(CapField::bmFlip) && g->FlipRead(*this, &on) == RET_SUCCESS) m_bFlipSoft = on != 0;
  if (g != nullptr && m_Cap.Has(CapField::bmMirror) && g->MirrorRead(*this, &on) == RET_SUCCESS) {
    m_bMirrorSoft = on != 0;
  }
  UpdateBayerMode();
}

int Sensor::HandOrientationToHost() {
  RegisterScope registers(Locks());
  const SensorGroup* g = SensorGroupOf(DeviceType());
  if (g == nullptr || m_Cap.Has(CapField::bmMono)) return RET_SUCCESS;
  // The flag keeps what the sensor did; the sensor's bit is cleared. Asked
  // again after the sensor refused, the flag stays as the caller has set it
  // since the format was chosen.
  const bool again = m_Host.ImageFormatChosen();
  const auto handOver = [&](CapField bit, int (SensorGroup::*read)(const Sensor&, int32_t*) const,
                            int (SensorGroup::*write)(Sensor&, bool) const, bool& soft) -> int {
    int32_t on = 0;
    if (!m_Cap.Has(bit) || (g->*read)(*this, &on) != RET_SUCCESS || on == 0) return RET_SUCCESS;
    if (!again) soft = true;
    const int ret = (g->*write)(*this, false);
    if (ret != RET_SUCCESS) {
      m_Log.Print(9, " ===== ERROR:  Sensor::HandOrientationToHost the sensor kept its %s! ( Return = %d )",
                  bit == CapField::bmFlip ? "flip" : "mirror", ret);
    }
    return ret;
  };
  const int flip = handOver(CapField::bmFlip, &SensorGroup::FlipRead, &SensorGroup::FlipWrite, m_bFlipSoft);
  const int mirror = handOver(CapField::bmMirror, &SensorGroup::MirrorRead, &SensorGroup::MirrorWrite, m_bMirrorSoft);
  PublishOrientation();
  return flip != RET_SUCCESS ? flip : mirror;
}

// The flags, the sensor's register and the published word change together
// under the register lock: a flip and a mirror on two threads (they share a
// sensor register on most sensors) both reach the camera and the frames.
// Both turn the frames a run reads: they land wholly before the 3D
// acquisition begins its run, and beside it they answer -6.
int Sensor::FlipSet(bool on) {
  return m_Host.WithSettingHeld([&]() -> int {
    RegisterScope registers(Locks());
    const bool hostOnly = m_Host.ImageFormatChosen() && !m_Cap.Has(CapField::bmMono);
    if (hostOnly || !m_Cap.Has(CapField::bmFlip)) {
      m_bFlipSoft = on;
      // Without a chosen format the host flips the raw frame: the pattern moves.
      if (hostOnly) {
        PublishOrientation();
      } else {
        UpdateBayerMode();
      }
      return RET_SUCCESS;
    }
    const SensorGroup* g = SensorGroupOf(DeviceType());
    const int ret = g ? g->FlipWrite(*this, on) : RET_NOTSUPPORT;
    if (ret == RET_NOTSUPPORT) return ret;
    if (ret == RET_SUCCESS) m_bFlipSoft = on;
    UpdateBayerMode();
    return ret;
  });
}

int Sensor::MirrorSet(bool on) {
  return m_Host.WithSettingHeld([&]() -> int {
    RegisterScope registers(Locks());
    if (m_Host.ImageFormatChosen() && !m_Cap.Has(CapField::bmMono)) {
      m_bMirrorSoft = on;
      PublishOrientation();
      return RET_SUCCESS;
    }
    if (!m_Cap.Has(CapField::bmMirror)) {
      m_bMirrorSoft = on;
      UpdateBayerMode();
      return RET_SUCCESS;
    }
    const SensorGroup* g = SensorGroupOf(DeviceType());
    const int ret = g ? g->MirrorWrite(*this, on) : RET_NOTSUPPORT;
    if (ret == RET_NOTSUPPORT) return ret;
    if (ret == RET_SUCCESS) m_bMirrorSoft = on;
    UpdateBayerMode();
    return ret;
  });
}

int Sensor::FlipGet(int32_t* on) {
  if (on == nullptr) return RET_PARAMERROR;
  RegisterScope registers(Locks());
  if ((m_Host.ImageFormatChosen() && !m_Cap.Has(CapField::bmMono)) || !m_Cap.Has(CapField::bmFlip)) {
    *on = m_bFlipSoft;
    return RET_SUCCESS;
  }
  const SensorGroup* g = SensorGroupOf(DeviceType());
  return g ? g->FlipRead(*this, on) : RET_NOTSUPPORT;
}

int Sensor::MirrorGet(int32_t* on) {
  if (on == nullptr) return RET_PARAMERROR;
  RegisterScope registers(Locks());
  if ((m_Host.ImageFormatChosen() && !m_Cap.Has(CapField::bmMono)) || !m_Cap.Has(CapField::bmMirror)) {
    *on = m_bMirrorSoft;
    return RET_SUCCESS;
  }
  const SensorGroup* g = SensorGroupOf(DeviceType());
  return g ? g->MirrorRead(*this, on) : RET_NOTSUPPORT;
}

}  // namespace zvc
