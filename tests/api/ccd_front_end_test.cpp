// A CCD camera end to end: the front-end parameters its initialisation
// sends, an exposure and the gains through the parameter exports and their
// read-back, the raw front-end write, and the fixed frame.
#include <vector>

#include "api/library_fixture.h"

namespace {

constexpr int kCcd = 46;  // 1360 x 1024, 15 MHz, lines that remain sent in parameter 100
constexpr double kLineMs = 1790.0 / 15000.0;

using Parameters = std::vector<std::pair<int, uint32_t>>;

Parameters FrontEndWrites() {
  Parameters writes;
  for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
    ZVCSimJournalEntry e{};
    ZVCSim_JournalGet(i, &e);
    if (e.call != ZVCSIM_CALL_IOCTL || e.request != 0x27) continue;
    writes.emplace_back(e.data[0] | e.data[1] << 8, uint32_t{e.data[2]} | uint32_t{e.data[3]} << 8 |
                                                        uint32_t{e.data[4]} << 16 | uint32_t{e.data[5]} << 24);
  }
  return writes;
}

uint32_t FrontEnd(int id) {
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ZVCSim_GetFrontEndRegister(0, id, &value), 1);
  return value;
}

class CcdFrontEnd : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kCcd, 3, 0x0818, 0x0100), 1);
    EXPECT_EQ(ZVC_WrAD9923A(0, 5, 1), -5);  // before ZVC_Init
    ZVCSim_JournalClear();
    ASSERT_EQ(ZVC_Init(), 1);
  }
};

TEST_F(CcdFrontEnd, InitialisationAndExposureReachTheFrontEndAndReadBack) {
  EXPECT_EQ(FrontEndWrites(), (Parameters{{5, 180}, {6, 0}, {4, 1}, {99, 4096}, {100, 1067}}));
  int lines = 0;
  EXPECT_EQ(ZVC_GetParam(0, ZVC_EXPOSURE_LINES, &lines), 1);
  EXPECT_EQ(lines, 1067);

  // 2000 lines: one whole frame, and 932 of the second frame's 1068 lines remain.
  EXPECT_EQ(ZVC_SetParam(0, ZVC_EXPOSURE_LINES, 2000), 1);
  EXPECT_EQ(FrontEnd(100), 932u);
  EXPECT_EQ(FrontEnd(99), 1u);
  float ms = 0;
  EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
  EXPECT_NEAR(ms, 2000 * kLineMs, 1e-3);

  EXPECT_EQ(ZVC_ExposureTimeSet(0, 100.0f), 1);  // 837.98 lines
  EXPECT_EQ(FrontEnd(100), 838u);
  EXPECT_EQ(FrontEnd(99), 0u);
  EXPECT_EQ(ZVC_GetParam(0, ZVC_EXPOSURE_LINES, &lines), 1);
  EXPECT_EQ(lines, 838);
  EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
  EXPECT_NEAR(ms, 838 * kLineMs, 1e-3);
}

TEST_F(CcdFrontEnd, GainsReadBackWhatTheCacheHoldsAndTheRawWriteBypassesIt) {
  const struct {
    ZVC_PARAM param;
    int asked, kept, id;
  } cases[] = {{ZVC_VGAGAIN, 5000, 1023, 5}, {ZVC_RED, 300, 300, 5}, {ZVC_CLAMPLEVEL, 64, 64, 6},
               {ZVC_GREEN, -1, 0, 6},        {ZVC_CDSGAIN, 2, 2, 4}, {ZVC_BLUE, 9, 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    EXPECT_EQ(ZVC_SetParam(0, c.param, c.asked), 1);
    int value = -1;
    EXPECT_EQ(ZVC_GetParam(0, c.param, &value), 1);
    EXPECT_EQ(value, c.kept);
    EXPECT_EQ(FrontEnd(c.id), static_cast<uint32_t>(c.kept));
  }
  // The raw write goes out as it stands; the cache still holds 300, so
  // setting 300 again sends nothing and the front end keeps the raw value.
  ZVCSim_JournalClear();
  EXPECT_EQ(ZVC_WrAD9923A(0, 5, 0x12345678), 1);
  EXPECT_EQ(FrontEndWrites(), (Parameters{{5, 0x12345678u}}));
  EXPECT_EQ(ZVC_SetParam(0, ZVC_VGAGAIN, 300), 1);
  EXPECT_EQ(FrontEnd(5), 0x12345678u);
  int value = -1;
  EXPECT_EQ(ZVC_GetParam(0, ZVC_VGAGAIN, &value), 1);
  EXPECT_EQ(value, 300);
  EXPECT_EQ(ZVC_WrAD9923A(1, 5, 1), -5);
}

TEST_F(CcdFrontEnd, FrameIsFixedAndAWindowThatNeedsProgrammingIsRefused) {
  int width = 0, height = 0;
  EXPECT_EQ(ZVC_CaptureGetSize(0, &width, &height), 1);
  EXPECT_EQ(width, 1360);
  EXPECT_EQ(height, 1024);
  std::vector<uint8_t> frame(1360 * 1024);
  EXPECT_EQ(ZVC_CaptureRawData(0, frame.data()), 1);
  EXPECT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), -3);
}

}  // namespace
