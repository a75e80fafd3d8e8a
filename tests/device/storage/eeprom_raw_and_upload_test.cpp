// What the application reads and writes directly: raw EEPROM bytes within
// the chip, and the white-balance gains and colour matrix the FPGA uses now.
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

class DirectAccess : public DeviceTest {
 protected:
  CDevice* BuildOn(int eepromType) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x0818, 0x1803), 1);
    EXPECT_EQ(ZVCSim_SetEepromType(0, eepromType), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    CDevice* d = m_manager->GetDevice(0);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    zvc::DevicePeer::Cap(*d).Set(CapField::bmE2PRomType, static_cast<uint32_t>(eepromType));
    ZVCSim_JournalClear();
    return d;
  }
};

// Every chip bounds the raw requests by its own size; the last byte is
// reachable, the next one is refused before anything is sent.
TEST_F(DirectAccess, RawRequestsStayOnTheChip) {
  struct Case {
    int type;
    uint32_t size;
  };
  for (const Case& c : {Case{0, 0x2000}, Case{2, 0x4000}, Case{1, 0x40000}}) {
    SCOPED_TRACE(c.type);
    TearDown();
    CDevice* d = BuildOn(c.type);
    ASSERT_NE(d, nullptr);
    zvc::EepromMap& e = d->Eeprom();
    uint8_t byte = 0;
    if (c.type == 1) {
      ASSERT_EQ(e.RawWrEEPROMEx(c.size - 1, 0x42), 1);
      ASSERT_EQ(e.RawRdEEPROMEx(c.size - 1, &byte), 1);
    } else {
      ASSERT_EQ(e.RawWrEEPROM(static_cast<uint16_t>(c.size - 1), 0x42), 1);
      ASSERT_EQ(e.RawRdEEPROM(static_cast<uint16_t>(c.size - 1), &byte), 1);
    }
    EXPECT_EQ(byte, 0x42);
    std::vector<uint8_t> block(16, 0x33);
    ZVCSim_JournalClear();
    EXPECT_EQ(e.RawWrEEPROMEx(c.size, 0x42), -1);
    EXPECT_EQ(e.RawRdEEPROMEx(c.size, &byte), -1);
    EXPECT_EQ(e.RawWrEEPROMExEx(c.size - 8, block.data(), 16), -1);
    EXPECT_EQ(e.RawRdEEPROMExEx(c.size - 8, 16, block.data()), -1);
    if (c.size <= 0xFFFF) {
      EXPECT_EQ(e.RawWrEEPROM(static_cast<uint16_t>(c.size), 0x42), -1);
      EXPECT_EQ(e.RawRdEEPROM(static_cast<uint16_t>(c.size), &byte), -1);
    }
    EXPECT_TRUE(Requests().empty());
  }
}

// Gains are unsigned (0x8000 is 8.0), the matrix signed (0xF800 is -0.5);
// a read the camera refuses leaves the caller's values alone.
TEST_F(DirectAccess, UploadsReadTheFpgaRegisters) {
  CDevice* d = BuildOn(1);
  ASSERT_NE(d, nullptr);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetAwbMatrix, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetCcmMatrix, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmReadFpgaDead, 0);
  const uint16_t gains[3] = {0x8000, 0x1000, 0x1800};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 16 + i, gains[i]), 1);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 19 + i, i % 4 == 0 ? 0x1000 : 0xF800), 1);
  const uint16_t shadowR = d->FpgaShadow().wAwbR;
  float g[3] = {};
  ASSERT_EQ(d->HWBMatrixUpload(g), 1);
  EXPECT_FLOAT_EQ(g[0], 8.0f);
  EXPECT_FLOAT_EQ(g[1], 1.0f);
  EXPECT_FLOAT_EQ(g[2], 1.5f);
  float m[9] = {};
  ASSERT_EQ(d->HCCMMatrixUpload(m), 1);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], i % 4 == 0 ? 1.0f : -0.5f) << i;
  EXPECT_EQ(d->FpgaShadow().wAwbR, shadowR);  // the shadow stays

  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetAwbMatrix, 0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetCcmMatrix, 0);
  float untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(d->HWBMatrixUpload(untouched), -3);
  EXPECT_EQ(d->HCCMMatrixUpload(untouched), -3);
  for (float v : untouched) EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(d->HWBMatrixUpload(nullptr), -1);
}

}  // namespace
