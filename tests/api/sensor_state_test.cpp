// What the sensor keeps by itself (its readout mode, flip and mirror) and
// what the library's record says of it: the same after the library takes
// the camera over again and after it changes which side applies a setting.
#include <vector>

#include "api/library_fixture.h"

namespace {

class SensorState : public LibraryTest {
 protected:
  // A raw capture into a buffer of exactly the size the library reports.
  static int CaptureAtReportedSize(int* width, int* height) {
    if (ZVC_CaptureGetSize(0, width, height) != 1) return 0;
    std::vector<uint8_t> frame(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    return ZVC_CaptureRawData(0, frame.data());
  }
};

// The camera is not power-cycled between two sessions: a CMOS3096 left
// reading 2 x 2 keeps sending the halved frame, and the next session's
// window says so.
TEST_F(SensorState, Cmos3096ReadoutModeSurvivesAReopen) {
  constexpr int kWidth = 1000, kHeight = 800;
  // Types 88 and 89 read full or 2 x 2 (the others of the group read full only).
  for (int type : {88, 89}) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " mode " << mode);
      ZVC_UnInit();
      ZVCSim_Reset();
      ASSERT_EQ(ZVCSim_PlugCamera(0, type, 5, 0x0818, 0x1803), 1);
      ASSERT_EQ(ZVC_Init(), 1);
      ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kWidth, kHeight, mode, mode), 1);
      int width = 0, height = 0;
      ASSERT_EQ(CaptureAtReportedSize(&width, &height), 1);
      ASSERT_EQ(width, kWidth / (mode + 1));

      ASSERT_EQ(ZVC_UnInit(), 1);
      uint16_t pattern = 0;
      ASSERT_EQ(ZVCSim_GetSensorRegister(0, 0x20E, &pattern), 1);
      EXPECT_EQ(pattern & 0x3F, mode == 1 ? 0x23 : 0);  // the camera kept its registers
      ASSERT_EQ(ZVC_Init(), 1);
      int window[6] = {};
      ASSERT_EQ(ZVC_CaptureGetFieldOfView(0, &window[0], &window[1], &window[2], &window[3], &window[4], &window[5]),
                1);
      EXPECT_EQ(window[2], kWidth);
      EXPECT_EQ(window[3], kHeight);
      EXPECT_EQ(window[4], mode);
      EXPECT_EQ(window[5], mode);
      EXPECT_EQ(CaptureAtReportedSize(&width, &height), 1);
      EXPECT_EQ(width, kWidth / (mode + 1));
      EXPECT_EQ(height, kHeight / (mode + 1));
    }
  }
}

}  // namespace
