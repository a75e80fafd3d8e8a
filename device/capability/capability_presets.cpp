// Capability presets as data: one table per word, rows by device type, each
// with the value for every version and the versions that take another one.
//
// Where a row offers several values and the camera generations behind them
// are not pinned down, the first value serves the oldest versions and each
// next value takes over at the next major version (firmware: first value up
// to major 1, then major 2, 3, ...; FPGA: first value for major 0, then
// major 1, 2, ...); the last value holds for every later version. The
// 0x0CCF7-style firmware words of the newer cameras belong to firmware
// major 20, as they do for device type 86.
#include "device/capability/capability_presets.h"

#include <initializer_list>

#include "device/capability/capability_table_syntax.h"
#include "platform/driver/camera_variants.h"

namespace zvc {

using namespace capability_table;

namespace {

// Device types 0..131 have presets except these (their words stay zero).
constexpr int kLastPresetType = 131;
constexpr TypeSet kTypesWithoutPresets =
    Types("2, 6, 12 to 16, 19 to 24, 28 to 31, 38, 43 to 45, 69 to 71, 75, 77, 78, 81 to 85, 110, 124 to 130");

constexpr bool HasPreset(int deviceType) {
  return deviceType >= 0 && deviceType <= kLastPresetType && !kTypesWithoutPresets.Has(deviceType);
}

// ---- sensor word, the same for every version: where the cameras of a
// device type differ in their Bayer phase, the FPGA stage takes the phase of
// their generation from the table the cameras are made by
// (platform/driver/camera_variants.h).
constexpr PresetRow<uint32_t> kSensorWords[] = {
    {Types("0, 33"), 0x000009B4},       {Types("1, 34"), 0x000009B5},      {Types("3, 7, 35"), 0x00000BFA},
    {Types("4"), 0x028009B4},           {Types("5, 76"), 0x028009B5},      {Types("8"), 0x00000BFA},
    {Types("9, 11, 73"), 0x03000BFD},   {Types("10"), 0x03000BFA},         {Types("17, 79"), 0x0330123A},
    {Types("18, 80"), 0x0330123B},      {Types("25"), 0x030012B8},         {Types("26, 27"), 0x030012BA},
    {Types("32, 39, 42"), 0x02B0083B},  {Types("36"), 0x028FEAB8},         {Types("37"), 0x028FEABD},
    {Types("40"), 0x0280083A},          {Types("41"), 0x0300083A},         {Types("46, 48"), 0x03080802},
    {Types("47, 49, 51"), 0x03080805},  {Types("50"), 0x03080804},         {Types("52"), 0x03010AFA},
    {Types("53"), 0x03010AFD},          {Types("54, 55, 74"), 0x030012BA}, {Types("56"), 0x02801222},
    {Types("57"), 0x02801225},          {Types("58"), 0x028029B8},         {Types("59, 65"), 0x028028BD},
    {Types("60"), 0x0338E83E},          {Types("61"), 0x0308E83D},         {Types("62"), 0x0330123A},
    {Types("63"), 0x0330123D},          {Types("64"), 0x028028B8},         {Types("66"), 0x030009B4},
    {Types("67"), 0x030009B5},          {Types("68, 72"), 0x03000BFC},     {Types("86, 92, 106"), 0x0308281C},
    {Types("87, 93, 107"), 0x0308281D}, {Types("88"), 0x0328282C},         {Types("89"), 0x0328282D},
    {Types("90"), 0x03080004},          {Types("91"), 0x03080001},         {Types("94, 104, 119"), 0x030E0804},
    {Types("95, 105"), 0x030E081D},     {Types("96"), 0x03180014},         {Types("97"), 0x03080015},
    {Types("98, 100"), 0x03000002},     {Types("99, 101"), 0x03000005},    {Types("102"), 0x03180034},
    {Types("103, 123"), 0x03080035},    {Types("108"), 0x03002814},        {Types("109"), 0x03002805},
    {Types("111"), 0x03002816},         {Types("112"), 0x03002811},        {Types("113"), 0x033E281C},
    {Types("114"), 0x033E281D},         {Types("115"), 0x0338281C},        {Types("116"), 0x03382819},
    {Types("117"), 0x033E2816},         {Types("118"), 0x033E2811},        {Types("120"), 0x030E0819},
    {Types("121"), 0x033E280D},         {Types("122"), 0x030E0011},        {Types("131"), 0x033E280C},
};

// ---- hardware word, by firmware version.
constexpr PresetRow<uint32_t> kHardwareWords[] = {
    {Types("0, 1, 3"), 0x00000},
    {Types("4, 7"), 0x00211},
    {Types("5"), 0x00000, {{Fw("2.*"), 0x00211}, {Fw("3.*"), 0x00800}, {Fw("4.0 and later"), 0x00811}}},
    {Types("8, 9"), 0x00000, {{Fw("2.0 and later"), 0x10000}}},
    {Types("10"), 0x00000, {{Fw("2.0 and later"), 0x00211}}},
    {Types("11"), 0x00211, {{Fw("2.0 and later"), 0x10021}}},
    {Types("17, 18, 32, 39 to 42, 66, 67, 79, 80"), 0x11000},
    {Types("25"), 0x01021, {{Fw("2.*"), 0x01041}, {Fw("3.0 and later"), 0x11021}}},
    {Types("26, 60"), 0x01000},
    {Types("27, 36, 37, 49, 51"), 0x01000, {{Fw("2.0 and later"), 0x11000}}},
    {Types("33, 34"), 0x00000, {{Fw("2.*"), 0x00008}, {Fw("3.0 and later"), 0x00108}}},
    {Types("35"), 0x00000, {{Fw("2.*"), 0x00002}, {Fw("3.0 and later"), 0x00108}}},
    {Types("46 to 48, 50"), 0x11081, {{Fw("2.3"), 0x01081}}},
    {Types("52 to 59, 62 to 65, 74, 86 to 89, 92 to 104, 106 to 109, 111 to 123, 131"), 0x09000},
    {Types("61"), 0x02000},
    {Types("68"), 0x10000},
    {Types("72, 73"), 0x08000},
    {Types("76"), 0x10105},
    {Types("90, 91"), 0x15000},
    {Types("105"), 0x00000, {{Fw("2.0 and later"), 0x09000}}},
};

// ---- firmware word, by firmware version.
constexpr PresetRow<uint32_t> kFirmwareWords[] = {
    {Types("0, 3, 5, 7, 34, 76"), 0x1C000},
    {Types("1"), 0x10000, {{Fw("2.0 and later"), 0x110000}}},
    {Types("4"), 0x1C000, {{Fw("2.0 and later"), 0x1C001}}},
    {Types("8"), 0x2C000},
    {Types("9, 10"), 0x00000},
    {Types("11"), 0x0C000, {{Fw("2.0 and later"), 0x0C001}}},
    {Types("17, 40, 41, 79, 117, 119"), 0x0CCF7},
    {Types("18, 39, 42, 80"), 0x0C0F7},
    {Types("25"), 0x0C000, {{Fw("2.0 and later"), 0x0C0B6}}},
    {Types("26"), 0x0C000},
    {Types("27"), 0x0C001, {{Fw("2.*"), 0x0C007}, {Fw("3.0 and later"), 0x0C0B7}}},
    {Types("32"), 0x000F7},
    {Types("33"), 0x12000},
    {Types("35"), 0x02000},
    {Types("36"), 0x0C000, {{Fw("2.*"), 0x0C036}, {Fw("3.0 and later"), 0x0E000}}},
    {Types("37"), 0x0C000, {{Fw("2.*"), 0x0C006}, {Fw("3.*"), 0x0C036}, {Fw("4.0 and later"), 0x0E000}}},
    {Types("46"), 0x0D0B7, {{Fw("2.3"), 0x0D001}, {Fw("3.2"), 0x0D081}, {Fw("3.22"), 0x0D097}}},
    {Types("47"), 0x0D0B7, {{Fw("2.3"), 0x0D001}, {Fw("3.2, 3.22"), 0x0D097}}},
    {Types("48"), 0x0D0B6, {{Fw("2.3"), 0x0D000}, {Fw("3.2, 3.22"), 0x0D080}}},
    {Types("49"), 0x0D0B7, {{Fw("2.3"), 0x0D001}, {Fw("3.2, 3.22"), 0x0D081}}},
    {Types("50, 51"), 0x0D001, {{Fw("2.3"), 0x0C001}}},
    {Types("52"), 0x00FF6, {{Fw("2.*"), 0x0CFF6}, {Fw("3.0 and later"), 0x0CFF7}}},
    {Types("53"), 0x0C001, {{Fw("2.*"), 0x0C0F7}, {Fw("3.0 and later"), 0x0CFF7}}},
    {Types("54"), 0x0C0F6},
    {Types("55, 74, 111, 112"), 0x0C0F6, {{Fw("20.*"), 0x0CCF7}}},
    {Types("56"), 0x000F6, {{Fw("2.0 and later"), 0x0C0F6}}},
    {Types("57"), 0x080F7, {{Fw("2.0 and later"), 0x0C0F7}}},
    {Types("58"), 0x0CFF7, {{Fw("2.*"), 0x1C0F6}, {Fw("3.0 and later"), 0x1CFF6}}},
    {Types("59"), 0x0C0F7, {{Fw("2.0 and later"), 0x0CFF7}}},
    {Types("60, 61"), 0x02001, {{Fw("2.0 and later"), 0x02007}}},
    {Types("62"), 0x0C001, {{Fw("2.0 and later"), 0x0CFF7}}},
    {Types("63"), 0x0C001, {{Fw("2.*"), 0x0C3F7}, {Fw("3.0 and later"), 0x0CFF7}}},
    {Types("64, 65"), 0x0CFF7, {{Fw("2.0 and later"), 0x1C0F7}}},
    {Types("66, 67"), 0x12011},
    {Types("68"), 0x02011},
    {Types("72"), 0x2205F},
    {Types("73"), 0x0205F},
    {Types("86, 88, 92, 94, 96, 102, 106"), 0x0C4F7, {{Fw("20.*"), 0x0CCF7}}},
    {Types("87, 93, 95, 97, 103, 105, 107 to 109, 116, 118, 120, 122, 123"), 0x0C0F7, {{Fw("20.*"), 0x0CCF7}}},
    {Types("89, 114, 121"), 0x0C2F7, {{Fw("20.*"), 0x0CCF7}}},
    {Types("90, 98 to 101"), 0x0C0B7},
    {Types("91"), 0x0C2F7},
    {Types("104"), 0x0C4F6, {{Fw("20.*"), 0x0CCF7}}},
    {Types("113, 115, 131"), 0x0CCF7, {{Fw("20.*"), 0x0CEF7}}},
};

// ---- FPGA word, by FPGA version (and for a few types the firmware).
constexpr PresetRow<uint64_t> kFpgaWords[] = {
    {Types("0, 1, 3 to 5, 7 to 10, 33 to 35, 76"), 0x0},
    {Types("17, 40, 79"), 0x0, {{Fpga("9.*"), 0x49B1FDFFFFFF}}},
    {Types("18, 39, 42, 80"), 0x0, {{Fpga("9.*"), 0x4980000FFFFF}}},
    {Types("32"), 0x67FF},
    {Types("41"), 0x0, {{Fpga("5.*"), 0x49B1FDFFFFFF}, {Fpga("9.*"), 0x49B1FDFFFFFF}}},
    {Types("50, 51"), 0x837F2},
    {Types("56, 57"), 0x8B7F6, {{Fpga("0.*"), 0x27E6}, {Fpga("1.*"), 0x27E6}}},
    {Types("60, 61"), 0x26},
    {Types("66, 67"), 0x22},
    {Types("68, 72, 73"), 0x82},
    {Types("86, 92"), 0x0, {{Fpga("8.*"), 0xBB1FDFFF7FF}, {Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("87, 93, 97"), 0x0, {{Fpga("8.*"), 0xB80000FF7FF}, {Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("88"), 0x0, {{Fpga("8.*"), 0xBBDFDF9F7F7}, {Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("89"), 0x0, {{Fpga("8.*"), 0xB800009F7F7}, {Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("90"), 0x1B80000E7FFF},
    {Types("91"), 0x0, {{Fpga("7.*"), 0x1B80000E7FFF}}},
    {Types("94"),
     0x0,
     {{Fpga("8.*"), 0xBBDFDFFF7FF},
      {Fpga("9.*"), 0xBBDFDFE67F7},
      {Fpga("24.*"), 0x889B1FDFFE7FF},
      {Fpga("26.*"), 0x989B1FDFFE7FF}}},
    {Types("95, 120"),
     0x0,
     {{Fpga("8.*"), 0xB80000FF7FF},
      {Fpga("9.*"), 0xB80000E67F7},
      {Fpga("24.*"), 0x889B1FDFFE7FF},
      {Fpga("26.*"), 0x989B1FDFFE7FF}}},
    {Types("96"), 0x0, {{Fpga("8.*"), 0xBBDFDFFF7FF}, {Fpga("24.*"), 0x899B1FDFFE7FF}}},
    {Types("98 to 101"), 0x0, {{Fpga("8.*"), 0x2380000FF7FF}}},
    {Types("102"),
     0x0,
     {{Fpga("7.*"), 0x200000807F7},
      {Fpga("8.*"), 0xBBDFDFE67F7},
      {Fpga("20.*"), 0x19B1FDFE67FF},
      {Fpga("21.*"), 0x99B1FDFE67FF}}},
    {Types("103"),
     0x0,
     {{Fpga("7.*"), 0x200000807F7},
      {Fpga("8.*"), 0xB80000E67F7},
      {Fpga("20.*"), 0x19B1FDFE67FF},
      {Fpga("21.*"), 0x99B1FDFE67FF}}},
    {Types("104"),
     0x0,
     {{Fpga("8.*"), 0xBBDFDFFF7FF},
      {Fpga("9.*"), 0xBBDFDFE67F7},
      {Fpga("20.*"), 0x19B1FDFE67FF},
      {Fpga("21.*"), 0x99B1FDFE67FF},
      {Fpga("23.*"), 0x199B1FDFE67FF},
      {Fpga("27.*"), 0xB89B1FDFFE7FF}}},
    {Types("105"),
     0x0,
     {{Fpga("8.*"), 0xB80000FF7FF},
      {Fpga("9.*"), 0xB80000E67F7},
      {Fpga("20.*"), 0x19B1FDFE67FF},
      {Fpga("21.*"), 0x99B1FDFE67FF},
      {Fpga("23.*"), 0x199B1FDFE67FF},
      {Fpga("27.*"), 0xB89B1FDFFE7FF}}},
    {Types("106"),
     0x0,
     {{Fpga("8.*"), 0xBA1EDFFF7FF},
      {Fpga("9.*"), 0xBB1FDFE67FF},
      {Fpga("20.*"), 0x19B1FDFE67FF},
      {Fpga("23.*"), 0x199B1FDFE67FF}}},
    {Types("107"),
     0x0,
     {{Fpga("8.*"), 0xB80000FF7FF},
      {Fpga("9.*"), 0xB80000E67FF},
      {Fpga("20.*"), 0x19B1FDFE67FF},
      {Fpga("23.*"), 0x199B1FDFE67FF},
      {Fpga("27.*"), 0xB89B1FDFFE7FF}}},
    {Types("108"), 0x0, {{Fpga("9.*"), 0xB80000FE7FF}, {Fpga("20.*"), 0x19B1FDFE67FF}}},
    {Types("109"), 0xB80000FE7FF, {{Fpga("20.*"), 0x19B1FDFE67FF}}},
    {Types("111"), 0x0, {{Fpga("9.*"), 0xBBDFDFE67FF}, {Fpga("20.*"), 0x19B1FDFE67FF}}},
    {Types("112"), 0x0, {{Fpga("9.*"), 0xB80000E67FF}, {Fpga("20.*"), 0x19B1FDFE67FF}}},
    {Types("113"), 0xBBDFDFFF7FF, {{Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("114"),
     0xB80000FF7FF,
     {{Fpga("24.*"), 0x889B1FDFFE7FF},
      {Fpga("26.*"), 0x989B1FDFFE7FF},
      {Fpga("27.*"), 0xB89B1FDFFE7FF},
      {Fpga("28.*"), 0xF89B1FDFFE7FF}}},
    {Types("115"), 0xBB1FDFFF7FF, {{Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("116"), 0x980000FF7FF, {{Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("117"), 0xBB1FDFFF7FF, {{Fpga("24.*"), 0x889B1FDFFE7FF}, {Fpga("26.*"), 0x989B1FDFFE7FF}}},
    {Types("118"),
     0xB80000FF7FF,
     {{Fpga("15.*"), 0xB800007FFFF}, {Fpga("24.*"), 0x889B1FDFFE7FF}, {Fpga("26.*"), 0x989B1FDFFE7FF}}},
    {Types("119"),
     0x0,
     {{Fpga("8.*"), 0xBB1FDFFF7FF}, {Fpga("24.*"), 0x889B1FDFFE7FF}, {Fpga("26.*"), 0x989B1FDFFE7FF}}},
    {Types("121"), 0x0, {{Fpga("9.*"), 0x1B80000FE7FF}, {Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("122"), 0x100000000000, {{Fpga("24.*"), 0x899B1FDFFE7FF}}},
    {Types("123"), 0x100000000000, {{Fpga("20.*"), 0x19B1FDFE67FF}, {Fpga("21.*"), 0x99B1FDFE67FF}}},
    {Types("131"), 0x0, {{Fpga("9.*"), 0x1BBDFDFFE7FF}, {Fpga("24.*"), 0x889B1FDFFE7FF}}},
    {Types("46"), 0x837F2, {{Fpga("0.*") & Fw("3.2, 3.22"), 0x837F6}, {Fpga("1.0 and later"), 0x83FF6}}},
    // Device types whose FPGA words follow their closest relatives: the other
    // front-end cameras of type 46, the trigger sets of types 60/61 and
    // 68/72/73, and the newer cameras of types 56/57.
    {Types("47 to 49"), 0x837F2, {{Fpga("0.*") & Fw("3.2, 3.22"), 0x837F6}, {Fpga("1.0 and later"), 0x83FF6}}},
    {Types("11"), 0x0, {{Fpga("1.0 and later"), 0x82}}},
    {Types("25 to 27, 36, 37"), 0x0, {{Fpga("1.0 and later"), 0x26}}},
    {Types("52 to 55, 58, 59, 62 to 65, 74"), 0x8B7F6, {{Fpga("0.*, 1.*"), 0x27E6}}},
};

// ---- pixel clock (MHz) of the base stage.
struct ClockRow {
  float mhz;
  TypeSet types;
};

constexpr ClockRow kPixelClocks[] = {
    {15.0f, Types("46, 47, 90, 91")},
    {27.0f, Types("36, 37, 60, 61")},
    {28.0f, Types("50, 51")},
    {36.0f, Types("48, 49")},
    {48.0f, Types("0, 1, 3 to 5, 7 to 11, 32 to 35, 39 to 42, 56, 57, 66 to 68, 76")},
    {50.6f, Types("17, 18, 79, 80")},
    {57.0f, Types("58, 59, 64, 65")},
    {72.0f, Types("102, 103, 123")},
    {74.25f, Types("88, 89")},
    {80.0f, Types("98 to 101")},
    {96.0f, Types("25 to 27, 52, 53, 72, 73, 96, 97, 122")},
    {99.0f, Types("62, 63, 86, 87, 92 to 95, 104 to 107, 113, 114, 119 to 121, 131")},
    {120.0f, Types("55, 74")},
    {148.5f, Types("115, 116")},
    {160.0f, Types("54")},
    {320.0f, Types("108, 109")},
    {400.0f, Types("111, 112")},
    {600.0f, Types("117, 118")},
};

// Pixel clocks of particular versions. A firmware-only condition belongs to
// the base stage; a row with an FPGA condition to the FPGA stage, where it
// replaces even a clock from the settings file.
struct ClockVariant {
  TypeSet types;
  When when;
  float mhz;
};

constexpr ClockVariant kPixelClockVariants[] = {
    {Types("25"), Fw("1.6, 1.8, 2.0, 2.2, 3.2"), 162.0f},
    {Types("26"), Fw("1.5, 1.6, 1.8"), 162.0f},
    {Types("25, 26"), Fpga("5.*"), 96.0f},
    {Types("27"), Fw("1.5"), 162.0f},
    {Types("27"), Fpga("5.*"), 160.0f},
    {Types("46, 47"), Fpga("5.*"), 17.0f},
    {Types("56, 57"), Fpga("6.1"), 66.0f},
    {Types("56, 57"), Fpga("6.2"), 64.0f},
    {Types("111, 112"), Fpga("20.*"), 460.0f},
    {Types("114"), Fpga("24.40 to 24.*, 26.40 to 26.*, 27.40 to 27.*"), 148.5f},
    {Types("114"), Fpga("28.40 to 28.*"), 158.4f},
    {Types("36, 37"), Fw("4.0 and later") & Fpga("2.0 and later"), 48.0f},
};

// FPGA clocks that differ from the pixel clock.
struct FpgaClockRow {
  When when;
  float mhz;
};

constexpr FpgaClockRow kFpgaClocks[] = {
    {Fpga("28.40 to 28.43"), 132.0f},
    {Fpga("28.44 to 28.*"), 118.8f},
};

constexpr uint32_t kBayerBits = 0x6;  // bits 1-2 of the sensor word

template <class Word, size_t N>
constexpr const PresetRow<Word>* RowFor(const PresetRow<Word> (&rows)[N], int deviceType) {
  for (const PresetRow<Word>& row : rows) {
    if (row.types.Has(deviceType)) return &row;
  }
  return nullptr;
}

// The row's value for this firmware, from the variants without an FPGA condition.
template <class Word>
constexpr Word BaseValue(const PresetRow<Word>* row, uint16_t firmwareVersion) {
  if (row == nullptr) return 0;
  for (const Variant<Word>& v : row->variants) {
    if (v.when.fpga.Empty() && v.when.Matches(firmwareVersion, 0)) return v.value;
  }
  return row->value;
}

// The words of the base stage take no FPGA condition, and the sensor word
// none at all: checked here once.
template <size_t N>
constexpr bool FirmwareConditionsOnly(const PresetRow<uint32_t> (&rows)[N]) {
  for (const auto& row : rows) {
    for (const auto& v : row.variants) {
      if (!v.when.fpga.Empty()) return false;
    }
  }
  return true;
}
template <size_t N>
constexpr bool WithoutVariants(const PresetRow<uint32_t> (&rows)[N]) {
  for (const auto& row : rows) {
    for (const auto& v : row.variants) {
      if (!v.when.Unused()) return false;
    }
  }
  return true;
}

// A later generation's Bayer phase is told by the FPGA version, which the
// library reads only from firmware that reports it (bmGetVersionStatus of
// the firmware word). Every firmware version a phase variant names must
// report it, or the library would keep the first phase of a camera that
// sends the later one; and a variant belongs to a colour sensor whose first
// phase it changes.
constexpr bool ReportsFpgaVersion(int type, uint16_t firmware) {
  DeviceCapability cap;
  cap.m_FirmwareCap = BaseValue(RowFor(kFirmwareWords, type), firmware);
  return cap.Has(CapField::bmGetVersionStatus);
}
constexpr bool ReportsFpgaVersionThroughout(int type, camera::VersionRange firmware) {
  if (!ReportsFpgaVersion(type, firmware.first)) return false;
  // The firmware word changes only where a range of its variants starts or ends.
  for (const Variant<uint32_t>& v : RowFor(kFirmwareWords, type)->variants) {
    for (size_t i = 0; i < v.when.firmware.count; ++i) {
      const VersionSet::Range& range = v.when.firmware.ranges[i];
      for (const uint32_t edge : {uint32_t{range.first}, uint32_t{range.last} + 1}) {
        if (edge <= 0xFFFF && firmware.Has(static_cast<uint16_t>(edge)) &&
            !ReportsFpgaVersion(type, static_cast<uint16_t>(edge))) {
          return false;
        }
      }
    }
  }
  return true;
}
constexpr bool LaterBayerPhasesAreReadable() {
  for (const camera::BayerPhaseVariant& v : camera::kBayerPhaseVariants) {
    if (!HasPreset(v.deviceType) || !ReportsFpgaVersionThroughout(v.deviceType, v.firmware)) return false;
    const uint32_t word = RowFor(kSensorWords, v.deviceType)->value;
    if ((word & 1u) != 0 || (word & kBayerBits) >> 1 == v.phase) return false;
  }
  return true;
}

// Every device type with a preset is in exactly one row of each table, and
// no other type is in any.
template <class Row, size_t N>
constexpr bool CoversEachPresetTypeOnce(const Row (&rows)[N]) {
  for (int type = 0; type < 256; ++type) {
    int rowsWithType = 0;
    for (const Row& row : rows) rowsWithType += row.types.Has(type) ? 1 : 0;
    if (rowsWithType != (HasPreset(type) ? 1 : 0)) return false;
  }
  return true;
}
static_assert(CoversEachPresetTypeOnce(kSensorWords) && CoversEachPresetTypeOnce(kHardwareWords) &&
              CoversEachPresetTypeOnce(kFirmwareWords) && CoversEachPresetTypeOnce(kFpgaWords) &&
              CoversEachPresetTypeOnce(kPixelClocks));
static_assert(FirmwareConditionsOnly(kHardwareWords) && FirmwareConditionsOnly(kFirmwareWords));
static_assert(WithoutVariants(kSensorWords) && LaterBayerPhasesAreReadable());

// The EEPROM chip the hardware word names is the one the cameras carry, at
// every firmware version: both change only where a range of a variant or
// of the chip table starts or ends.
constexpr bool EepromChipAgrees(int type, uint32_t firmware) {
  if (firmware > 0xFFFF) return true;
  DeviceCapability cap;
  cap.m_HardwareCap = HasPreset(type) ? BaseValue(RowFor(kHardwareWords, type), static_cast<uint16_t>(firmware)) : 0;
  return static_cast<int>(cap.Get(CapField::bmE2PRomType)) ==
         camera::EepromChipOf(type, static_cast<uint16_t>(firmware));
}
constexpr bool EepromChipsAgree() {
  for (int type = 0; type <= kLastPresetType; ++type) {
    if (!EepromChipAgrees(type, 0)) return false;
    if (HasPreset(type)) {
      for (const Variant<uint32_t>& v : RowFor(kHardwareWords, type)->variants) {
        for (size_t i = 0; i < v.when.firmware.count; ++i) {
          const VersionSet::Range& range = v.when.firmware.ranges[i];
          if (!EepromChipAgrees(type, range.first) || !EepromChipAgrees(type, range.last + 1u)) return false;
        }
      }
    }
    for (const camera::EepromChipRow& row : camera::kEepromChips) {
      if (!EepromChipAgrees(type, row.firmware.first) || !EepromChipAgrees(type, row.firmware.last + 1u)) return false;
    }
  }
  return true;
}
static_assert(EepromChipsAgree());

}  // namespace

bool HasCapabilityPreset(int deviceType, const BuildProfile& profile) {
  // The 32-bit library has no preset for the newest type.
  return HasPreset(deviceType) && (profile.presetForType131 || deviceType != 131);
}

void ApplyBasePreset(DeviceCapability& cap, int deviceType, uint16_t firmwareVersion, const BuildProfile& profile) {
  cap = DeviceCapability{};
  cap.m_fPixClkMHz = kDefaultPixelClockMHz;
  if (!HasCapabilityPreset(deviceType, profile)) return;
  cap.m_SensorCap = BaseValue(RowFor(kSensorWords, deviceType), firmwareVersion);
  cap.m_HardwareCap = BaseValue(RowFor(kHardwareWords, deviceType), firmwareVersion);
  cap.m_FirmwareCap = BaseValue(RowFor(kFirmwareWords, deviceType), firmwareVersion);
  for (const ClockRow& row : kPixelClocks) {
    if (row.types.Has(deviceType)) cap.m_fPixClkMHz = row.mhz;
  }
  for (const ClockVariant& v : kPixelClockVariants) {
    if (v.types.Has(deviceType) && v.when.fpga.Empty() && v.when.Matches(firmwareVersion, 0)) {
      cap.m_fPixClkMHz = v.mhz;
      break;
    }
  }
}

void ApplyFpgaPreset(DeviceCapability& cap, int deviceType, uint16_t firmwareVersion, uint16_t fpgaVersion,
                     const BuildProfile& profile) {
  cap.m_FpgaCap = 0;
  if (!HasCapabilityPreset(deviceType, profile)) return;
  if (const PresetRow<uint64_t>* row = RowFor(kFpgaWords, deviceType)) {
    cap.m_FpgaCap = row->value;
    for (const Variant<uint64_t>& v : row->variants) {
      if (v.when.Matches(firmwareVersion, fpgaVersion)) {
        cap.m_FpgaCap = v.value;
        break;
      }
    }
  }
  if (const int phase = camera::LaterBayerPhase(deviceType, firmwareVersion, fpgaVersion); phase >= 0) {
    cap.m_SensorCap = (cap.m_SensorCap & ~kBayerBits) | static_cast<uint32_t>(phase) << 1;
  }
  for (const ClockVariant& v : kPixelClockVariants) {
    if (v.types.Has(deviceType) && !v.when.fpga.Empty() && v.when.Matches(firmwareVersion, fpgaVersion)) {
      cap.m_fPixClkMHz = v.mhz;
      break;
    }
  }
}

void DeriveClocks(DeviceCapability& cap, uint16_t fpgaVersion) {
  cap.m_fClkPeriodMs = cap.m_fPixClkMHz > 0.0f ? 1.0f / (cap.m_fPixClkMHz * 1000.0f) : 0.0f;
  cap.m_fFpgaClkMHz = cap.m_fPixClkMHz;
  for (const FpgaClockRow& row : kFpgaClocks) {
    if (row.when.Matches(0, fpgaVersion)) {
      cap.m_fFpgaClkMHz = row.mhz;
      break;
    }
  }
}

}  // namespace zvc
