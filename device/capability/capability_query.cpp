/*
 * Answers the numbered capability queries from a camera's capability record. Each function id
 * indexes one row of a fixed table, and the row's Answer kind picks how Evaluate computes the
 * value: a plain field read, a field that a monochrome sensor hides, a constant zero, a test of
 * the FPGA version, a derived answer about snapshot input or port layout, or one bit of the FPGA
 * word. QueryCapability checks the id and output pointer before it touches the table, so every
 * lookup stays inside it.
 */
#include "device/capability/capability_query.h"

#include <iterator>

namespace zvc {

namespace {

// How a row's value is computed; only Field and ColourOnlyField read the row's field, and only
// FpgaBit reads its bit index.
enum class Answer : uint8_t {
  Field,            // the field's value
  ColourOnlyField,  // the field's value, 0 on a monochrome sensor
  Zero,             // reserved id
  HasFpga,          // FPGA version not zero
  SnapInput,        // a snapshot input exists
  GpioLayout,       // layout code of the input/output port
  FpgaBit,          // a keyless bit of the FPGA word
};

// The field defaults to bmMono and the bit to 0 so that rows of the other kinds stay valid; those
// kinds ignore both members.
struct QueryRow {
  Answer answer;
  CapField field = CapField::bmMono;
  uint8_t fpgaBit = 0;
};

constexpr QueryRow F(CapField field) { return {Answer::Field, field}; }
// Bit index into m_FpgaCap: FpgaBit(48) makes Evaluate answer (m_FpgaCap >> 48) & 1.
constexpr QueryRow FpgaBit(uint8_t bit) {
  QueryRow row{Answer::FpgaBit};
  row.fpgaBit = bit;
  return row;
}

// Indexed by function id.
constexpr QueryRow kQueryRows[] = {
    F(CapField::bmMono),                                        // 0 mono
    F(CapField::bmResolution),                                  // 1 ADC resolution
    F(CapField::bmMirror),                                      // 2
    F(CapField::bmFlip),                                        // 3
    F(CapField::bmSkip2),                                       // 4
    F(CapField::bmSkip3),                                       // 5
    F(CapField::bmSkip4),                                       // 6
    F(CapField::bmSkip8),                                       // 7
    F(CapField::bmBinning),                                     // 8
    F(CapField::bmAGC),                                         // 9
    F(CapField::bmAEC),                                         // 10
    F(CapField::bmTriggerModeExternal),                         // 11
    F(CapField::bmTriggerModeSoftware),                         // 12
    F(CapField::bmTriggerModeFixedFrameRate),                   // 13
    {Answer::Zero},                                             // 14 reserved
    F(CapField::bmSetTriggerFixFrameRate),                      // 15
    F(CapField::bmLutEnable),                                   // 16
    F(CapField::bmTriggerMethodNegedge),                        // 17 falling edge
    F(CapField::bmTriggerMethodPosedge),                        // 18 rising edge
    F(CapField::bmTriggerMethodHig),                            // 19 high level
    F(CapField::bmTriggerMethodLow),                            // 20 low level
    F(CapField::bmEmptyFrameBuffer),                            // 21
    F(CapField::bmSensitivityMode),                             // 22
    F(CapField::bm16BitsTransfer),                              // 23
    F(CapField::bmBadPixelCorrection),                          // 24
    F(CapField::bmLutDownload),                                 // 25
    F(CapField::bmAwbPresettings),                              // 26
    F(CapField::bmAwbPresettingsNum),                           // 27
    F(CapField::bmAwbAutoOnce),                                 // 28
    F(CapField::bmAwbAutoContinuous),                           // 29
    F(CapField::bmCcmPresettings),                              // 30
    F(CapField::bmCcmPresettingsNum),                           // 31
    F(CapField::bmGammaLutEnable),                              // 32
    F(CapField::bmGammaLutDownload),                            // 33
    F(CapField::bmSetTriggerDelay),                             // 34
    F(CapField::bmSetMultiFramesNum),                           // 35
    F(CapField::bmSetAwbMatrix),                                // 36
    F(CapField::bmSetCcmMatrix),                                // 37
    F(CapField::bmGpioNormal),                                  // 38
    F(CapField::bmIoFilter),                                    // 39
    F(CapField::bmWaterMarkMode),                               // 40
    {Answer::HasFpga},                                          // 41
    F(CapField::bmResetDevice),                                 // 42
    F(CapField::bmSendPktEnd),                                  // 43
    F(CapField::bmReconnect),                                   // 44
    F(CapField::bmFastUpdate),                                  // 45
    F(CapField::bmProgramWorkingMode),                          // 46
    F(CapField::bmProgramSerialsDesc),                          // 47
    F(CapField::bmProgramLut),                                  // 48
    F(CapField::bmProgramGammaLut),                             // 49
    F(CapField::bmProgramWorkingModeEx),                        // 50
    {Answer::ColourOnlyField, CapField::bmProgramColorMode},    // 51
    {Answer::ColourOnlyField, CapField::bmProgramColorMatrix},  // 52
    {Answer::SnapInput},                                        // 53
    {Answer::GpioLayout},                                       // 54
    F(CapField::bmTriggerModeHighLowFixFramerate),              // 55
    FpgaBit(48),                                                // 56 stream mode
    FpgaBit(49),                                                // 57 capture control
};
// The table must hold exactly kLastQueryFunction + 1 rows (58), so a new id cannot compile without
// its row, and the range check in QueryCapability keeps every index inside the table.
static_assert(std::size(kQueryRows) == kLastQueryFunction + 1, "one row per function id");

// Answers 1 when any of the three snapshot lines exists. Otherwise a general-purpose I/O camera
// answers 1 only when the low two bits of ioMode equal 1: ioMode 0x0301 gives 1, while 0x0302 or
// 0x0300 gives 0.
int SnapInput(const DeviceCapability& cap, uint16_t ioMode) {
  const bool snapLine = cap.Has(CapField::bmSnapIo0) || cap.Has(CapField::bmSnapPC2) || cap.Has(CapField::bmSnapPA1);
  return snapLine || (cap.Has(CapField::bmGpioNormal) && (ioMode & 0x3) == 1) ? 1 : 0;
}

// The first port the camera has decides; s is 1 without the snapshot line IO0.
int GpioLayout(const DeviceCapability& cap) {
  // A general-purpose I/O port answers 2 before the port list is looked at, whatever other port
  // bits are set.
  if (cap.Has(CapField::bmGpioNormal)) return 2;
  if (!cap.Has(CapField::bmIo)) return 0;
  const int s = cap.Has(CapField::bmSnapIo0) ? 0 : 1;
  struct Port {
    CapField field;
    int code;
  };
  constexpr Port kPorts[] = {
      {CapField::bmPD0_3, 3}, {CapField::bmPD0_7, 7}, {CapField::bmPD2_3, 1}, {CapField::bmPD2_5, 3},
      {CapField::bmPD2_7, 5}, {CapField::bmPD6, 0},   {CapField::bmPE0_3, 3},
  };
  // The ports are tried in table order and the first present one decides, so with both bmPD0_3 and
  // bmPD0_7 set the answer comes from bmPD0_3. Example: bmPD2_7 without bmSnapIo0 gives 5 + 1 = 6.
  // With bmIo set but no listed port, the answer is 0.
  for (const Port& port : kPorts) {
    if (cap.Has(port.field)) return port.code + s;
  }
  return 0;
}

int Evaluate(const QueryRow& row, const DeviceCapability& cap, uint16_t fpgaVersion, uint16_t ioMode) {
  switch (row.answer) {
    // The record's field value is cast to int, so a field value above INT_MAX would not come back
    // as a positive number.
    case Answer::Field: return static_cast<int>(cap.Get(row.field));
    // On a monochrome sensor the colour-mode and colour-matrix rows answer 0, whatever their
    // fields hold.
    case Answer::ColourOnlyField: return cap.Has(CapField::bmMono) ? 0 : static_cast<int>(cap.Get(row.field));
    case Answer::Zero: return 0;
    // This uses the version the caller passes, not anything held in the record.
    case Answer::HasFpga: return fpgaVersion != 0 ? 1 : 0;
    case Answer::SnapInput: return SnapInput(cap, ioMode);
    case Answer::GpioLayout: return GpioLayout(cap);
    case Answer::FpgaBit: return static_cast<int>((cap.m_FpgaCap >> row.fpgaBit) & 1);
  }
  // Reached only for a value outside the enumerators; every listed kind returns inside the switch.
  return 0;
}

}  // namespace

int QueryCapability(const DeviceCapability& cap, uint16_t fpgaVersion, uint16_t ioMode, int function, int* info) {
  // A null pointer answers -1 before anything is written.
  if (info == nullptr) return -1;
  // The id is checked against the table bounds before indexing, so a bad id cannot read outside
  // kQueryRows.
  if (function < 0 || function > kLastQueryFunction) {
    *info = 0;
    return -1;
  }
  *info = Evaluate(kQueryRows[function], cap, fpgaVersion, ioMode);
  return 1;
}

}  // namespace zvc
