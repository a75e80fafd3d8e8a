// Flat field: gains and averages from their formulas, the conditions of the
// correction step, and the file.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/corrections/flat_field.h"
#include "pipeline/image_file_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A w x h window at (col, row), 8-bit.
zvc::FieldOfView Window(int col, int row, int w, int h) {
  zvc::FieldOfView f;
  f.nColStart = col, f.nRowStart = row, f.nColSize = w, f.nRowSize = h;
  f.nWidth = w, f.nHeight = h;
  f.ulTotalPixels = f.ulTotalBytes = static_cast<uint32_t>(w * h);
  return f;
}

TEST(FlatFieldArithmetic, GainsAndAverages) {
  // Flat minus dark is 100, 50, 0 and -5, with mean 36.25; the expected gains fit mean /
  // difference, so 36.25 / 100 = 0.3625 and 36.25 / 50 = 0.725, with 1.0 where the difference is
  // not positive.
  const std::vector<float> gains = zvc::FlatFieldGains({10, 10, 10, 10}, {110, 60, 10, 5});
  EXPECT_EQ(gains, (std::vector<float>{0.3625f, 0.725f, 1.0f, 1.0f}));

  // Three samples of two bytes: means 1.333 and 254.667 round to 1 and 255;
  // 255 + 0.5 caps at 255.
  const Bytes samples = {1, 254, 1, 255, 2, 255};
  Bytes mean(2);
  zvc::FrameMean frames;
  // Start must succeed before Add, and each Add reads one sample of the two bytes given here.
  ASSERT_TRUE(frames.Start(2));
  for (size_t k = 0; k < 3; ++k) frames.Add(samples.data() + 2 * k);
  frames.Result(mean.data());
  EXPECT_EQ(mean, Bytes({1, 255}));
}

// A correction of a 2 x 2 window at (8, 4) with data: dark 10, flat 110,
// 60, 10 and 5.
void Make(zvc::FlatField& f) {
  f.SetFieldOfView(Window(8, 4, 2, 2));
  f.SetFlatFrame({110, 60, 10, 5});
  f.SetDarkFrame({10, 10, 10, 10});
}

TEST(FlatFieldStep, CorrectsOnlyItsWindowOnTheRoadsSwitchedOn) {
  // The object is built for a 64 x 48 window, and Make then narrows the correction to the 2 x 2
  // window at (8, 4).
  zvc::FlatField f(Window(0, 0, 64, 48));
  Make(f);
  const zvc::FieldOfView window = Window(8, 4, 2, 2);
  Bytes frame = {200, 200, 200, 5};
  // Both roads start switched off, so even a matching window is refused and left as it is.
  EXPECT_EQ(f.RawData8_Do_FlatField(frame.data(), window, zvc::kCaptureFov), RET_NOTSUPPORT);  // switched off
  ASSERT_EQ(f.SetCapture(true), RET_SUCCESS);
  EXPECT_EQ(f.RawData8_Do_FlatField(frame.data(), window, zvc::kPreviewFov), RET_NOTSUPPORT);
  EXPECT_EQ(frame, Bytes({200, 200, 200, 5}));
  EXPECT_EQ(f.RawData8_Do_FlatField(frame.data(), window, zvc::kCaptureFov), RET_SUCCESS);
  // Each byte is dark-subtracted, scaled and rounded: (200 - 10) * 0.3625 = 68.875 gives 69, 190 *
  // 0.725 = 137.75 gives 138, 190 * 1.0 gives 190, and 5 - 10 clamps to 0.
  EXPECT_EQ(frame, Bytes({69, 138, 190, 0}));

  // Another window, or the same one with 16-bit bytes, passes unchanged.
  frame = {200, 200, 200, 5};
  // A window one column off no longer matches the stored one.
  EXPECT_EQ(f.RawData8_Do_FlatField(frame.data(), Window(9, 4, 2, 2), zvc::kCaptureFov), RET_NOTSUPPORT);
  zvc::FieldOfView wide = window;
  // Eight bytes for four pixels mark a 16-bit frame, which this 8-bit step refuses.
  wide.ulTotalBytes = 8;
  EXPECT_EQ(f.RawData8_Do_FlatField(frame.data(), wide, zvc::kCaptureFov), RET_NOTSUPPORT);
  EXPECT_EQ(frame, Bytes({200, 200, 200, 5}));
}

TEST(FlatFieldStep, SwitchesNeedDarkFrameAndGains) {
  zvc::FlatField f(Window(0, 0, 2, 2));
  EXPECT_EQ(f.SetPreview(true), RET_ILLEGALOPERATION);
  f.SetFlatFrame({100, 100, 100, 100});
  EXPECT_EQ(f.SetCapture(true), RET_ILLEGALOPERATION);
  f.SetDarkFrame({0, 0, 0, 0});  // with both frames there, the gains follow
  EXPECT_EQ(f.SetPreview(true), RET_SUCCESS);
  EXPECT_TRUE(f.Preview());
  // A new dark frame drops the gains and, the flat frame being there, makes them again.
  f.SetDarkFrame({1, 1, 1, 1});
  Bytes frame = {51, 51, 51, 51};
  EXPECT_EQ(f.RawData8_Do_FlatField(frame.data(), Window(0, 0, 2, 2), zvc::kPreviewFov), RET_SUCCESS);
  // Dark 1 and flat 100 give a difference of 99 everywhere, so every gain is 1 and 51 - 1 = 50.
  EXPECT_EQ(frame, Bytes(4, 50));
}

TEST(FlatFieldFile, RoundTripKeepsTheFlatFrameAndSwitches) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("flat.ff");
  zvc::FlatField source;
  Make(source);
  ASSERT_EQ(source.SaveFlatFieldCorrection(path.c_str()), RET_SUCCESS);
  const Bytes bytes = zvc_test::ReadBytes(path);
  // The file holds a 42-byte header, then the 4 dark bytes, then 4 float gains of 4 bytes each.
  ASSERT_EQ(bytes.size(), 42u + 4 + 16);
  zvc::FieldOfView head;
  std::memcpy(&head, bytes.data(), 42);
  EXPECT_EQ(head.nColStart, 8);
  EXPECT_EQ(head.ulTotalBytes, 4u);
  EXPECT_EQ(Bytes(bytes.begin() + 42, bytes.begin() + 46), Bytes(4, 10));
  float gain0 = 0;
  std::memcpy(&gain0, bytes.data() + 46, 4);
  // An exact float compare holds because the gain is stored as its own four bytes.
  EXPECT_EQ(gain0, 0.3625f);

  zvc::FlatField target(Window(0, 0, 64, 48));
  ASSERT_EQ(target.LoadFlatFieldCorrection(path.c_str()), RET_SUCCESS);
  EXPECT_EQ(target.GetFieldOfView().nColStart, 8);
  // The file carries no flat frame and leaves the switches off, yet its dark frame and gains are
  // enough to switch capture on.
  EXPECT_FALSE(target.HasFlatFrame());
  EXPECT_FALSE(target.Capture());
  ASSERT_EQ(target.SetCapture(true), RET_SUCCESS);
  Bytes frame = {200, 200, 200, 5};
  target.RawData8_Do_FlatField(frame.data(), Window(8, 4, 2, 2), zvc::kCaptureFov);
  EXPECT_EQ(frame, Bytes({69, 138, 190, 0}));
  const std::string again = folder.File("again");
  ASSERT_EQ(target.SaveFlatFieldCorrection(again.c_str()), RET_SUCCESS);
  EXPECT_EQ(zvc_test::ReadBytes(again), bytes);

  // Nothing to save without data, or with data of another window size.
  EXPECT_EQ(zvc::FlatField(Window(0, 0, 2, 2)).SaveFlatFieldCorrection(folder.File("none").c_str()), RET_FAIL);
  target.SetFieldOfView(Window(0, 0, 4, 4));
  // A 4 x 4 window has 16 pixels but the data covers 4, so the save fails.
  EXPECT_EQ(target.SaveFlatFieldCorrection(folder.File("other").c_str()), RET_FAIL);
  // Only the two successful saves left files; the failed ones created none.
  EXPECT_EQ(folder.Entries().size(), 2u);
}

TEST(FlatFieldFile, MalformedFilesChangeNothing) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("good");
  zvc::FlatField source;
  Make(source);
  ASSERT_EQ(source.SaveFlatFieldCorrection(path.c_str()), RET_SUCCESS);
  const Bytes valid = zvc_test::ReadBytes(path);
  auto patched = [&](size_t offset, uint32_t value) {
    Bytes b = valid;
    std::memcpy(b.data() + offset, &value, 4);
    return b;
  };
  Bytes nanGain = valid;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Offset 42 + 4 + 8 is the third gain.
  std::memcpy(nanGain.data() + 42 + 4 + 8, &nan, 4);
  Bytes longer = valid;
  longer.push_back(0);
  // Going by the case names, offsets 24, 28, 32 and 36 are the width, height, pixel count and byte
  // count; each case breaks one rule the loader checks.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"header only", Bytes(valid.begin(), valid.begin() + 42)},
      {"gains cut short", Bytes(valid.begin(), valid.end() - 1)},
      {"one byte too many", longer},
      {"byte count not the pixels", patched(36, 3)},
      {"pixel count not width x height", patched(32, 5)},
      {"width 0", patched(24, 0)},
      {"negative height", patched(28, 0xFFFFFFFE)},
      {"byte count past any sensor", patched(36, 0x7FFFFFFF)},
      {"a gain that is not a number", nanGain},
  };
  zvc::FlatField target;
  Make(target);
  // The target is switched on with good data first, so the test can show that each failed load
  // keeps it.
  ASSERT_EQ(target.SetPreview(true), RET_SUCCESS);
  for (const auto& [what, content] : cases) {
    const std::string bad = folder.File("bad");
    zvc_test::WriteBytes(bad, content);
    EXPECT_EQ(target.LoadFlatFieldCorrection(bad.c_str()), RET_FAIL) << what;
  }
  EXPECT_EQ(target.LoadFlatFieldCorrection(folder.File("missing").c_str()), RET_FAIL);
  EXPECT_EQ(target.LoadFlatFieldCorrection(nullptr), RET_FAIL);
  // Still the data made before.
  Bytes frame = {200, 200, 200, 5};
  // Preview still corrects with the data from Make, so no failed load touched it.
  EXPECT_EQ(target.RawData8_Do_FlatField(frame.data(), Window(8, 4, 2, 2), zvc::kPreviewFov), RET_SUCCESS);
  EXPECT_EQ(frame, Bytes({69, 138, 190, 0}));
}

}  // namespace
