// Sensor dispatch: which group a device type belongs to, -3 from every
// operation of a type without a (built) group, flip and mirror with the
// Bayer pattern that results, and the exposure the dispatcher keeps.
#include <functional>
#include <set>

#include "device/sensor_test_support.h"
#include "sensors/sensor_group.h"

namespace {

using zvc::CapField;
using zvc::CDevice;
using zvc::SensorGroupId;

// Checks both directions for types 0 to 131: a type in the set must map to kNone, and a type
// outside it must not. The set holds 20 types: seven single ones, six from 19 to 24 and seven from
// 124 to 130.
TEST(SensorGroups, EveryTypeButTheUngroupedOnesHasAGroup) {
  std::set<int> ungrouped = {2, 6, 12, 69, 70, 71, 85};
  for (int t = 19; t <= 24; ++t) ungrouped.insert(t);
  for (int t = 124; t <= 130; ++t) ungrouped.insert(t);
  for (int type = 0; type <= 131; ++type) {
    // Comparing two bools makes one check catch a grouped type that reports kNone and an ungrouped
    // type that reports some group.
    EXPECT_EQ(zvc::SensorGroupIdOf(type) == SensorGroupId::kNone, ungrouped.count(type) == 1) << type;
  }
  // These six types share the IMX174 group, and that group must actually be built, not only named
  // by its id.
  for (int type : {86, 87, 92, 93, 106, 107}) {
    EXPECT_EQ(zvc::SensorGroupIdOf(type), SensorGroupId::kIMX174) << type;
    EXPECT_NE(zvc::SensorGroupOf(type), nullptr);
  }
  // Ids outside the tested range, negative or above it, also fall back to kNone instead of
  // indexing past a table.
  EXPECT_EQ(zvc::SensorGroupIdOf(-1), SensorGroupId::kNone);
  EXPECT_EQ(zvc::SensorGroupIdOf(255), SensorGroupId::kNone);
}

// The fixture supplies Build, BuildWith, Requests and SensorWrites, which the tests below rely on.
class SensorDispatch : public SensorTest {};

// Selects types by SensorGroupOf returning null, so it also covers a type whose id is known but
// whose group object is not built.
TEST_F(SensorDispatch, TypesWithoutABuiltGroupAnswerMinus3EverywhereAndSendNothing) {
  CDevice* d = Build();
  // Flip and mirror reach the group only with the sensor's bits.
  d->m_Cap.Set(CapField::bmFlip, 1);
  // With no sensor mirror bit, MirrorSet takes the host path and returns 1 (see the fallback test
  // below), so the -3 here would not hold.
  d->m_Cap.Set(CapField::bmMirror, 1);
  int32_t i1 = 0, i2 = 0;
  float f1 = 0, f2 = 0;
  bool b1 = false, b2 = false;
  uint16_t u1 = 0, u2 = 0;
  uint8_t flag = 0;
  zvc::FieldOfView fov{}, other{};
  // The two fields of view differ only in nColSize, so a false from Sensor_IsFieldOfViewChanged
  // shows the missing group answers "unchanged" instead of comparing.
  other.nColSize = 8;
  // Pairs each call with its name so a failing EXPECT names the operation. The lambdas capture by
  // reference, so they always act on the current d and share the output variables.
  const std::vector<std::pair<const char*, std::function<int()>>> operations = {
      {"Sensor_Init", [&] { return d->Sensor_Init(); }},
      {"ExposureLinesGetRange", [&] { return d->ExposureLinesGetRange(&i1, &i2); }},
      {"ExposureLinesGet", [&] { return d->ExposureLinesGet(&i1); }},
      {"ExposureLinesSet", [&] { return d->ExposureLinesSet(100); }},
      {"AEExposureLinesSet", [&] { return d->AEExposureLinesSet(100); }},
      {"ExposureTimeGetRange", [&] { return d->ExposureTimeGetRange(&f1, &f2); }},
      {"ExposureTimeGet", [&] { return d->ExposureTimeGet(&f1); }},
      {"ExposureTimeSet", [&] { return d->ExposureTimeSet(10.0f); }},
      {"PreExposureRangeGet", [&] { return d->PreExposureRangeGet(&i1, &i2); }},
      {"PreExposureLinesSet", [&] { return d->PreExposureLinesSet(10); }},
      {"PreExposureLinesGet", [&] { return d->PreExposureLinesGet(&i1); }},
      {"PreExposureTimeSet", [&] { return d->PreExposureTimeSet(1.0f); }},
      {"PreExposureTimeGet", [&] { return d->PreExposureTimeGet(&f1); }},
      {"GlobalResetShutterSet", [&] { return d->GlobalResetShutterSet(true); }},
      {"GlobalResetShutterGet", [&] { return d->GlobalResetShutterGet(&b1); }},
      {"FlashEnableSet", [&] { return d->FlashEnableSet(true); }},
      {"FlashInvertSet", [&] { return d->FlashInvertSet(true); }},
      {"FlashEnableGet", [&] { return d->FlashEnableGet(&b1); }},
      {"FlashInvertGet", [&] { return d->FlashInvertGet(&b1); }},
      {"FlashSetMode", [&] { return d->FlashSetMode(1); }},
      {"FlashGetMode", [&] { return d->FlashGetMode(&i1); }},
      {"FlashControlGet", [&] { return d->FlashControlGet(&b1, &b2, &i1); }},
      {"FlipSet", [&] { return d->FlipSet(true); }},
      {"MirrorSet", [&] { return d->MirrorSet(true); }},
      {"FlipGet", [&] { return d->FlipGet(&i1); }},
      {"MirrorGet", [&] { return d->MirrorGet(&i1); }},
      {"Sensor_CheckFieldOfView", [&] {
         // These are in/out values passed by pointer, so a fresh array is built on each call and
         // the outputs of one call cannot feed the next.
         int32_t v[6] = {0, 0, 8, 8, 0, 0};
         return d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &u1);
       }},
      {"Sensor_SetFieldOfView", [&] { return d->Sensor_SetFieldOfView(0, 0, 8, 8, 0, 0, &flag); }},
      {"GainGetRange", [&] { return d->GainGetRange(&i1, &i2); }},
      {"GainSetRed", [&] { return d->GainSetRed(1); }},
      {"GainSetGreen", [&] { return d->GainSetGreen(1); }},
      {"GainSetBlue", [&] { return d->GainSetBlue(1); }},
      {"GainGetRed", [&] { return d->GainGetRed(&i1); }},
      {"GainGetGreen", [&] { return d->GainGetGreen(&i1); }},
      {"GainGetBlue", [&] { return d->GainGetBlue(&i1); }},
      {"HorizontalBlankGetRange", [&] { return d->HorizontalBlankGetRange(&i1, &i2); }},
      {"VerticalBlankGetRange", [&] { return d->VerticalBlankGetRange(&i1, &i2); }},
      {"HorizontalBlankGet", [&] { return d->HorizontalBlankGet(&i1); }},
      {"VerticalBlankGet", [&] { return d->VerticalBlankGet(&i1); }},
      {"HorizontalBlankSet", [&] { return d->HorizontalBlankSet(10); }},
      {"VerticalBlankSet", [&] { return d->VerticalBlankSet(10); }},
      {"SensorModeSet", [&] { return d->SensorModeSet(1); }},
      {"SensorModeGet", [&] { return d->SensorModeGet(&i1); }},
      {"BinGetRange", [&] { return d->BinGetRange(&i1, &i2); }},
      {"BinGet", [&] { return d->BinGet(&i1); }},
      {"BinSet", [&] { return d->BinSet(true); }},
      {"BlackLevelGetRange", [&] { return d->BlackLevelGetRange(&i1, &i2); }},
      {"BlackLevelGet", [&] { return d->BlackLevelGet(&i1); }},
      {"BlackLevelSet", [&] { return d->BlackLevelSet(1); }},
      {"BlackLevelThresholdAutoGet", [&] { return d->BlackLevelThresholdAutoGet(&i1); }},
      {"AECSetEnable", [&] { return d->AECSetEnable(true); }},
      {"AECGetEnable", [&] { return d->AECGetEnable(&b1); }},
      {"AECSetRange", [&] { return d->AECSetRange(1, 2); }},
      {"AECGetRange", [&] { return d->AECGetRange(&u1, &u2); }},
      {"AECGetCur", [&] { return d->AECGetCur(&u1); }},
      {"AECSetTarget", [&] { return d->AECSetTarget(1); }},
      {"VgaGainGetRange", [&] { return d->VgaGainGetRange(&i1, &i2); }},
      {"VgaGainGet", [&] { return d->VgaGainGet(&i1); }},
      {"ClampLevelGetRange", [&] { return d->ClampLevelGetRange(&i1, &i2); }},
      {"ClampLevelGet", [&] { return d->ClampLevelGet(&i1); }},
      {"CdsGainGetRange", [&] { return d->CdsGainGetRange(&i1, &i2); }},
      {"CdsGainGet", [&] { return d->CdsGainGet(&i1); }},
      {"AWAIBA_SetGain", [&] { return d->AWAIBA_SetGain(0, 1); }},
  };
  // The same device is reused for every type, which only works if dispatch looks up the group from
  // m_nDeviceType on each call.
  for (int type = 0; type <= 131; ++type) {
    if (zvc::SensorGroupOf(type) != nullptr) continue;
    SCOPED_TRACE(type);
    d->m_nDeviceType = type;
    // Clearing the journal per type makes Requests() show only what this type's calls sent.
    ZVCSim_JournalClear();
    for (const auto& [name, call] : operations) EXPECT_EQ(call(), -3) << name;
    // The conversion helpers have no error code, so without a group they yield zero instead of -3.
    EXPECT_EQ(d->ExposureLinesToTime(100), 0.0f);
    EXPECT_EQ(d->ExposureTimeToLines(10.0f), 0u);
    EXPECT_FALSE(d->Sensor_IsFieldOfViewChanged(&fov, &other));
    // Checked before the restore, because the restore writes FPGA registers and would fill the
    // journal.
    EXPECT_TRUE(Requests().empty());
    // The restore writes the FPGA registers back whatever the group.
    EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -3);
  }
}

// The table fits effective = mode XOR 1 for flip XOR 3 for mirror, where a set no-change bit drops
// its term. For example, flip and mirror on mode 9 give 9^1^3 = 11, and mirror on mode 22 gives
// 22^3 = 21.
TEST_F(SensorDispatch, BayerModeFollowsFlipMirrorAndTheNoChangeBits) {
  CDevice* d = Build();
  const struct {
    bool flip, mirror, noChangeOnFlip, noChangeOnMirror;
    int mode, effective;
  } cases[] = {
      {false, false, false, false, 0, 0}, {true, false, false, false, 0, 1}, {false, true, false, false, 0, 3},
      {true, true, false, false, 0, 2},   {true, true, true, false, 0, 3},   {true, true, false, true, 0, 1},
      {true, true, true, true, 0, 0},     {true, false, true, false, 0, 0},  {false, true, false, true, 2, 2},
      {true, true, false, false, 9, 11},  {false, true, false, false, 22, 21},
  };
  for (const auto& c : cases) {
    // Every field is set on each pass, so no case inherits state from the one before.
    d->m_Cap.Set(CapField::bmNoNeedChangeBayerWhenFlip, c.noChangeOnFlip);
    d->m_Cap.Set(CapField::bmNoNeedChangeBayerWhenMirror, c.noChangeOnMirror);
    d->m_nBayerMode = c.mode;
    d->m_bFlipSoft = c.flip;
    d->m_bMirrorSoft = c.mirror;
    d->UpdateBayerMode();
    EXPECT_EQ(d->m_nBayerModeEffective, c.effective)
        << c.flip << c.mirror << c.noChangeOnFlip << c.noChangeOnMirror << " mode " << c.mode;
  }
}

TEST_F(SensorDispatch, FlipAndMirrorFallBackToTheHost) {
  // The effective pattern of 2 expected below comes from the pattern this build sets up.
  CDevice* d = BuildWith(92);  // colour IMX174 with sensor flip and mirror
  ZVCSim_JournalClear();
  d->Capture().m_bImageFormatSet = true;  // a colour camera with a chosen format flips on the host
  // Returns 1 on the host path and sends no sensor write, which SensorWrites confirms.
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_TRUE(d->m_bFlipSoft);
  EXPECT_EQ(d->m_nBayerModeEffective, 2);  // a host flip leaves the pattern
  EXPECT_TRUE(SensorWrites().empty());

  d->Capture().m_bImageFormatSet = false;
  // Clearing the host flip lets the mirror's change stand alone, so 2^3 = 1.
  d->m_bFlipSoft = false;
  d->m_Cap.Set(CapField::bmMirror, 0);  // no sensor mirror: host mirror, pattern updated
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_TRUE(d->m_bMirrorSoft);
  EXPECT_EQ(d->m_nBayerModeEffective, 2 ^ 3);
  EXPECT_TRUE(SensorWrites().empty());

  // A refused sensor flip: code returned, flag kept, pattern still derived.
  d->m_nBayerMode = 0;
  // Makes the simulator refuse the next sensor request, so the sensor flip fails with -8.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->FlipSet(true), -8);
  // The flip went to the sensor and not the host, so the soft flag stays clear even though it
  // failed.
  EXPECT_FALSE(d->m_bFlipSoft);
  // The pattern is recomputed from mode 0 with only the soft mirror from above still set, so 0^3 =
  // 3.
  EXPECT_EQ(d->m_nBayerModeEffective, 3);
}

TEST_F(SensorDispatch, ExposureKeepsTheTimeAskedForEvenWhenTheSensorRefuses) {
  CDevice* d = BuildWith(92);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  // The refused write still leaves m_fExposureMs at the requested 20 ms.
  EXPECT_EQ(d->ExposureTimeSet(20.0f), -8);
  EXPECT_EQ(d->m_fExposureMs, 20.0f);
  float ms = 0;
  // A null output pointer is rejected with -1 before anything is read.
  EXPECT_EQ(d->ExposureTimeGet(nullptr), -1);
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  // ExposureTimeGet reports from the registers, not m_fExposureMs, so it gives about 9.998 ms
  // instead of the 20 asked for.
  EXPECT_NEAR(ms, 1960 / 99000.0 * 505, 1e-4);  // still what the registers give
}

}  // namespace
