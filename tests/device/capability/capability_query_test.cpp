// The capability query: which field each function id answers, and the ids
// that are computed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "device/capability/capability.h"
#include "device/capability/capability_query.h"

namespace {

using zvc::CapField;
using zvc::DeviceCapability;

// Looks the key up in the field table and uses its index as the CapField, so the enum's order must
// match the table's. An unknown key records a non-fatal failure and falls back to bmMono, so the
// test goes on and reports every bad name.
CapField FieldNamed(const char* key) {
  for (size_t i = 0; i < zvc::kCapabilityFieldCount; ++i) {
    if (std::strcmp(zvc::kCapabilityFields[i].key, key) == 0) return static_cast<CapField>(i);
  }
  ADD_FAILURE() << "no field " << key;
  return CapField::bmMono;
}

int Ask(const DeviceCapability& cap, int id, uint16_t fpgaVersion = 0, uint16_t ioMode = 0) {
  // The query is expected to overwrite this; a query that returns 1 without writing its answer
  // shows up as -7 in the caller's comparison.
  int info = -7;
  EXPECT_EQ(zvc::QueryCapability(cap, fpgaVersion, ioMode, id, &info), 1) << id;
  return info;
}

// Ids that answer one field as it is.
const struct {
  // Each id is a ZVC_FN_ constant whose answer is the named field's value, passed through with no
  // computation.
  int id;
  const char* key;
} kFieldIds[] = {
    {ZVC_FN_MONO, "bmMono"},
    {ZVC_FN_RESOLUTION, "bmResolution"},
    {ZVC_FN_MIRROR, "bmMirror"},
    {ZVC_FN_FLIP, "bmFlip"},
    {ZVC_FN_SKIP2, "bmSkip2"},
    {ZVC_FN_SKIP3, "bmSkip3"},
    {ZVC_FN_SKIP4, "bmSkip4"},
    {ZVC_FN_SKIP8, "bmSkip8"},
    {ZVC_FN_BINNING, "bmBinning"},
    {ZVC_FN_AGC, "bmAGC"},
    {ZVC_FN_AEC, "bmAEC"},
    {ZVC_FN_TRIGGER_EXTERNAL, "bmTriggerModeExternal"},
    {ZVC_FN_TRIGGER_SOFTWARE, "bmTriggerModeSoftware"},
    {ZVC_FN_TRIGGER_FIXFRAMERATE, "bmTriggerModeFixedFrameRate"},
    {ZVC_FN_SET_FIXFRAMERATE, "bmSetTriggerFixFrameRate"},
    {ZVC_FN_LUT, "bmLutEnable"},
    {ZVC_FN_TRIGGER_FALLINGEDGE, "bmTriggerMethodNegedge"},
    {ZVC_FN_TRIGGER_RISINGEDGE, "bmTriggerMethodPosedge"},
    {ZVC_FN_TRIGGER_HIGHLEVEL, "bmTriggerMethodHig"},
    {ZVC_FN_TRIGGER_LOWLEVEL, "bmTriggerMethodLow"},
    {ZVC_FN_EMPTYFRAMEBUFFER, "bmEmptyFrameBuffer"},
    {ZVC_FN_SENSITIVITYMODE, "bmSensitivityMode"},
    {ZVC_FN_16BITS, "bm16BitsTransfer"},
    {ZVC_FN_BADPIXELCORRECTION, "bmBadPixelCorrection"},
    {ZVC_FN_LUTDOWNLOAD, "bmLutDownload"},
    {ZVC_FN_AWB_PRESETTINGS, "bmAwbPresettings"},
    {ZVC_FN_AWB_PRESETTINGS_NUM, "bmAwbPresettingsNum"},
    {ZVC_FN_AWB_AUTOONCE, "bmAwbAutoOnce"},
    {ZVC_FN_AWB_AUTOCONTINUOUS, "bmAwbAutoContinuous"},
    {ZVC_FN_CCM_PRESETTINGS, "bmCcmPresettings"},
    {ZVC_FN_CCM_PRESETTINGS_NUM, "bmCcmPresettingsNum"},
    {ZVC_FN_GAMMALUT, "bmGammaLutEnable"},
    {ZVC_FN_GAMMALUTDOWNLOAD, "bmGammaLutDownload"},
    {ZVC_FN_TRIGGERDELAY, "bmSetTriggerDelay"},
    {ZVC_FN_MULTIFRAMES, "bmSetMultiFramesNum"},
    {ZVC_FN_AWB_MATRIX, "bmSetAwbMatrix"},
    {ZVC_FN_CCM_MATRIX, "bmSetCcmMatrix"},
    {ZVC_FN_GPIO_NORMAL, "bmGpioNormal"},
    {ZVC_FN_IO_FILTER, "bmIoFilter"},
    {ZVC_FN_WATERMARK, "bmWaterMarkMode"},
    {ZVC_FN_RESETDEVICE, "bmResetDevice"},
    {ZVC_FN_SENDPKTEND, "bmSendPktEnd"},
    {ZVC_FN_RECONNECT, "bmReconnect"},
    {ZVC_FN_FASTUPDATE, "bmFastUpdate"},
    {ZVC_FN_PROGRAM_WORKINGMODE, "bmProgramWorkingMode"},
    {ZVC_FN_PROGRAM_SERIALSDESC, "bmProgramSerialsDesc"},
    {ZVC_FN_PROGRAM_LUT, "bmProgramLut"},
    {ZVC_FN_PROGRAM_GAMMALUT, "bmProgramGammaLut"},
    {ZVC_FN_PROGRAM_WORKINGMODEEX, "bmProgramWorkingModeEx"},
    {ZVC_FN_TRIGGER_HIGHLOWFIXFRAMERATE, "bmTriggerModeHighLowFixFramerate"},
};

// Sets one field at a time and asks every id, so an id wired to the wrong field, or a field
// answered by two ids, fails here. On such a record every other id, the computed ones included,
// answers 0: the FPGA version passed is 0, and the colour fields are never set.
TEST(CapabilityQuery, EachFieldIdAnswersItsOwnFieldAndNoOther) {
  for (const auto& row : kFieldIds) {
    DeviceCapability cap;
    cap.Set(FieldNamed(row.key), 3);  // 1 for one-bit fields, 3 for the counts and the resolution
    // Read back through Get so that Set's masking decides the expected value: a one-bit field
    // stores 1 from the 3, and a wider field keeps 3.
    const int expected = static_cast<int>(cap.Get(FieldNamed(row.key)));
    // The bound is inclusive: kLastQueryFunction itself is a valid id.
    for (int id = 0; id <= zvc::kLastQueryFunction; ++id) {
      // Snapshot input and port layout are computed from several fields (below).
      if (id == ZVC_FN_GPIO_LAYOUT || id == ZVC_FN_SNAP_INPUT) continue;
      EXPECT_EQ(Ask(cap, id), id == row.id ? expected : 0) << row.key << " asked with id " << id;
    }
  }
}

TEST(CapabilityQuery, ComputedIds) {
  DeviceCapability all;
  // Every bit of all four capability words is set, yet the reserved id still answers 0.
  all.m_FpgaCap = ~uint64_t{0};
  all.m_FirmwareCap = all.m_HardwareCap = all.m_SensorCap = ~0u;
  EXPECT_EQ(Ask(all, ZVC_FN_RESERVED14), 0);

  DeviceCapability none;
  // The FPGA id reads only the version passed in, not the record. 0 gives 0, and both a low-byte
  // and a high-byte version give 1.
  EXPECT_EQ(Ask(none, ZVC_FN_FPGA, 0x0000), 0);
  EXPECT_EQ(Ask(none, ZVC_FN_FPGA, 0x0001), 1);
  EXPECT_EQ(Ask(none, ZVC_FN_FPGA, 0x0100), 1);

  // Colour mode and colour matrix: 0 on a monochrome sensor whatever the firmware says.
  DeviceCapability colour;
  colour.Set(CapField::bmProgramColorMode, 1);
  colour.Set(CapField::bmProgramColorMatrix, 1);
  EXPECT_EQ(Ask(colour, ZVC_FN_PROGRAM_COLORMODE), 1);
  EXPECT_EQ(Ask(colour, ZVC_FN_PROGRAM_COLORMATRIX), 1);
  // bmMono set over the same firmware bits turns both answers to 0.
  colour.Set(CapField::bmMono, 1);
  EXPECT_EQ(Ask(colour, ZVC_FN_PROGRAM_COLORMODE), 0);
  EXPECT_EQ(Ask(colour, ZVC_FN_PROGRAM_COLORMATRIX), 0);

  // Bits 48 and 49 of the FPGA word.
  DeviceCapability fpga;
  // Each of the two ids reads its own bit: only bit 48 set gives 1 and 0, only bit 49 gives 0 and
  // 1.
  fpga.m_FpgaCap = uint64_t{1} << 48;
  EXPECT_EQ(Ask(fpga, ZVC_FN_FPGA_BIT48), 1);
  EXPECT_EQ(Ask(fpga, ZVC_FN_CAPTURE_CONTROL), 0);
  fpga.m_FpgaCap = uint64_t{1} << 49;
  EXPECT_EQ(Ask(fpga, ZVC_FN_FPGA_BIT48), 0);
  EXPECT_EQ(Ask(fpga, ZVC_FN_CAPTURE_CONTROL), 1);
}

TEST(CapabilityQuery, SnapInput) {
  struct Case {
    const char* field;
    uint16_t ioMode;
    int expected;
  };
  // An empty record answers 0. Each snap field alone answers 1 at ioMode 0. bmGpioNormal answers 1
  // at ioModes 1 and 0x105 and 0 at ioModes 0 and 2.
  const Case cases[] = {
      {nullptr, 1, 0},        {"bmSnapIo0", 0, 1},    {"bmSnapPC2", 0, 1},    {"bmSnapPA1", 0, 1},
      {"bmGpioNormal", 1, 1}, {"bmGpioNormal", 0, 0}, {"bmGpioNormal", 2, 0}, {"bmGpioNormal", 0x105, 1},
  };
  for (const Case& c : cases) {
    DeviceCapability cap;
    // A null field leaves the record empty.
    if (c.field != nullptr) cap.Set(FieldNamed(c.field), 1);
    EXPECT_EQ(Ask(cap, ZVC_FN_SNAP_INPUT, 0, c.ioMode), c.expected) << (c.field ? c.field : "-") << " " << c.ioMode;
  }
}

// Ports are tried in the order PD0_3, PD0_7, PD2_3, PD2_5, PD2_7, PD6, PE0_3, and the first one
// set decides: 4, 8, 2, 4, 6, 1 and 4 respectively. A port counts only with bmIo, and bmSnapIo0
// takes one off (PD0_3 gives 3, PD6 gives 0). bmGpioNormal answers 2 whatever else is set.
TEST(CapabilityQuery, GpioLayoutTakesTheFirstPortInItsOrder) {
  struct Case {
    std::vector<const char*> fields;
    int expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{"bmPD0_3"}, 0},  // no port without bmIo
      {{"bmIo"}, 0},
      {{"bmIo", "bmPD0_3"}, 4},
      {{"bmIo", "bmPD0_3", "bmSnapIo0"}, 3},
      {{"bmIo", "bmPD0_7", "bmPD0_3"}, 4},  // bmPD0_3 is looked at first
      {{"bmIo", "bmPD0_7"}, 8},
      {{"bmIo", "bmPD2_3", "bmPD0_7"}, 8},
      {{"bmIo", "bmPD2_3"}, 2},
      {{"bmIo", "bmPD2_5", "bmPD2_3"}, 2},
      {{"bmIo", "bmPD2_5"}, 4},
      {{"bmIo", "bmPD2_7", "bmPD2_5"}, 4},
      {{"bmIo", "bmPD2_7"}, 6},
      {{"bmIo", "bmPD6", "bmPD2_7"}, 6},
      {{"bmIo", "bmPD6"}, 1},
      {{"bmIo", "bmPD6", "bmSnapIo0"}, 0},
      {{"bmIo", "bmPE0_3", "bmPD6"}, 1},
      {{"bmIo", "bmPE0_3"}, 4},
      {{"bmIo", "bmPD0_3", "bmGpioNormal"}, 2},
      {{"bmGpioNormal"}, 2},
  };
  for (const Case& c : cases) {
    DeviceCapability cap;
    std::string names;
    for (const char* f : c.fields) {
      cap.Set(FieldNamed(f), 1);
      // Collected only so that a failure names the fields that were set.
      names += std::string(f) + " ";
    }
    EXPECT_EQ(Ask(cap, ZVC_FN_GPIO_LAYOUT), c.expected) << names;
  }
}

// A null answer pointer and ids out of range, including negatives and INT32_MIN, give -1. For an
// id out of range, the answer is also written as 0.
TEST(CapabilityQuery, NullAndUnknownIdsAnswerParameterError) {
  DeviceCapability all;
  all.m_SensorCap = ~0u;
  EXPECT_EQ(zvc::QueryCapability(all, 0, 0, 0, nullptr), -1);
  for (int id : {58, 1000, -1, INT32_MIN}) {
    // Pre-set to non-zero so that the zeroing can be seen.
    int info = 5;
    EXPECT_EQ(zvc::QueryCapability(all, 0, 0, id, &info), -1) << id;
    EXPECT_EQ(info, 0) << id;
  }
}

}  // namespace
