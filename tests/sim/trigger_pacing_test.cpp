// The simulated camera's fixed frame rate: reads complete no faster than
// the programmed period, in the camera's own period clock.
#include "sim/sim_test_support.h"

namespace {

using namespace simtest;

class SimPacing : public SimTest {
 protected:
  // Milliseconds four reads take back to back.
  double FourReads(ZVCDrvHandle h) {
    std::vector<uint8_t> frame(16);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) {
      ReadResult r;
      if (StartRead(h, frame, r) == 997u) {
        EXPECT_TRUE(Eventually([&] { return r.Done(); }));
      }
      EXPECT_EQ(r.error.load(), 0u);
      EXPECT_EQ(r.bytes.load(), 16u);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
};

TEST_F(SimPacing, FixedFrameRateSpacesFramesByThePeriod) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  // 1000 steps of 50 us: 50 ms per frame, so four frames take three periods at least.
  ASSERT_EQ(In(h, 0x2B, 28, 1000, 3).error, 0u);
  ASSERT_EQ(In(h, 0xCE, 0x1001, 0, 1).error, 0u);
  EXPECT_GE(FourReads(h), 140.0);
  // The high-low variant is timed the same way.
  ASSERT_EQ(In(h, 0xCE, 0x1003, 0, 1).error, 0u);
  EXPECT_GE(FourReads(h), 140.0);
}

TEST_F(SimPacing, ExtendedCameraCountsTheHighHalfInItsOwnClock) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_SetFramePeriodClock(0, 1000000, 1), 1);
  ASSERT_EQ(ZVCSim_SetFramePeriodClock(0, 0, 1), -1);
  // 65536 us: register 69 = 1, register 28 = 0.
  ASSERT_EQ(In(h, 0x2B, 69, 1, 3).error, 0u);
  ASSERT_EQ(In(h, 0x2B, 28, 0, 3).error, 0u);
  ASSERT_EQ(In(h, 0xCE, 0x1001, 0, 1).error, 0u);
  EXPECT_GE(FourReads(h), 180.0);
}

}  // namespace
