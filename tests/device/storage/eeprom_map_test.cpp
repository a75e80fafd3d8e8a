// The EEPROM storage map against the simulated camera: where each item lands
// on each chip type, how it is cut into requests, and what is refused before
// anything is sent.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

// A camera whose EEPROM chip type and programming capabilities the test
// chooses, and the journal of requests written as runs such as
// "D5 3F080 64x3, D5 3F140 10" (request, first address, length x count).
class EepromTest : public DeviceTest {
 protected:
  // Device type 64 on a simulated chip of `chipType`; the device object
  // believes its EEPROM is `eepromType` (the same unless given) and may
  // program every item.
  zvc::CDevice* BuildOn(int eepromType, int chipType = -1) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x0818, 0x1803), 1);
    // The simulated chip is chosen before the manager is built, so construction sees chip type
    // `chipType`, or `eepromType` when `chipType` is left at its default of -1.
    EXPECT_EQ(ZVCSim_SetEepromType(0, chipType >= 0 ? chipType : eepromType), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    zvc::CDevice* d = m_manager->GetDevice(0);
    // A null device fails this expectation and makes BuildOn return null, which callers then stop
    // on with ASSERT_NE.
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    using zvc::CapField;
    // The capability is overwritten after construction. When `chipType` differs from `eepromType`,
    // the device object addresses a map other than the chip's. The test on chip types without a
    // map uses this with type 5 on chip 0.
    zvc::DevicePeer::Cap(*d).Set(CapField::bmE2PRomType, static_cast<uint32_t>(eepromType));
    // Grant every programming capability, so an item is refused only through its chip type or
    // through the one field a test changes afterwards.
    for (CapField f : {CapField::bmProgramWorkingMode, CapField::bmProgramSerialsDesc, CapField::bmProgramLut,
                       CapField::bmProgramGammaLut, CapField::bmProgramWorkingModeEx, CapField::bmProgramColorMode,
                       CapField::bmProgramColorMatrix}) {
      zvc::DevicePeer::Cap(*d).Set(f, 1);
    }
    // A colour camera at 12 bits, which matches the 4096-entry LUT and gamma tables the records
    // use; colour items are therefore allowed.
    zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 0);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmResolution, 12);
    // The construction's requests are dropped here, so Wire() shows only what a test's own calls
    // send.
    ZVCSim_JournalClear();
    return d;
  }

  // Recovers the EEPROM address from a journal entry. Requests C4 and C5 carry it in `value`, and
  // D3 in its first four data bytes, high byte first. Every other request splits it into `value`
  // (high word) and `index` (low word): value 0x0003 with index 0xF080 gives 0x3F080.
  static uint32_t AddressOf(const ZVCSimJournalEntry& e) {
    switch (e.request) {
      case 0xC4:
      case 0xC5: return e.value;
      case 0xD3: return uint32_t{e.data[0]} << 24 | uint32_t{e.data[1]} << 16 | uint32_t{e.data[2]} << 8 | e.data[3];
      default: return uint32_t{e.value} << 16 | e.index;
    }
  }
  // Bytes of the EEPROM one request covers.
  static uint32_t SpanOf(const ZVCSimJournalEntry& e) { return e.request == 0xD4 || e.request == 0xD5 ? e.length : 1; }

  // The requests since the last journal clear; a run continues while the
  // request and length stay and each one starts where the last one ended.
  static std::string Wire() {
    std::string text;
    const auto sent = Requests();
    // Each pass gathers sent[i..j) into one run. j advances while the request and length stay the
    // same and each address follows on from the last by SpanOf. A single-byte request therefore
    // steps one address even when its length is 2, as in "C4 1FF0 2x2".
    for (size_t i = 0; i < sent.size();) {
      size_t j = i + 1;
      // Example: D5 writes of 64 bytes at 3F080, 3F0C0 and 3F100 join. The next one, at 3F140 with
      // length 10, breaks on its length, giving "D5 3F080 64x3, D5 3F140 10".
      while (j < sent.size() && sent[j].request == sent[i].request && sent[j].length == sent[i].length &&
             AddressOf(sent[j]) == AddressOf(sent[j - 1]) + SpanOf(sent[j - 1])) {
        ++j;
      }
      // 48 characters hold the separator, two hex digits of request, an address of up to eight hex
      // digits and a decimal length; any count is appended after.
      char run[48];
      std::snprintf(run, sizeof run, "%s%02X %X %u", text.empty() ? "" : ", ", sent[i].request, AddressOf(sent[i]),
                    static_cast<unsigned>(sent[i].length));
      text += run;
      // A lone request prints with no count; a run of n requests adds "xn".
      if (j - i > 1) text += "x" + std::to_string(j - i);
      i = j;
    }
    return text;
  }

  // Reads `length` bytes of the simulated chip from `address`, for comparison with a record's
  // stored bytes; the read itself must succeed.
  static std::vector<uint8_t> Image(uint32_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_EQ(ZVCSim_EepromRead(0, address, bytes.data(), static_cast<int>(length)), 1);
    return bytes;
  }
};

// Marks a placement whose chip type has no such item: program and readout must answer -3 and the
// wire must stay empty.
constexpr uint32_t kAbsent = 0xFFFFFFFF;

// Bytes i*7+seed cut to 8 bits, so seed 3 gives 3, 10, 17, 24 and so on. Each item uses its own
// seed, so contents differ between items.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

// One stored item: how to program it, how to read it back and check it, and
// the bytes the chip then holds from the item's first address on.
struct Record {
  // Returns the device's answer: 1 when the item was written, -3 where the placement is kAbsent.
  std::function<int(CDevice&)> program;
  std::function<int(CDevice&)> readout;  // compares what it read
  // The on-chip layout from the placement's address onward, which can differ from the caller's
  // input: a float item's stored bytes are not its floats, and calibration adds a header and
  // padding.
  std::vector<uint8_t> stored;
};

// 4096 words of i*13 + 0x8000, cut to 16 bits. The first entry is 0x8000, whose two bytes differ,
// so the little-endian image in `stored` checks the byte order.
std::vector<uint16_t> GammaTable() {
  std::vector<uint16_t> t(4096);
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>(i * 13 + 0x8000);
  return t;
}

// Low byte first, so 0x8000 becomes 00 80; 4096 words make the 8192 bytes expected on the chip.
std::vector<uint8_t> LittleEndianBytes(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

// Builds the record of a 16-bit item from member pointers to its program and readout. Both lambdas
// capture the value by copy, and it is stored low byte first: 0x1234 becomes 34 12.
Record WordRecord(int (zvc::EepromMap::*program)(uint16_t), int (zvc::EepromMap::*readout)(uint16_t*), uint16_t value) {
  return {[=](CDevice& d) { return (d.Eeprom().*program)(value); },
          [=](CDevice& d) {
            uint16_t back = 0;
            const int ret = (d.Eeprom().*readout)(&back);
            // The read-back value is compared only on success, so an absent item passes on its -3
            // answer alone.
            if (ret == 1) {
              EXPECT_EQ(back, value);
            }
            return ret;
          },
          {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)}};
}

// The float counterpart for N values. The caller gives `stored` because the chip holds an encoding
// of the floats, not their IEEE bytes.
template <size_t N>
Record FloatRecord(int (zvc::EepromMap::*program)(const float*), int (zvc::EepromMap::*readout)(float*),
                   std::array<float, N> values, std::vector<uint8_t> stored) {
  return {[=](CDevice& d) { return (d.Eeprom().*program)(values.data()); },
          [=](CDevice& d) {
            std::array<float, N> back{};
            const int ret = (d.Eeprom().*readout)(back.data());
            if (ret == 1) {
              EXPECT_EQ(back, values);
            }
            return ret;
          },
          stored};
}

// Each record, with the bytes it writes; calibration carries the 640 x 480
// capture size in its header.
std::map<std::string, Record> Records() {
  std::map<std::string, Record> r;
  // The serial is one byte, so its image is that single byte.
  r["serial"] = {[](CDevice& d) { return d.Eeprom().SetSerials(0x5A); },
                 [](CDevice& d) {
                   uint8_t back = 0;
                   const int ret = d.Eeprom().GetSerials(&back);
                   if (ret == 1) {
                     EXPECT_EQ(back, 0x5A);
                   }
                   return ret;
                 },
                 {0x5A}};
  r["working mode"] = WordRecord(&zvc::EepromMap::WorkingModeProgram, &zvc::EepromMap::WorkingModeReadout, 0x1234);
  r["colour mode"] = WordRecord(&zvc::EepromMap::ColorModeProgram, &zvc::EepromMap::ColorModeReadout, 0xBEEF);
  r["working mode ex"] =
      WordRecord(&zvc::EepromMap::WorkingModeExProgram, &zvc::EepromMap::WorkingModeExReadout, 0x0A0B);
  r["lut size"] = WordRecord(&zvc::EepromMap::LutInfoProgram, &zvc::EepromMap::LutInfoReadout, 0x1000);
  r["gamma size"] = WordRecord(&zvc::EepromMap::GammaLutInfoProgram, &zvc::EepromMap::GammaLutInfoReadout, 0x1000);
  // Eight two-byte characters, each a digit or zero with a zero high byte. The malformed cases
  // show that a letter or a nonzero high byte is refused.
  const std::vector<uint8_t> desc = {'0', 0, '4', 0, '2', 0, 0, 0, '9', 0, '1', 0, '7', 0, '3', 0};
  r["serial descriptor"] = {[=](CDevice& d) { return d.Eeprom().SerialsDescProgram(desc.data()); },
                            [=](CDevice& d) {
                              std::vector<uint8_t> back(16);
                              const int ret = d.Eeprom().SerialsDescReadout(back.data());
                              if (ret == 1) {
                                EXPECT_EQ(back, desc);
                              }
                              return ret;
                            },
                            desc};
  const std::vector<uint8_t> lut = Pattern(4096, 3);
  // The data, then its entry count.
  r["lut data"] = {[=](CDevice& d) {
                     // The data goes first, then the entry count through LutInfoProgram; the
                     // placement wires show this order, 64-byte writes followed by the size item.
                     const int ret = d.Eeprom().LutDataWrite(lut.data(), 4096);
                     return ret == 1 ? d.Eeprom().LutInfoProgram(4096) : ret;
                   },
                   [=](CDevice& d) {
                     std::vector<uint8_t> back(4096);
                     int entries = 0;
                     // The readout reads the count first, as the readout wires show, then the
                     // data. The check needs both the count of 4096 and every byte to match.
                     const int ret = d.Eeprom().LutDataReadout(back.data(), &entries);
                     if (ret == 1) {
                       EXPECT_TRUE(entries == 4096 && back == lut);
                     }
                     return ret;
                   },
                   lut};
  const std::vector<uint16_t> gamma = GammaTable();
  // 4096 words are 8192 bytes on the chip, hence 64x128 writes in its placement against 64x64 for
  // the byte LUT.
  r["gamma data"] = {[=](CDevice& d) {
                       const int ret = d.Eeprom().GammaLutDataWrite(gamma.data(), 4096);
                       return ret == 1 ? d.Eeprom().GammaLutInfoProgram(4096) : ret;
                     },
                     [=](CDevice& d) {
                       std::vector<uint16_t> back(4096);
                       int entries = 0;
                       const int ret = d.Eeprom().GammaLutDataReadout(back.data(), &entries);
                       if (ret == 1) {
                         EXPECT_TRUE(entries == 4096 && back == gamma);
                       }
                       return ret;
                     },
                     LittleEndianBytes(gamma)};
  // A gain of 8.5 (0x8800) must read back positive.
  r["white balance"] = FloatRecord<3>(&zvc::EepromMap::HWBMatrixProgram, &zvc::EepromMap::HWBMatrixReadout,
                                      {1.5f, 8.5f, 2.25f}, {0x00, 0x18, 0x00, 0x88, 0x00, 0x24});
  // Nine coefficients as 18 bytes. The data includes -8.0, while a coefficient of 8.0 is refused
  // among the malformed cases.
  r["colour matrix"] = FloatRecord<9>(
      &zvc::EepromMap::HCCMMatrixProgram, &zvc::EepromMap::HCCMMatrixReadout,
      {1.0f, -1.0f, 0.5f, 0.0f, 1.25f, 0.0f, -0.25f, 0.0f, -8.0f},
      {0x00, 0x10, 0x00, 0xF0, 0x00, 0x08, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x80});
  // 56 value bytes, which the count of 14 at header offset 12 divides into 14 values of 4 bytes; a
  // head with 15 there is refused with -6.
  const std::vector<uint8_t> values = Pattern(56, 11);
  // A 16-byte header: the bytes the head test treats as magic and version, then 640 (0x0280) and
  // 480 (0x01E0) little-endian, then the count at offset 12.
  std::vector<uint8_t> calibration = {0x43, 0x4D, 0x00, 0x01, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0, 14, 0, 0, 0};
  calibration.resize(32, 0);  // the chip keeps its zeros between header and values
  // The values land at offset 32, so the program wire has two writes: 16 bytes at the item's
  // address and 56 bytes at that address plus 0x20.
  calibration.insert(calibration.end(), values.begin(), values.end());
  r["calibration"] = {[=](CDevice& d) { return d.Eeprom().CalibrationProgram(values.data(), 640, 480); },
                      [=](CDevice& d) {
                        std::vector<uint8_t> header(16), back(56);
                        const int ret = d.Eeprom().CalibrationReadout(header.data(), back.data());
                        if (ret == 1) {
                          // Only the header is compared against the first 16 stored bytes; the 16
                          // zero bytes after it are checked through the chip image.
                          EXPECT_TRUE(back == values && std::equal(header.begin(), header.end(), calibration.begin()));
                        }
                        return ret;
                      },
                      calibration};
  // 202 bytes. On chip 0 they go one byte per request at 0x1D00; on chips 1 and 2 they go as three
  // 64-byte writes and a final 10.
  const std::vector<uint8_t> block = Pattern(202, 5);
  r["parameter block"] = {[=](CDevice& d) { return d.Eeprom().ProgramParam(block.data()); },
                          [=](CDevice& d) {
                            std::vector<uint8_t> back(202);
                            const int ret = d.Eeprom().ReadParam(back.data());
                            if (ret == 1) {
                              EXPECT_EQ(back, block);
                            }
                            return ret;
                          },
                          block};
  const std::vector<uint8_t> user = Pattern(48, 9);
  // The caller names the address. 0x3FBF0 lies inside the user area on chip 1, whose refused cases
  // bound it to 0x3FBE0 through 0x3FFDE. The write splits at 0x3FC00 into 16 and 32 bytes.
  r["user area"] = {[=](CDevice& d) { return d.Eeprom().UserAreaProgram(0x3FBF0, user.data(), 48); },
                    [=](CDevice& d) {
                      std::vector<uint8_t> back(48);
                      const int ret = d.Eeprom().UserAreaReadout(0x3FBF0, 48, back.data());
                      if (ret == 1) {
                        EXPECT_EQ(back, user);
                      }
                      return ret;
                    },
                    user};
  return r;
}

// Large blocks at an unaligned address: 64-byte pieces from the start, each
// split again at a page end.
Record LargeBlockAt(uint32_t address) {
  // Worked through 0x3F0F0: the first 64-byte piece would cross 0x3F100, so it goes as 16 and 48
  // bytes. The rest goes from 0x3F130 as 64, 64 and 10, making 202 bytes, and no later piece
  // crosses a multiple of 0x100.
  const std::vector<uint8_t> block = Pattern(202, 21);
  return {[=](CDevice& d) { return d.Eeprom().ProgramLargeData(address, block.data()); },
          [=](CDevice& d) {
            std::vector<uint8_t> back(202);
            const int ret = d.Eeprom().ReadLargeData(address, 202, back.data());
            if (ret == 1) {
              EXPECT_EQ(back, block);
            }
            return ret;
          },
          block};
}

struct Placement {
  // A key into Records(), or "large block", which is built per placement by LargeBlockAt.
  const char* record;
  // The chip type given to BuildOn, 0, 1 or 2, which the fresh-camera test tells apart as 8 KiB,
  // 256 KiB and 16 KiB.
  int type;
  uint32_t address;  // kAbsent: the chip has no such item (-3, nothing sent)
  // The expected Wire() after the program call, in Wire's run notation; empty for absent items.
  const char* programWire;
  const char* readoutWire;
};

// clang-format off
const Placement kPlacements[] = {
    {"serial",            0, 0x1FFF,  "C5 1FFF 1",                      "C4 1FFF 2"},
    {"serial",            1, 0x3FFFF, "D3 3FFFF 4",                     "D2 3FFFF 2"},
    {"serial",            2, 0x3FFF,  "C5 3FFF 1",                      "C4 3FFF 2"},
    {"working mode",      0, 0x1FF0,  "C5 1FF0 1x2",                    "C4 1FF0 2x2"},
    {"working mode",      1, 0x3FFF0, "D5 3FFF0 2",                     "D4 3FFF0 2"},
    {"working mode",      2, 0x3FF0,  "D5 3FF0 2",                      "D4 3FF0 2"},
    {"colour mode",       0, 0x1FF2,  "C5 1FF2 1x2",                    "C4 1FF2 2x2"},
    {"colour mode",       1, 0x3FFF2, "D5 3FFF2 2",                     "D4 3FFF2 2"},
    {"colour mode",       2, 0x3FF2,  "D5 3FF2 2",                      "D4 3FF2 2"},
    {"working mode ex",   0, kAbsent, "", ""},
    {"working mode ex",   1, 0x3FFF4, "D5 3FFF4 2",                     "D4 3FFF4 2"},
    {"working mode ex",   2, kAbsent, "", ""},
    {"serial descriptor", 0, kAbsent, "", ""},
    {"serial descriptor", 1, 0x3FFE0, "D5 3FFE0 16",                    "D4 3FFE0 16"},
    {"serial descriptor", 2, kAbsent, "", ""},
    {"lut size",          0, kAbsent, "", ""},
    {"lut size",          1, 0x2FFF0, "D3 2FFF0 4x2",                   "D2 2FFF0 2x2"},
    {"lut size",          2, 0x28F0,  "C5 28F0 1x2",                    "C4 28F0 2x2"},
    {"gamma size",        0, kAbsent, "", ""},
    {"gamma size",        1, 0x2FFF2, "D3 2FFF2 4x2",                   "D2 2FFF2 2x2"},
    {"gamma size",        2, kAbsent, "", ""},
    {"lut data",          0, kAbsent, "", ""},
    {"lut data",          1, 0x30000, "D5 30000 64x64, D3 2FFF0 4x2",   "D2 2FFF0 2x2, D4 30000 64x64"},
    {"lut data",          2, 0x2900,  "D5 2900 64x64, C5 28F0 1x2",     "C4 28F0 2x2, D4 2900 64x64"},
    {"gamma data",        0, kAbsent, "", ""},
    {"gamma data",        1, 0x31000, "D5 31000 64x128, D3 2FFF2 4x2",  "D2 2FFF2 2x2, D4 31000 64x128"},
    {"gamma data",        2, kAbsent, "", ""},
    {"white balance",     0, kAbsent, "", ""},
    {"white balance",     1, 0x3F000, "D3 3F000 4x6",                   "D2 3F000 2x6"},
    {"white balance",     2, 0x3A00,  "C5 3A00 1x6",                    "C4 3A00 2x6"},
    {"colour matrix",     0, kAbsent, "", ""},
    {"colour matrix",     1, 0x3F006, "D3 3F006 4x18",                  "D2 3F006 2x18"},
    {"colour matrix",     2, 0x3A06,  "C5 3A06 1x18",                   "C4 3A06 2x18"},
    {"calibration",       0, kAbsent, "", ""},
    {"calibration",       1, 0x3F020, "D5 3F020 16, D5 3F040 56",       "D4 3F020 16, D4 3F040 56"},
    {"calibration",       2, 0x3A20,  "D5 3A20 16, D5 3A40 56",         "D4 3A20 16, D4 3A40 56"},
    {"parameter block",   0, 0x1D00,  "C5 1D00 1x202",                  "C4 1D00 2x202"},
    {"parameter block",   1, 0x3F080, "D5 3F080 64x3, D5 3F140 10",     "D4 3F080 64x3, D4 3F140 10"},
    {"parameter block",   2, 0x3A80,  "D5 3A80 64x3, D5 3B40 10",       "D4 3A80 64x3, D4 3B40 10"},
    {"user area",         0, kAbsent, "", ""},
    {"user area",         1, 0x3FBF0, "D5 3FBF0 16, D5 3FC00 32",       "D4 3FBF0 16, D4 3FC00 32"},
    {"user area",         2, kAbsent, "", ""},
    {"large block",       0, kAbsent, "", ""},
    {"large block",       1, 0x3F0F0, "D5 3F0F0 16, D5 3F100 48, D5 3F130 64x2, D5 3F1B0 10",
                                      "D4 3F0F0 16, D4 3F100 48, D4 3F130 64x2, D4 3F1B0 10"},
    {"large block",       2, 0x30F0,  "D5 30F0 16, D5 3100 48, D5 3130 64x2, D5 31B0 10",
                                      "D4 30F0 16, D4 3100 48, D4 3130 64x2, D4 31B0 10"},
};
// clang-format on

using EepromMap = EepromTest;

TEST_F(EepromMap, EachRecordRoundTripsAtItsAddressOnEachChipType) {
  std::map<std::string, Record> records = Records();
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(std::string(p.record) + " on type " + std::to_string(p.type));
    const std::string name = p.record;
    // kAbsent is no address to pass, so absent placements give LargeBlockAt 0x10F0 instead; the
    // call must still answer -3.
    const Record record =
        name == "large block" ? LargeBlockAt(p.address == kAbsent ? 0x10F0 : p.address) : records.at(name);
    // The fixture restarts for each placement, as BuildWith does for a second camera, so no
    // placement inherits another's writes or capabilities.
    TearDown();
    SetUp();
    CDevice* d = BuildOn(p.type);
    ASSERT_NE(d, nullptr);
    const int expected = p.address == kAbsent ? -3 : 1;
    EXPECT_EQ(record.program(*d), expected);
    EXPECT_EQ(Wire(), p.programWire);
    if (p.address != kAbsent) {
      // The image is compared before the journal clear and covers exactly stored.size() bytes from
      // the item's address.
      EXPECT_EQ(Image(p.address, record.stored.size()), record.stored);
    }
    // Clearing between program and readout keeps the two expected wires separate.
    ZVCSim_JournalClear();
    EXPECT_EQ(record.readout(*d), expected);
    EXPECT_EQ(Wire(), p.readoutWire);
  }
}

// Addresses, lengths and values outside an item, and malformed input, are
// refused with nothing sent.
TEST_F(EepromMap, OutOfBoundsAndMalformedInputIsRefusedBeforeAnyRequest) {
  CDevice* d = BuildOn(1);
  ASSERT_NE(d, nullptr);
  // One buffer of 8192 '0' bytes serves every case; it is as long as the largest length passed.
  std::vector<uint8_t> buffer(8192, 0x30);
  std::vector<uint16_t> words(4096);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"large read past the chip", [&] { return d->Eeprom().ReadLargeData(0x3FFC0, 65, buffer.data()); }},
      {"large read, negative length", [&] { return d->Eeprom().ReadLargeData(0x3F080, -1, buffer.data()); }},
      {"large read, address beyond the chip", [&] { return d->Eeprom().ReadLargeData(0x40000, 1, buffer.data()); }},
      {"large read, null buffer", [&] { return d->Eeprom().ReadLargeData(0x3F080, 16, nullptr); }},
      {"large write running past the chip", [&] { return d->Eeprom().ProgramLargeData(0x3FF37, buffer.data()); }},
      {"large write, address wrapping", [&] { return d->Eeprom().ProgramLargeData(0xFFFFFFF0u, buffer.data()); }},
      {"user area, one byte below", [&] { return d->Eeprom().UserAreaProgram(0x3FBDF, buffer.data(), 1); }},
      {"user area, one byte past", [&] { return d->Eeprom().UserAreaProgram(0x3FFDE, buffer.data(), 2); }},
      {"user area, empty", [&] { return d->Eeprom().UserAreaProgram(0x3FC00, buffer.data(), 0); }},
      {"user area, negative", [&] { return d->Eeprom().UserAreaProgram(0x3FC00, buffer.data(), -4); }},
      {"user area read past", [&] { return d->Eeprom().UserAreaReadout(0x3FFD0, 16, buffer.data()); }},
      {"lut of 4095 entries", [&] { return d->Eeprom().LutDataWrite(buffer.data(), 4095); }},
      {"lut of 8192 entries", [&] { return d->Eeprom().LutDataWrite(buffer.data(), 8192); }},
      {"gamma of 1024 entries", [&] { return d->Eeprom().GammaLutDataWrite(words.data(), 1024); }},
      {"descriptor with a letter",
       [&] {
         // The bytes left out are zero; the letter 'A' in the second character is what makes it
         // malformed.
         const uint8_t desc[16] = {'1', 0, 'A', 0};
         return d->Eeprom().SerialsDescProgram(desc);
       }},
      {"descriptor with a high byte",
       [&] {
         // '2' with a high byte of 1 is no digit character, although its low byte is.
         const uint8_t desc[16] = {'1', 0, '2', 1};
         return d->Eeprom().SerialsDescProgram(desc);
       }},
      {"gain of 16",
       [&] {
         // 16 is refused, while the record's 8.5 is stored and read back.
         const float gains[3] = {1.0f, 16.0f, 1.0f};
         return d->Eeprom().HWBMatrixProgram(gains);
       }},
      {"negative gain",
       [&] {
         // A gain below zero is refused, even though the colour matrix accepts negative
         // coefficients.
         const float gains[3] = {-0.5f, 1.0f, 1.0f};
         return d->Eeprom().HWBMatrixProgram(gains);
       }},
      {"coefficient of 8",
       [&] {
         // 8.0 is refused, while the colour matrix record stores -8.0.
         const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 8.0f};
         return d->Eeprom().HCCMMatrixProgram(matrix);
       }},
      {"coefficient NaN",
       [&] {
         const float matrix[9] = {nan, 0, 0, 0, 1, 0, 0, 0, 1};
         return d->Eeprom().HCCMMatrixProgram(matrix);
       }},
      {"null out-pointers",
       [&] {
         // Each readout given a null out-pointer must answer -1. The lambda returns the first
         // other answer, so a failure message shows the wrong value.
         const int rets[] = {d->Eeprom().GetSerials(nullptr),
                             d->Eeprom().WorkingModeReadout(nullptr),
                             d->Eeprom().ColorModeReadout(nullptr),
                             d->Eeprom().LutInfoReadout(nullptr),
                             d->Eeprom().SerialsDescReadout(nullptr),
                             d->Eeprom().HWBMatrixReadout(nullptr),
                             d->Eeprom().CalibrationReadout(buffer.data(), nullptr),
                             d->Eeprom().ReadParam(nullptr)};
         for (int r : rets) {
           if (r != -1) return r;
         }
         return -1;
       }},
  };
  // All cases share one camera, so the journal is cleared first. It must stay empty: each refusal
  // comes before any request.
  for (const Case& c : cases) {
    ZVCSim_JournalClear();
    EXPECT_EQ(c.call(), -1) << c.what;
    EXPECT_EQ(Wire(), "") << c.what;
  }
  // The last byte of the user area is writable.
  EXPECT_EQ(d->Eeprom().UserAreaProgram(0x3FFDE, buffer.data(), 1), 1);
}

// A stored record that does not fit is refused once its head is read: the
// calibration count, magic and version, and the LUT entry counts.
TEST_F(EepromMap, StoredHeadsAreCheckedBeforeTheirDataIsRead) {
  CDevice* d = BuildOn(1);
  ASSERT_NE(d, nullptr);
  // `head` is written straight into the chip; `expected` is the readout's answer and `wire` the
  // only requests it may send.
  struct Case {
    const char* what;
    uint32_t address;
    std::vector<uint8_t> head;
    int expected;
    const char* wire;
  };
  const Case cases[] = {
      {"15 calibration values",
       0x3F020,
       {0x43, 0x4D, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0},
       -6,
       "D4 3F020 16"},
      {"foreign magic", 0x3F020, {0x43, 0x4E, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0}, -15, "D4 3F020 16"},
      {"other version", 0x3F020, {0x43, 0x4D, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0}, -15, "D4 3F020 16"},
      {"LUT count of a 10-bit sensor", 0x2FFF0, {0x00, 0x04}, -8, "D2 2FFF0 2x2"},
      {"erased LUT count", 0x2FFF0, {0xFF, 0xFF}, -8, "D2 2FFF0 2x2"},
      {"gamma count of 8192", 0x2FFF2, {0x00, 0x20}, -8, "D2 2FFF2 2x2"},
  };
  // The buffers are filled with 0xEE, and `entries` starts at -7 below, so any write by a refused
  // readout shows.
  std::vector<uint8_t> values(56, 0xEE), lut(4096, 0xEE);
  std::vector<uint16_t> gamma(4096, 0xEEEE);
  for (const Case& c : cases) {
    // The head goes in through the simulator, and the journal is cleared after it, so the wire
    // holds only the readout: one 16-byte head read, or the two count bytes.
    ASSERT_EQ(ZVCSim_EepromWrite(0, c.address, c.head.data(), static_cast<int>(c.head.size())), 1);
    ZVCSim_JournalClear();
    int entries = -7;
    // The address chooses the readout. The calibration header pointer is null here, and the
    // answers are -6 or -15 rather than -1, so the refusal comes from the head's contents.
    const int ret = c.address == 0x3F020   ? d->Eeprom().CalibrationReadout(nullptr, values.data())
                    : c.address == 0x2FFF0 ? d->Eeprom().LutDataReadout(lut.data(), &entries)
                                           : d->Eeprom().GammaLutDataReadout(gamma.data(), &entries);
    EXPECT_EQ(ret, c.expected) << c.what;
    EXPECT_EQ(Wire(), c.wire) << c.what;
    EXPECT_EQ(entries, -7) << c.what;
    EXPECT_TRUE(values == std::vector<uint8_t>(56, 0xEE) && lut == std::vector<uint8_t>(4096, 0xEE) &&
                gamma == std::vector<uint16_t>(4096, 0xEEEE))
        << c.what;
  }
  // A sensor set to more than 12 bits never gets a table larger than the kept one.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmResolution, 13);
  // The chip still holds the last case's gamma count of 8192 (0x2000), and even at 13 bits the
  // readout refuses it with -8.
  EXPECT_EQ(d->Eeprom().GammaLutDataReadout(gamma.data(), nullptr), -8);
  std::vector<uint8_t> big(8192);
  // The LUT write of 8192 entries is refused at 13 bits too, before anything is sent.
  EXPECT_EQ(d->Eeprom().LutDataWrite(big.data(), 8192), -1);
}

// Without its capability, on a monochrome camera for the colour items, or
// on a chip type without EEPROM, an item answers -3 and sends nothing.
TEST_F(EepromMap, MissingCapabilityAnswersNotSupportedBeforeAnyRequest) {
  // Buffers shared by every case; the lambdas capture them by reference.
  std::vector<uint8_t> bytes(8192, '0');
  std::vector<uint16_t> words(4096);
  float floats[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint16_t word = 0;
  int entries = 0;
  struct Case {
    const char* what;
    CapField cleared;  // bmMono: set instead (a monochrome camera)
    std::function<int(CDevice&)> call;
  };
  const Case cases[] = {
      {"working mode", CapField::bmProgramWorkingMode, [&](CDevice& d) { return d.Eeprom().WorkingModeProgram(1); }},
      {"working mode readout", CapField::bmProgramWorkingMode,
       [&](CDevice& d) { return d.Eeprom().WorkingModeReadout(&word); }},
      {"working mode ex", CapField::bmProgramWorkingModeEx,
       [&](CDevice& d) { return d.Eeprom().WorkingModeExProgram(1); }},
      {"colour mode", CapField::bmProgramColorMode, [&](CDevice& d) { return d.Eeprom().ColorModeProgram(1); }},
      {"colour mode, mono", CapField::bmMono, [&](CDevice& d) { return d.Eeprom().ColorModeReadout(&word); }},
      {"descriptor", CapField::bmProgramSerialsDesc,
       [&](CDevice& d) { return d.Eeprom().SerialsDescProgram(bytes.data()); }},
      {"descriptor readout", CapField::bmProgramSerialsDesc,
       [&](CDevice& d) { return d.Eeprom().SerialsDescReadout(bytes.data()); }},
      {"lut size", CapField::bmProgramLut, [&](CDevice& d) { return d.Eeprom().LutInfoProgram(4096); }},
      {"lut data", CapField::bmProgramLut, [&](CDevice& d) { return d.Eeprom().LutDataWrite(bytes.data(), 4096); }},
      {"lut readout", CapField::bmProgramLut,
       [&](CDevice& d) { return d.Eeprom().LutDataReadout(bytes.data(), &entries); }},
      {"gamma size", CapField::bmProgramGammaLut, [&](CDevice& d) { return d.Eeprom().GammaLutInfoReadout(&word); }},
      {"gamma data", CapField::bmProgramGammaLut,
       [&](CDevice& d) { return d.Eeprom().GammaLutDataWrite(words.data(), 4096); }},
      {"white balance", CapField::bmProgramColorMatrix,
       [&](CDevice& d) { return d.Eeprom().HWBMatrixProgram(floats); }},
      {"white balance, mono", CapField::bmMono, [&](CDevice& d) { return d.Eeprom().HWBMatrixReadout(floats); }},
      {"colour matrix", CapField::bmProgramColorMatrix,
       [&](CDevice& d) { return d.Eeprom().HCCMMatrixReadout(floats); }},
      {"colour matrix, mono", CapField::bmMono, [&](CDevice& d) { return d.Eeprom().HCCMMatrixProgram(floats); }},
  };
  // Each case starts from BuildOn's full set of capabilities and changes one field: it clears it
  // to 0, or sets bmMono to 1 to make the camera monochrome.
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    CDevice* d = BuildOn(1);
    ASSERT_NE(d, nullptr);
    zvc::DevicePeer::Cap(*d).Set(c.cleared, c.cleared == CapField::bmMono ? 1 : 0);
    EXPECT_EQ(c.call(*d), -3) << c.what;
    EXPECT_EQ(Wire(), "") << c.what;
  }
}

// Chip types 3 to 7 have no map: only the parameter block, byte by byte at
// 0x1D00 with the short requests; a failing byte ends the transfer.
TEST_F(EepromMap, ChipTypesWithoutAMapKeepOnlyTheParameterBlockByByte) {
  // The device object believes chip type 5, while the simulated chip is type 0, the 8 KiB chip
  // whose placement also keeps the parameter block at 0x1D00.
  CDevice* d = BuildOn(5, 0);
  ASSERT_NE(d, nullptr);
  uint8_t byte = 0;
  uint16_t word = 0;
  std::vector<uint8_t> block = Pattern(202, 1), back(202);
  // Every mapped item answers -3 on this type, and the empty wire below shows nothing was sent.
  EXPECT_EQ(d->Eeprom().SetSerials(1), -3);
  EXPECT_EQ(d->Eeprom().GetSerials(&byte), -3);
  EXPECT_EQ(d->Eeprom().WorkingModeReadout(&word), -3);
  EXPECT_EQ(d->Eeprom().ReadLargeData(0x100, 16, back.data()), -3);
  EXPECT_EQ(d->Eeprom().CalibrationProgram(block.data(), 640, 480), -3);
  EXPECT_EQ(Wire(), "");
  EXPECT_EQ(d->Eeprom().ProgramParam(block.data()), 1);
  EXPECT_EQ(d->Eeprom().ReadParam(back.data()), 1);
  EXPECT_EQ(back, block);
  // One byte per request: 202 single-byte C5 writes, then 202 C4 reads of length 2, each stepping
  // one address.
  EXPECT_EQ(Wire(), "C5 1D00 1x202, C4 1D00 2x202");
  // The camera refuses the first byte: nothing more is sent.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC5, 1, 1), 1);
  ZVCSim_JournalClear();
  // ProgramParam answers -8, and the wire shows the single refused attempt with no later bytes.
  EXPECT_EQ(d->Eeprom().ProgramParam(block.data()), -8);
  EXPECT_EQ(Wire(), "C5 1D00 1");
}

// A two-byte item on the 8 KiB chip stops at the first refused byte.
TEST_F(EepromMap, WordItemStopsAtTheFirstRefusedByte) {
  // On chip 0 the working mode goes as two single-byte C5 writes at 0x1FF0 and 0x1FF1, as its
  // placement shows; here the first is refused, which ends the item with -8.
  CDevice* d = BuildOn(0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC5, 1, 1), 1);
  EXPECT_EQ(d->Eeprom().WorkingModeProgram(0x1234), -8);
  EXPECT_EQ(Wire(), "C5 1FF0 1");
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC4, 1, 1), 1);
  // The word starts at 0x5555 to show that a failed readout leaves it unchanged.
  uint16_t word = 0x5555;
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Eeprom().WorkingModeReadout(&word), -8);
  EXPECT_EQ(word, 0x5555);
  EXPECT_EQ(Wire(), "C4 1FF0 2");
}

// A camera plugged as it comes carries the chip its library record names,
// for every device type and the firmware versions at which the presets
// change their hardware word.
TEST_F(EepromMap, FreshCameraCarriesTheChipThePresetsName) {
  constexpr uint16_t kFirmware[] = {0x0100, 0x0200, 0x0203, 0x0300, 0x0302, 0x0400, 0x1400};
  // The chip's size shows which it is: 256 KiB (1), 16 KiB (2) or 8 KiB (0).
  const auto chip = [] {
    uint8_t byte = 0;
    // The chip is probed by reading the last byte each size would have: 0x3FFFF succeeding means
    // 256 KiB, otherwise 0x3FFF means 16 KiB, and failing both means 8 KiB.
    if (ZVCSim_EepromRead(0, 0x3FFFF, &byte, 1) == 1) return 1;
    return ZVCSim_EepromRead(0, 0x3FFF, &byte, 1) == 1 ? 2 : 0;
  };
  // Every device type from 0 to 131 with each of the 7 firmware words, 924 cameras. Each is
  // compared with the type its device object reports.
  for (int type = 0; type <= 131; ++type) {
    for (uint16_t firmware : kFirmware) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", firmware 0x" << std::hex << firmware);
      CDevice* d = Build(0, type, 17, firmware, 0x1803);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->Eeprom().EepromType(), chip());
      // The manager goes first, then the simulator is reset, so each Build starts with no device
      // object and a fresh simulator.
      m_manager.reset();
      ZVCSim_Reset();
    }
  }
}

}  // namespace
