// The FPGA register shadow: gates, cached writes, restore order, version.
#include <cstring>
#include <limits>
#include <utility>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

struct Write {
  uint8_t request;
  uint16_t value, index;
};

std::vector<Write> Writes(const std::vector<ZVCSimJournalEntry>& requests) {
  std::vector<Write> writes;
  for (const auto& r : requests) {
    if (r.request == 0x2B || r.request == 0xCE || r.request == 0xD6) writes.push_back({r.request, r.value, r.index});
  }
  return writes;
}

class FpgaRegisters : public DeviceTest {
 protected:
  // A camera that may read and write every register.
  CDevice* BuildCapable() {
    CDevice* d = Build();
    for (size_t i = 0; i < zvc::kCapabilityFieldCount; ++i) {
      const auto field = static_cast<CapField>(i);
      if (zvc::FieldOf(field).word == zvc::CapWord::Fpga) zvc::DevicePeer::Cap(*d).Set(field, 1);
    }
    zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 0);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmReadFpgaDead, 0);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmGetVersionStatus, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmGetVersionStatusEx, 1);
    zvc::DevicePeer::Cap(*d).m_FpgaCap |= zvc::kFpgaCapCaptureControl | zvc::kFpgaCapFixedFrameRateExt;
    return d;
  }
};

TEST_F(FpgaRegisters, CachedWriteSendsOnlyChangesAndKeepsTheShadowOnFailure) {
  CDevice* d = BuildCapable();
  uint8_t result = 0;
  EXPECT_EQ(d->Fpga_WriteRelateRegValue(4, 0x1234, &result), 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Writes(Requests()).size(), 1u);
  ZVCSim_JournalClear();
  result = 7;
  EXPECT_EQ(d->Fpga_WriteRelateRegValue(4, 0x1234, &result), 1);
  EXPECT_EQ(result, 7);  // nothing sent, nothing touched
  EXPECT_TRUE(Requests().empty());

  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0x2B, 1, 1), 1);
  EXPECT_EQ(d->Fpga_WriteRelateRegValue(4, 0x5555, nullptr), -8);
  EXPECT_EQ(d->FpgaShadow().wStrobeDelay, 0x1234);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Fpga_WriteRelateRegValue(4, 0x5555, nullptr), 1);  // sent again
  EXPECT_EQ(Writes(Requests()).size(), 1u);
  uint16_t value = 0;
  ZVCSim_GetFpgaRegister(0, 4, &value);
  EXPECT_EQ(value, 0x5555);
}

TEST_F(FpgaRegisters, CommandBitsAreSentButNeverKept) {
  CDevice* d = BuildCapable();
  zvc::DevicePeer::Cap(*d).Set(CapField::bmEmptyFrameBuffer, 0);  // keep the multi-frame follow-up quiet
  for (int round = 0; round < 2; ++round) {
    ZVCSim_JournalClear();
    EXPECT_EQ(d->Fpga_WriteRelateRegValue(0, 0x0101, nullptr), 1);
    const auto writes = Writes(Requests());
    ASSERT_EQ(writes.size(), 1u) << round;
    EXPECT_EQ(writes[0].request, 0xCE);
    EXPECT_EQ(writes[0].value, 0x0101);
    EXPECT_EQ(d->FpgaShadow().WorkingMode, 0x0001);
  }
  EXPECT_EQ(d->Fpga_WriteRelateRegValue(65, 0x8003, nullptr), 1);
  EXPECT_EQ(d->FpgaShadow().wStartEndMode, 0x0003);
}

TEST_F(FpgaRegisters, RestoreResendsTheShadowInItsFixedOrder) {
  CDevice* d = BuildCapable();
  for (uint8_t reg : {3, 4, 8, 9, 16, 17, 18, 19, 27, 28, 69, 29, 30, 31, 33, 34, 35, 36, 65, 66, 67, 68}) {
    *zvc::DevicePeer::FpgaShadow(*d).Field(reg) = static_cast<uint16_t>(0x100 + reg);
  }
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode = 0x0011;
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Fpga_RestoreRelateRegValue(), 1);
  std::vector<uint16_t> order;
  for (const Write& w : Writes(Requests())) order.push_back(w.request == 0xCE ? 0xCE00 : w.value);
  const std::vector<uint16_t> expected = {0xCE00, 3,  4,  8,  9,  16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                          26,     27, 28, 69, 29, 30, 31, 33, 34, 35, 36, 65, 66, 67, 68};
  EXPECT_EQ(order, expected);
}

TEST_F(FpgaRegisters, RefusalsAndFallbacks) {
  CDevice* d = BuildCapable();
  uint16_t value = 0xFFFF;
  // Without the read capability the multi-frame count reads as 1.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetMultiFramesNum, 0);
  EXPECT_EQ(d->Fpga_RdReg(8, &value), -3);
  EXPECT_EQ(value, 1);
  // A frame rate that can be set but not read is set to a known one.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetTriggerFixFrameRate, 0);
  EXPECT_EQ(d->Fpga_RdReg(28, &value), 1);
  EXPECT_EQ(value, 666);
  // Capture-control registers need their own bit.
  zvc::DevicePeer::Cap(*d).m_FpgaCap &= ~zvc::kFpgaCapCaptureControl;
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Fpga_WrReg(66, 1), -3);
  EXPECT_EQ(d->Fpga_RdReg(66, &value), -3);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(d->Fpga_RdReg(5, nullptr), -1);
  // The multi-frame register read as 0 counts as 1.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetMultiFramesNum, 1);
  ZVCSim_SetFpgaRegister(0, 8, 0);
  EXPECT_EQ(d->Fpga_RdReg(8, &value), 1);
  EXPECT_EQ(value, 1);
}

TEST_F(FpgaRegisters, UnreadableFpgaStillGivesItsVersionAndASnapshot) {
  CDevice* d = BuildCapable();
  zvc::DevicePeer::Cap(*d).Set(CapField::bmReadFpgaDead, 1);
  ZVCSim_SetFpgaRegister(0, 4, 0x4444);
  uint16_t value = 0x7777;
  EXPECT_EQ(d->Fpga_RdReg(4, &value), -3);
  EXPECT_EQ(value, 0x7777);
  EXPECT_EQ(d->Fpga_ReadRelateRegValue(), -3);
  EXPECT_EQ(d->FpgaShadow().wStrobeDelay, 0);
  EXPECT_EQ(d->FpgaShadow().wMultiFrameNum, 1);
  EXPECT_NE(d->FpgaShadow().Version, 0);
}

// The working mode's fallback request may fail without ending the snapshot;
// the register's own read may not.
TEST_F(FpgaRegisters, SnapshotIgnoresOnlyTheWorkingModeFallback) {
  CDevice* d = BuildCapable();
  ZVCSim_SetFpgaRegister(0, 4, 0x0044);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetWorkingMode, 0);
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xCF, 1), 1);
  EXPECT_EQ(d->Fpga_ReadRelateRegValue(), 1);
  EXPECT_EQ(d->FpgaShadow().WorkingMode, 0);
  EXPECT_EQ(d->FpgaShadow().wStrobeDelay, 0x0044);  // the snapshot went on
}

TEST_F(FpgaRegisters, VersionDecode) {
  struct Case {
    int deviceType;
    uint16_t status, extended, expected;
  };
  const Case cases[] = {
      {64, 0x5C00, 0x0000, 0x0207},  // high byte 0x5C: 2.7
      {37, 0xF000, 0x1234, 0x0704},  // this camera reports 7.4 itself
      {64, 0xE400, 0x1803, 0x1803},  // extended register
  };
  for (const Case& c : cases) {
    CDevice* d = BuildCapable();
    zvc::DevicePeer::DeviceType(*d) = c.deviceType;
    ZVCSim_SetFpgaRegister(0, 128, c.status);
    ZVCSim_SetFpgaRegister(0, 241, c.extended);
    uint16_t version = 0;
    EXPECT_EQ(d->Fpga_GetVersion(&version), 1);
    EXPECT_EQ(version, c.expected) << std::hex << c.status;
    m_manager.reset();
    ZVCSim_Reset();
  }
}

TEST_F(FpgaRegisters, ColourMatrixIsSignedFixedPoint) {
  CDevice* d = BuildCapable();
  const float matrix[9] = {1.0f, -0.5f, 0.25f, 0, 1, 0, 0, 0, 2.0f};
  EXPECT_EQ(d->Fpga_CcmMatrixSet(matrix), 1);
  uint16_t raw = 0;
  ZVCSim_GetFpgaRegister(0, 20, &raw);
  EXPECT_EQ(raw, 0xF800);
  float back[9] = {};
  EXPECT_EQ(d->Fpga_CcmMatrixGet(back), 1);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(back[i], matrix[i]) << i;
  // Far beyond what 16 bits hold: refused, with no conversion that could
  // overflow (the sanitizer build checks).
  const float huge[9] = {1e30f, -1e30f, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(d->Fpga_CcmMatrixSet(huge), -1);
  ZVCSim_GetFpgaRegister(0, 20, &raw);
  EXPECT_EQ(raw, 0xF800);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 1);
  EXPECT_EQ(d->Fpga_CcmMatrixSet(matrix), -3);
}

// Gains are held as value x 4096 in 16 unsigned bits, coefficients in 16
// signed bits. A value the registers cannot hold would wrap into another
// one (-1 into 15x, +8.0 into -8.0): it is refused, nothing is sent, and
// the FPGA manual modes keep what they had. The ends that fit are written.
TEST_F(FpgaRegisters, ColourValuesTheRegistersCannotHoldAreRefused) {
  CDevice* d = BuildCapable();
  zvc::WhiteBalance& wb = d->Auto().Balance();
  zvc::ColourMatrix& ccm = d->Auto().Matrix();
  ASSERT_EQ(wb.WhiteBalanceSet(8), 1);
  ASSERT_EQ(ccm.ColorCorrectionSet(4), 1);
  const float gains[3] = {1.25f, 1.0f, 1.5f};
  const float matrix[9] = {1.5f, -0.5f, 0, 0, 1, 0, 0, -0.25f, 1.25f};
  ASSERT_EQ(wb.WhiteBalanceMatrixSet(gains), 1);
  ASSERT_EQ(ccm.ColorCorrectionMatrixSet(matrix), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float bad : {-1.0f, 16.0f, nan}) {
    SCOPED_TRACE(bad);
    const float g[3] = {1.0f, bad, 1.0f};
    ZVCSim_JournalClear();
    EXPECT_EQ(wb.WhiteBalanceMatrixSet(g), -1);
    EXPECT_EQ(d->Fpga_AwbMatrixSet(g), -1);
    EXPECT_TRUE(Writes(Requests()).empty());
  }
  for (float bad : {8.0f, -8.01f, nan}) {
    SCOPED_TRACE(bad);
    const float m[9] = {1, 0, 0, 0, bad, 0, 0, 0, 1};
    ZVCSim_JournalClear();
    EXPECT_EQ(ccm.ColorCorrectionMatrixSet(m), -1);
    EXPECT_EQ(d->Fpga_CcmMatrixSet(m), -1);
    EXPECT_TRUE(Writes(Requests()).empty());
  }
  float gainsAfter[3] = {}, matrixAfter[9] = {};
  wb.WhiteBalanceMatrixGet(gainsAfter);
  ccm.ColorCorrectionMatrixGet(matrixAfter);
  EXPECT_EQ(std::memcmp(gainsAfter, gains, sizeof gains), 0);
  EXPECT_EQ(std::memcmp(matrixAfter, matrix, sizeof matrix), 0);
  uint16_t raw = 0;
  ZVCSim_GetFpgaRegister(0, 17, &raw);
  EXPECT_EQ(raw, 0x1000);
  ZVCSim_GetFpgaRegister(0, 23, &raw);
  EXPECT_EQ(raw, 0x1000);

  // Software values too large for the FPGA do not switch to its manual modes.
  const float strong[3] = {20.0f, 1.0f, 1.0f};
  const float wide[9] = {9.0f, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_EQ(wb.WhiteBalanceSet(4), 1);
  ASSERT_EQ(wb.WhiteBalanceMatrixSet(strong), 1);
  ASSERT_EQ(ccm.ColorCorrectionSet(2), 1);
  ASSERT_EQ(ccm.ColorCorrectionMatrixSet(wide), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(wb.WhiteBalanceSet(8), -1);
  EXPECT_EQ(ccm.ColorCorrectionSet(4), -1);
  EXPECT_TRUE(Writes(Requests()).empty());
  int mode = -1;
  wb.WhiteBalanceGet(&mode);
  EXPECT_EQ(mode, 4);
  ccm.ColorCorrectionGet(&mode);
  EXPECT_EQ(mode, 2);

  const float gainEnds[3] = {0.0f, 15.999f, 1.0f};
  const float coefficientEnds[9] = {-8.0f, 7.9998f, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_EQ(d->Fpga_AwbMatrixSet(gainEnds), 1);
  ASSERT_EQ(d->Fpga_CcmMatrixSet(coefficientEnds), 1);
  const std::pair<int, uint16_t> words[] = {{16, 0x0000}, {17, 0xFFFB}, {19, 0x8000}, {20, 0x7FFF}};
  for (auto [reg, word] : words) {
    ZVCSim_GetFpgaRegister(0, reg, &raw);
    EXPECT_EQ(raw, word) << "register " << reg;
  }
}

// A preset index takes five bits of the colour-mode register (9): one
// beyond them would wrap into another preset (99 into 3). It is refused,
// nothing is sent, and the index read back stays the camera's.
TEST_F(FpgaRegisters, PresetIndexesTheRegisterCannotHoldAreRefused) {
  CDevice* d = BuildCapable();
  zvc::WhiteBalance& wb = d->Auto().Balance();
  zvc::ColourMatrix& ccm = d->Auto().Matrix();
  ASSERT_EQ(wb.WhiteBalanceSet(5), 1);
  ASSERT_EQ(ccm.ColorCorrectionSet(3), 1);
  ASSERT_EQ(wb.WhiteBalancePresettingSet(31), 1);
  ASSERT_EQ(ccm.ColorCorrectionPresettingSet(31), 1);
  for (int bad : {32, 99, -1}) {
    SCOPED_TRACE(bad);
    ZVCSim_JournalClear();
    EXPECT_EQ(wb.WhiteBalancePresettingSet(bad), -1);
    EXPECT_EQ(ccm.ColorCorrectionPresettingSet(bad), -1);
    EXPECT_TRUE(Writes(Requests()).empty());
    int preset = 0;
    wb.WhiteBalancePresettingGet(&preset);
    EXPECT_EQ(preset, 31);
    ccm.ColorCorrectionPresettingGet(&preset);
    EXPECT_EQ(preset, 31);
  }
  uint16_t raw = 0;
  ZVCSim_GetFpgaRegister(0, 9, &raw);
  EXPECT_EQ(raw & 0xF8F8, 0xF8F8) << std::hex << raw;  // index 31 in both
}

}  // namespace
