// Which sensor group each device type belongs to, and the driver of each
// group that is built.
#include <array>
#include <cstddef>

#include "sensors/groups/line_scan.h"
#include "sensors/sensor_group.h"

namespace zvc {

// Maps a device type number to its sensor group, and the group to the driver object that
// implements it. A table of 256 group ids is built once, on the first call of SensorGroupIdOf,
// from a list of inclusive type ranges; a type in no range keeps the zero value, kNone.
// SensorGroupOf looks the id up and switches to the accessor of that group's driver. Three ids
// share one driver, and the two line-scan ids are resolved further by device type through
// LineScanGroupOf. Only kNone reaches the default and answers null.
const SensorGroup& Imx174Group();
const SensorGroup& Mt9m001Group();
const SensorGroup& Cmos2048Group();
const SensorGroup& Cmos2592Group();
const SensorGroup& Mt9v034Group();
const SensorGroup& Cmos1280Group();
const SensorGroup& TestCamGroup();
const SensorGroup& Ar0130Group();
const SensorGroup& Mt9m031Group();
const SensorGroup& Ev76c560Group();
const SensorGroup& Isg1307Group();
const SensorGroup& Isg4006aGroup();
const SensorGroup& Isg4006Group();
const SensorGroup& Cmos4608Group();
const SensorGroup& Imx250FamilyGroup();
const SensorGroup& Imx290Group();
const SensorGroup& Imx183Group();
const SensorGroup& Imx226Group();
const SensorGroup& Cmos3096Group();
const SensorGroup& Ccd1628Group();

namespace {

// Table size: valid device types run from 0 to 255, and any type outside that range is of no
// group.
constexpr int kTypeCount = 256;

struct TypeRange {
  SensorGroupId group;
  int first, last;  // inclusive
};

std::array<SensorGroupId, kTypeCount> BuildTypeTable() {
  using G = SensorGroupId;
  // Each entry fills every type from first to last inclusive; for example, {kCMOS2592, 8, 11} sets
  // types 8, 9, 10 and 11. Ranges are applied in list order, so a type listed twice would take the
  // later group.
  constexpr TypeRange kRanges[] = {
      {G::kMT9M001, 0, 1},    {G::kMT9M001, 4, 5},     {G::kMT9M001, 33, 34},    {G::kMT9M001, 38, 39},
      {G::kMT9M001, 66, 67},  {G::kMT9M001, 76, 76},   {G::kCMOS2048, 3, 3},     {G::kCMOS2048, 7, 7},
      {G::kCMOS2048, 30, 30}, {G::kCMOS2048, 35, 35},  {G::kCMOS2048, 40, 40},   {G::kCMOS2048, 68, 68},
      {G::kCMOS2592, 8, 11},  {G::kCMOS2592, 31, 32},  {G::kCMOS2592, 41, 42},   {G::kCMOS2592, 52, 53},
      {G::kCMOS2592, 72, 73}, {G::kCMOS2592, 77, 78},  {G::kMT9V034, 28, 29},    {G::kMT9V034, 36, 37},
      {G::kMT9V034, 60, 61},  {G::kCMOS4608, 13, 16},  {G::kCMOS4608, 25, 27},   {G::kCMOS4608, 43, 45},
      {G::kCMOS4608, 54, 55}, {G::kCMOS4608, 74, 75},  {G::kCCD1628, 46, 51},    {G::kCCD1628, 90, 91},
      {G::kCMOS1280, 56, 57}, {G::kEV76C560, 58, 59},  {G::kEV76C560, 64, 65},   {G::kEV76C560, 81, 84},
      {G::kMT9M031, 62, 63},  {G::kMT9M031, 79, 80},   {G::kIMX174, 86, 87},     {G::kIMX174, 92, 93},
      {G::kIMX174, 106, 107}, {G::kCMOS3096, 88, 89},  {G::kCMOS3096, 121, 121}, {G::kCMOS3096, 131, 131},
      {G::kAR0130, 17, 18},   {G::kIMX250, 94, 95},    {G::kIMX250, 104, 105},   {G::kIMX226, 96, 97},
      {G::kIMX226, 122, 122}, {G::kDR2K, 98, 99},      {G::kDR4K, 100, 101},     {G::kIMX183, 102, 103},
      {G::kIMX183, 123, 123}, {G::kISG4006, 108, 109}, {G::kTestCam, 110, 110},  {G::kISG4006A, 111, 112},
      {G::kIMX287, 113, 114}, {G::kIMX290, 115, 116},  {G::kISG1307, 117, 118},  {G::kIMX265, 119, 120},
  };
  // Value-initialisation sets every entry to 0, which is kNone as the enum's first enumerator.
  // Unlisted types such as 2 therefore answer kNone.
  std::array<SensorGroupId, kTypeCount> table{};
  for (const TypeRange& r : kRanges) {
    for (int type = r.first; type <= r.last; ++type) table[static_cast<size_t>(type)] = r.group;
  }
  return table;
}

}  // namespace

SensorGroupId SensorGroupIdOf(int deviceType) {
  // A function-local static is built on the first call only, and C++ runs that initialisation once
  // even when first calls are concurrent.
  static const std::array<SensorGroupId, kTypeCount> table = BuildTypeTable();
  // Checked before indexing, so -1 or 256 answers kNone instead of reading outside the table.
  if (deviceType < 0 || deviceType >= kTypeCount) return SensorGroupId::kNone;
  return table[static_cast<size_t>(deviceType)];
}

const SensorGroup* SensorGroupOf(int deviceType) {
  switch (SensorGroupIdOf(deviceType)) {
    case SensorGroupId::kIMX174: return &Imx174Group();
    case SensorGroupId::kMT9M001: return &Mt9m001Group();
    case SensorGroupId::kCMOS2048: return &Cmos2048Group();
    case SensorGroupId::kCMOS2592: return &Cmos2592Group();
    case SensorGroupId::kMT9V034: return &Mt9v034Group();
    case SensorGroupId::kCMOS1280: return &Cmos1280Group();
    case SensorGroupId::kTestCam: return &TestCamGroup();
    case SensorGroupId::kAR0130: return &Ar0130Group();
    case SensorGroupId::kMT9M031: return &Mt9m031Group();
    case SensorGroupId::kEV76C560: return &Ev76c560Group();
    case SensorGroupId::kISG1307: return &Isg1307Group();
    case SensorGroupId::kISG4006A: return &Isg4006aGroup();
    case SensorGroupId::kISG4006: return &Isg4006Group();
    case SensorGroupId::kCMOS4608: return &Cmos4608Group();
    // IMX250, IMX265 and IMX287 types all share the one family driver.
    case SensorGroupId::kIMX250:
    case SensorGroupId::kIMX265:
    case SensorGroupId::kIMX287: return &Imx250FamilyGroup();
    case SensorGroupId::kIMX290: return &Imx290Group();
    case SensorGroupId::kIMX183: return &Imx183Group();
    case SensorGroupId::kIMX226: return &Imx226Group();
    case SensorGroupId::kCMOS3096: return &Cmos3096Group();
    case SensorGroupId::kCCD1628: return &Ccd1628Group();
    case SensorGroupId::kDR2K:
    // The line-scan driver is chosen by the device type itself, not only by its group id, and its
    // answer is returned unchanged.
    case SensorGroupId::kDR4K: return LineScanGroupOf(deviceType);
    default: return nullptr;  // a type of no group
  }
}

}  // namespace zvc
