// Colour correction: the shift tables, the one-shot measurement by Bayer
// phase, the application to colour frames, and the table file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/corrections/colour_correction.h"
#include "pipeline/image_file_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc::ColourCorrection;

// Gathers every part of a ColourCorrection the tests can read, so two states compare as a whole;
// the arrays compare byte by byte.
struct Snapshot {
  int mode = 0, target[3] = {}, shift[3] = {};
  zvc::ByteTable table[3];
  bool loaded = false;
  bool operator==(const Snapshot& o) const {
    return mode == o.mode && std::memcmp(target, o.target, sizeof target) == 0 &&
           std::memcmp(shift, o.shift, sizeof shift) == 0 && std::memcmp(table, o.table, sizeof table) == 0 &&
           loaded == o.loaded;
  }
};

// Channel index 0 is red, 1 green and 2 blue, as the clamped red shift of 300 landing in shift[0]
// shows in the first test.
Snapshot Take(const ColourCorrection& c) {
  Snapshot s;
  c.ColorCorrectGetEx(&s.mode, &s.target[0], &s.target[1], &s.target[2]);
  for (int ch = 0; ch < 3; ++ch) s.shift[ch] = c.GetShift(ColourCorrection::Channel(ch));
  c.GetTables(s.table[0], s.table[1], s.table[2]);
  s.loaded = c.IsColorCorrectTableLoad();
  return s;
}

// A w x h Bayer frame whose red, green and blue sites take their values in
// turn from the given lists, for a Bayer phase (0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG).
Bytes BayerFrame(int phase, int w, int h, const Bytes& red, const Bytes& green, const Bytes& blue) {
  static const char* const kLayouts[4] = {"BGGR", "GRBG", "RGGB", "GBRG"};
  Bytes frame(size_t(w) * h);
  size_t next[3] = {};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The index 2 * (y & 1) + (x & 1) picks the letter for the site's place in the 2 x 2 tile,
      // so phase 0 puts blue at even rows and even columns.
      const char c = kLayouts[phase][2 * (y & 1) + (x & 1)];
      const Bytes& list = c == 'R' ? red : c == 'G' ? green : blue;
      const int k = c == 'R' ? 0 : c == 'G' ? 1 : 2;
      // Each colour keeps its own counter and cycles through its list, so a 4 x 4 frame's four red
      // sites take the four red values once each.
      frame[size_t(y) * w + x] = list[next[k]++ % list.size()];
    }
  }
  return frame;
}

struct Measured {
  bool called = false, success = false;
  int shift[3] = {};
};

// The measurement callback: records that it ran, whether it succeeded, and the shifts in red,
// green, blue order.
void Record(bool success, int r, int g, int b, void* context) {
  auto* m = static_cast<Measured*>(context);
  *m = {true, success, {r, g, b}};
}

TEST(ColourCorrectShifts, ClampAndRebuildTheirTable) {
  ColourCorrection c;
  // Shifts are clamped to -255..255, and each table entry is the input plus the shift, clamped to
  // 0..255. With blue at 10, entry 0 maps to 10 and entry 250 to 260, which clamps to 255.
  c.SetShift(ColourCorrection::kRed, 300);
  c.SetShift(ColourCorrection::kGreen, -300);
  c.SetShift(ColourCorrection::kBlue, 10);
  const Snapshot s = Take(c);
  EXPECT_EQ(s.shift[0], 255);
  EXPECT_EQ(s.shift[1], -255);
  EXPECT_EQ(s.table[2][0], 10);
  EXPECT_EQ(s.table[2][250], 255);
  EXPECT_EQ(s.table[0][0], 255);
  EXPECT_EQ(s.table[1][255], 0);
}

TEST(ColourCorrectApplication, EveryNonZeroModeMapsBlueGreenRed) {
  ColourCorrection c;
  c.SetShift(ColourCorrection::kRed, 10);
  c.SetShift(ColourCorrection::kBlue, -10);
  Bytes px = {100, 100, 100, 7, 5, 250, 250, 7};
  // Bytes are blue, green, red and a fourth byte; mode 0 applies nothing.
  c.RgbData8_Do_ColorCorrect(px.data(), 2, 1, 32);
  EXPECT_EQ(px, Bytes({100, 100, 100, 7, 5, 250, 250, 7}));  // mode 0: nothing
  c.ColorCorrectSet(9, 180, 180, 180);                       // a mode without a measurement still applies the tables
  // With mode 9 the raw step must leave these bytes alone, since the expected result below is the
  // tables applied to the original bytes. Blue becomes 100 - 10 = 90 and red 100 + 10 = 110, while
  // 5 - 10 and 250 + 10 clamp to 0 and 255.
  c.RawData8_Do_ColorCorrect(px.data(), 8, 1, 0, {});
  c.RgbData8_Do_ColorCorrect(px.data(), 2, 1, 32);
  EXPECT_EQ(px, Bytes({90, 100, 110, 7, 0, 250, 255, 7}));
  Bytes grey8 = {100, 100, 100};
  // 8-bit frames are not colour frames, so they stay as they are.
  c.RgbData8_Do_ColorCorrect(grey8.data(), 3, 1, 8);
  EXPECT_EQ(grey8, Bytes({100, 100, 100}));
}

TEST(ColourCorrectMeasurement, MeanShiftsRoundByBayerPhase) {
  // Red sites average 10.75, green 20, blue 60.25.
  const Bytes red = {10, 11, 11, 11}, green = {20}, blue = {60, 60, 60, 61};
  struct Expected {
    int phase, red, blue;
  };
  // Green's mean of 20 less red's 10.75 is 9.25, and 20 less blue's 60.25 is -40.25. Each phase
  // turns these into the whole shifts listed.
  for (const Expected e : {Expected{0, 10, -40}, Expected{2, 10, -40}, Expected{1, 9, -40}, Expected{3, 9, -39}}) {
    ColourCorrection c;
    Measured m;
    c.ColorCorrectSetCallback(Record, &m);
    c.ColorCorrectSet(ColourCorrection::kMeanShifts, 180, 180, 180);
    Bytes frame = BayerFrame(e.phase, 4, 4, red, green, blue);
    const Bytes before = frame;
    c.RawData8_Do_ColorCorrect(frame.data(), 4, 4, e.phase, {0, 0, 4, 4});
    EXPECT_TRUE(m.called && m.success);
    EXPECT_EQ(m.shift[0], e.red) << "phase " << e.phase;
    EXPECT_EQ(m.shift[1], 0);
    EXPECT_EQ(m.shift[2], e.blue) << "phase " << e.phase;
    const Snapshot s = Take(c);
    EXPECT_EQ(s.table[0][0], e.red);
    // The top of the blue table is 255 plus the blue shift, for example 215 for a shift of -40.
    EXPECT_EQ(s.table[2][255], 255 + e.blue);
    // The measured pixels show darker by 10 in this frame.
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], uint8_t(before[i] - 10));
    // One measurement per request.
    m = {};
    // Without a new ColorCorrectSet, the next frame runs no measurement and no callback.
    c.RawData8_Do_ColorCorrect(frame.data(), 4, 4, e.phase, {0, 0, 4, 4});
    EXPECT_FALSE(m.called);
  }
}

TEST(ColourCorrectMeasurement, RegionIsClampedAndDarkenedModulo256) {
  ColourCorrection c;
  c.ColorCorrectSet(ColourCorrection::kMeanShifts, 180, 180, 180);
  Bytes frame(6 * 4, 5);
  // A region reaching past the frame's bottom right: only rows 2..3,
  // columns 4..5 are measured; 5 - 10 wraps to 251.
  c.RawData8_Do_ColorCorrect(frame.data(), 6, 4, 2, {4, 2, 100, 100});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(frame[y * 6 + x], (x >= 4 && y >= 2) ? 251 : 5) << x << "," << y;
  }
  // A grey region measures no shift.
  EXPECT_EQ(Take(c).shift[0], 0);
  // The whole frame holds 5, so the red, green and blue means agree and no shift is measured.
  EXPECT_EQ(Take(c).shift[2], 0);
}

TEST(ColourCorrectMeasurement, HistogramEqualisation) {
  // Grey equalisation of one value v: 0 below v, 255 from v on, every channel.
  ColourCorrection grey;
  grey.ColorCorrectSet(ColourCorrection::kEqualiseGrey, 180, 180, 180);
  Bytes frame(16, 77);
  grey.RawData8_Do_ColorCorrect(frame.data(), 4, 4, 0, {});
  Snapshot s = Take(grey);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(s.table[ch][76], 0);
    EXPECT_EQ(s.table[ch][77], 255);
  }
  // Per channel: half the green sites 0, half 255 give 127.5 at entry 0,
  // truncated, or rounded for the GRBG phase.
  for (int phase : {0, 1}) {
    ColourCorrection c;
    c.ColorCorrectSet(ColourCorrection::kEqualise, 180, 180, 180);
    frame = BayerFrame(phase, 4, 4, {50}, {0, 255}, {200});
    c.RawData8_Do_ColorCorrect(frame.data(), 4, 4, phase, {});
    s = Take(c);
    // No green site lies between 0 and 255, so entries 0 to 254 share one value and only entry 255
    // reaches the top. Red's sites are all 50 and blue's all 200, so those tables step from 0 to
    // 255 at that value.
    EXPECT_EQ(s.table[1][0], phase == 1 ? 128 : 127);
    EXPECT_EQ(s.table[1][254], phase == 1 ? 128 : 127);
    EXPECT_EQ(s.table[1][255], 255);
    EXPECT_EQ(s.table[0][49], 0);
    EXPECT_EQ(s.table[0][50], 255);
    EXPECT_EQ(s.table[2][200], 255);
  }
}

TEST(ColourCorrectMeasurement, WhiteBalanceModeMeasuresInTheColourStep) {
  ColourCorrection c;
  // No white balance measurement is pending before the mode asks for one.
  EXPECT_FALSE(c.TakeWhiteBalanceMeasurement(24));
  c.ColorCorrectSet(ColourCorrection::kWhiteBalance, 180, 180, 180);
  Bytes frame(16, 50);
  c.RawData8_Do_ColorCorrect(frame.data(), 4, 4, 0, {});
  EXPECT_EQ(frame, Bytes(16, 50));  // nothing measured on the raw frame
  // An 8-bit call neither measures nor uses up the request, so the 32-bit call still gets it.
  // After that the request is spent.
  EXPECT_FALSE(c.TakeWhiteBalanceMeasurement(8)) << "no colours to measure";
  EXPECT_TRUE(c.TakeWhiteBalanceMeasurement(32));
  EXPECT_FALSE(c.TakeWhiteBalanceMeasurement(24));
}

TEST(ColourCorrectMonochrome, ModeAndCallbackAreRefused) {
  // Built as monochrome, the correction refuses both calls and keeps mode 0.
  ColourCorrection c(true);
  EXPECT_EQ(c.ColorCorrectSet(1, 1, 2, 3), RET_NOTSUPPORT);
  EXPECT_EQ(c.ColorCorrectSetCallback(Record, nullptr), RET_NOTSUPPORT);
  EXPECT_EQ(Take(c).mode, 0);
}

// A camera's correction with every field away from its default.
void Configure(ColourCorrection& c) {
  c.ColorCorrectSet(2, 170, 181, 192);
  c.SetShift(ColourCorrection::kRed, 7);
  c.SetShift(ColourCorrection::kGreen, -3);
  c.SetShift(ColourCorrection::kBlue, 255);
  zvc::ByteTable r, g, b;
  for (int i = 0; i < 256; ++i) r[i] = uint8_t(255 - i), g[i] = uint8_t(i / 2), b[i] = uint8_t(i ^ 0x55);
  // The tables set last replace those built from the shifts, as the loaded red table's 255 at
  // entry 0 shows later; the shifts themselves are kept.
  c.SetTables(r, g, b);
}

TEST(ColourCorrectFile, SavesTheLayoutAndLoadsItBack) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("table.zvcc");
  ColourCorrection source;
  // Mode 0 has nothing to save, and the failed save leaves no file behind.
  EXPECT_EQ(source.ColorCorrectTableSave(path.c_str(), 86), RET_FAIL);  // mode 0: nothing to save
  EXPECT_TRUE(folder.Entries().empty());

  Configure(source);
  ASSERT_EQ(source.ColorCorrectTableSave(path.c_str(), 86), RET_SUCCESS);
  const Bytes bytes = zvc_test::ReadBytes(path);
  // The 44 header bytes plus three 256-byte tables make 812.
  ASSERT_EQ(bytes.size(), 812u);
  const Bytes header(bytes.begin(), bytes.begin() + 44);
  // After the magic come a zero reserved word and version 1. Then follow the size 812 as 0x032C,
  // device type 86, mode 2, and the shifts 7, -3 and 255 as 32-bit values, with the three targets
  // last.
  EXPECT_EQ(header, Bytes({'Z',  'V',  'C',  'C',  0,    0, 1, 0, 0x2C, 3, 0, 0, 86,  0, 0, 0, 2,   0, 0, 0, 7, 0, 0, 0,
                           0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 170,  0, 0, 0, 181, 0, 0, 0, 192, 0, 0, 0}));
  // The red table starts at 44, where entry 0 is 255 - 0. Green starts at 300, where entry 10 is
  // 10 / 2 = 5. Blue starts at 556, where entry 1 is 1 ^ 0x55 = 0x54.
  EXPECT_EQ(bytes[44], 255);        // red table first
  EXPECT_EQ(bytes[300 + 10], 5);    // then green
  EXPECT_EQ(bytes[556 + 1], 0x54);  // then blue

  ColourCorrection loaded;
  ASSERT_EQ(loaded.ColorCorrectTableLoad(path.c_str()), RET_SUCCESS);
  Snapshot expected = Take(source);
  // Loading also sets the loaded flag; everything else must match the source.
  expected.loaded = true;
  EXPECT_TRUE(Take(loaded) == expected);

  // Saved again by another camera: only the device type differs.
  ASSERT_EQ(loaded.ColorCorrectTableSave(path.c_str(), 92), RET_SUCCESS);
  Bytes again = zvc_test::ReadBytes(path);
  // Byte 12 holds the device type.
  EXPECT_EQ(again[12], 92);
  again[12] = 86;
  EXPECT_EQ(again, bytes);

  // A null path resets mode, shifts and tables; the targets stay.
  ASSERT_EQ(loaded.ColorCorrectTableLoad(nullptr), RET_SUCCESS);
  // The expected state is a fresh object's, with the old targets and the loaded flag cleared.
  Snapshot reset = Take(ColourCorrection());
  std::memcpy(reset.target, expected.target, sizeof reset.target);
  EXPECT_TRUE(Take(loaded) == reset);
}

TEST(ColourCorrectFile, LoadingCancelsAPendingMeasurement) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("t");
  ColourCorrection source;
  Configure(source);
  ASSERT_EQ(source.ColorCorrectTableSave(path.c_str(), 1), RET_SUCCESS);
  ColourCorrection c;
  // The equalisation requested here would change the frame if it ran, but the load cancels it.
  c.ColorCorrectSet(ColourCorrection::kEqualiseGrey, 180, 180, 180);
  ASSERT_EQ(c.ColorCorrectTableLoad(path.c_str()), RET_SUCCESS);
  Bytes frame(16, 40);
  c.RawData8_Do_ColorCorrect(frame.data(), 4, 4, 0, {});
  EXPECT_EQ(frame, Bytes(16, 40));
  EXPECT_TRUE(c.IsColorCorrectTableLoad());
  // Red entry 0 is 255 from the loaded reversed table, not from a measurement or a shift.
  EXPECT_TRUE(Take(c).table[0][0] == 255);
}

TEST(ColourCorrectFile, MalformedFilesChangeNothing) {
  zvc_test::TempFolder folder;
  ColourCorrection source;
  Configure(source);
  const std::string good = folder.File("good");
  ASSERT_EQ(source.ColorCorrectTableSave(good.c_str(), 86), RET_SUCCESS);
  const Bytes valid = zvc_test::ReadBytes(good);
  auto with = [&](size_t offset, uint8_t value) {
    Bytes b = valid;
    b[offset] = value;
    return b;
  };
  struct Case {
    const char* what;
    Bytes content;
    int expected;
  };
  Bytes longer = valid;
  longer.push_back(0);
  // Setting byte 8 to 0x2D makes the stored size 813, and setting byte 21 to 1 adds 256 to the
  // stored red shift of 7.
  const std::vector<Case> cases = {
      {"empty", {}, RET_FAIL},
      {"shorter than the header", Bytes(valid.begin(), valid.begin() + 43), RET_FAIL},
      {"tables cut short", Bytes(valid.begin(), valid.end() - 1), RET_FAIL},
      {"one byte too many", longer, RET_VERSIONERROR},
      {"magic", with(0, 'X'), RET_VERSIONERROR},
      {"reserved word", with(4, 1), RET_VERSIONERROR},
      {"version 2", with(6, 2), RET_VERSIONERROR},
      {"size 813", with(8, 0x2D), RET_VERSIONERROR},
      {"red shift 256", with(21, 1), RET_VERSIONERROR},
  };
  ColourCorrection target;
  // A green shift away from the default, so a load that reset the state would show in the
  // snapshot.
  target.SetShift(ColourCorrection::kGreen, 33);
  const Snapshot before = Take(target);
  for (const Case& c : cases) {
    const std::string path = folder.File("bad");
    zvc_test::WriteBytes(path, c.content);
    EXPECT_EQ(target.ColorCorrectTableLoad(path.c_str()), c.expected) << c.what;
    EXPECT_TRUE(Take(target) == before) << c.what;
  }
  EXPECT_EQ(target.ColorCorrectTableLoad(folder.File("missing").c_str()), RET_FAIL);
  // A folder path fails to load in the same way as a missing file.
  EXPECT_EQ(target.ColorCorrectTableLoad(folder.Path().c_str()), RET_FAIL);
  EXPECT_TRUE(Take(target) == before);
}

TEST(ColourCorrectFile, AFailedSaveKeepsTheOlderFile) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("table");
  ColourCorrection c;
  Configure(c);
  ASSERT_EQ(c.ColorCorrectTableSave(path.c_str(), 1), RET_SUCCESS);
  const Bytes older = zvc_test::ReadBytes(path);
  c.SetShift(ColourCorrection::kRed, -7);
  {
    // Under this 100-byte limit the 812-byte save fails. The older file keeps its bytes and no
    // other file is left in the folder.
    zvc_test::FileSizeLimit limit(100);
    EXPECT_EQ(c.ColorCorrectTableSave(path.c_str(), 2), RET_FAIL);
  }
  EXPECT_EQ(zvc_test::ReadBytes(path), older);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"table"});
  // A path in a folder that does not exist also fails to save.
  EXPECT_EQ(c.ColorCorrectTableSave(folder.File("no/such/folder").c_str(), 2), RET_FAIL);
}

}  // namespace
