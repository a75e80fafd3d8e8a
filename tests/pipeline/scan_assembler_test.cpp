// What a 3D acquisition makes of its frames, fed frame by frame: profiles
// and point clouds with the watermark logic, the images and the rates.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <vector>

#include "ZVC3DApi.h"
#include "pipeline/scan3d/profile_images.h"
#include "pipeline/scan3d/scan_assembler.h"

namespace zvc {
namespace {

constexpr int kColumns = 16, kRows = 8;

const Lib3DEntryPoints kLinked{ZVC_3DGetVersion, ZVC_Get3DParamLength,  ZVC_Init3DRunParam,     ZVC_Uninit3DRunParam,
                               ZVC_Set3DROI,     ZVC_ImageToPointCloud, ZVC_GetMeasurementRange};

// What the callbacks saw.
struct Seen {
  struct ProfileCall {
    int points;
    float y;
    int index;
    std::vector<float> x, z;
    int lost;
  };
  struct CloudCall {
    int points, profiles;
    std::vector<float> x, y, z;
    int lost;
  };
  int live = 0;
  std::vector<ProfileCall> profiles;
  std::vector<CloudCall> clouds;
  std::vector<int> cloudImageProfiles;
  std::vector<std::vector<uint8_t>> profileImages;
};

void OnLive(int index, unsigned char*, int width, int height, int bits, void* c) {
  EXPECT_EQ(index, 3);
  EXPECT_EQ(width, kColumns);
  EXPECT_EQ(height, kRows);
  EXPECT_EQ(bits, 8);
  ++static_cast<Seen*>(c)->live;
}
void OnProfile(int, int points, float y, int index, float* x, float* z, int lost, void* c) {
  static_cast<Seen*>(c)->profiles.push_back({points, y, index, {x, x + points}, {z, z + points}, lost});
}
void OnProfileImage(int, unsigned char* image, int width, int height, int, void* c) {
  static_cast<Seen*>(c)->profileImages.emplace_back(image, image + width * height);
}
void OnCloud(int, int points, int profiles, float* x, float* y, float* z, int lost, void* c) {
  static_cast<Seen*>(c)->clouds.push_back({points, profiles, {x, x + points}, {y, y + points}, {z, z + points}, lost});
}
void OnCloudImage(int, unsigned char*, int width, int profiles, int, void* c) {
  EXPECT_EQ(width, kColumns);
  static_cast<Seen*>(c)->cloudImageProfiles.push_back(profiles);
}

class ScanAssemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVC3DParamBlock block{};
    block.magic = 'Z';
    block.width = kColumns;
    block.height = kRows;  // unit scales: Z = 7 - row, X = column
    ASSERT_EQ(ZVC_Init3DRunParam(reinterpret_cast<unsigned char*>(&block), &m_handle), 1);
  }
  void TearDown() override { ZVC_Uninit3DRunParam(m_handle); }

  void Start(int profiles, double signalsPerFrame = 1.0) {
    ScanAssembler::Setup s;
    s.deviceIndex = 3;
    s.columns = kColumns;
    s.rows = kRows;
    s.profiles = profiles;
    s.profileImageHeight = 4;
    s.signalsPerFrame = signalsPerFrame;
    s.lib = &kLinked;
    s.handle = m_handle;
    s.callbacks = {OnLive, &seen, OnProfile, &seen, OnProfileImage, &seen, OnCloud, &seen, OnCloudImage, &seen};
    ASSERT_TRUE(m_assembler.Allocate(s));
  }
  // A frame with the line on `row` (-1: no line) in every column but the
  // dark ones, after its watermark header.
  bool Feed(uint32_t id, uint64_t stamp, int row = 3, std::vector<int> dark = {}) {
    std::vector<uint8_t> frame(kColumns * kRows, 0);
    for (int c = 0; row >= 0 && c < kColumns; ++c) {
      if (std::find(dark.begin(), dark.end(), c) == dark.end()) frame[static_cast<size_t>(row * kColumns + c)] = 200;
    }
    std::memcpy(frame.data(), "*MARK*", 6);
    const uint16_t low = id & 0xFFFF, high = id >> 16;
    std::memcpy(frame.data() + 6, &low, 2);
    std::memcpy(frame.data() + 8, &stamp, 8);
    std::memcpy(frame.data() + 16, &high, 2);
    return m_assembler.Process(frame.data(), m_stop);
  }

  Scan3DSettings settings;
  Seen seen;
  ZVC3DHANDLE m_handle = nullptr;
  platform::Event m_stop{false, false};
  ScanAssembler m_assembler{settings};
};

TEST_F(ScanAssemblerTest, AScanOfProfilesBecomesOnePointCloud) {
  settings.yResolution = 0.5f;
  Start(3);
  EXPECT_TRUE(Feed(100, 1000, 2));
  EXPECT_TRUE(Feed(101, 2000, 3));
  EXPECT_TRUE(seen.clouds.empty());
  EXPECT_TRUE(Feed(102, 3000, 4));
  EXPECT_EQ(seen.live, 3);
  ASSERT_EQ(seen.profiles.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Seen::ProfileCall& p = seen.profiles[static_cast<size_t>(i)];
    EXPECT_EQ(p.index, i);
    EXPECT_EQ(p.points, kColumns);
    EXPECT_EQ(p.y, 0.5f * i);
    EXPECT_EQ(p.z[0], 7.0f - (2 + i));
    EXPECT_EQ(p.x[15], 15.0f);
    EXPECT_EQ(p.lost, 0);
  }
  ASSERT_EQ(seen.clouds.size(), 1u);
  const Seen::CloudCall& cloud = seen.clouds[0];
  EXPECT_EQ(cloud.points, 3 * kColumns);
  EXPECT_EQ(cloud.profiles, 3);
  EXPECT_EQ(cloud.lost, 0);
  EXPECT_EQ(cloud.y[2 * kColumns], 1.0f);
  EXPECT_EQ(cloud.z[2 * kColumns], 3.0f);
  EXPECT_EQ(seen.cloudImageProfiles, std::vector<int>{3});
  // The next frame starts the next scan.
  EXPECT_TRUE(Feed(103, 4000));
  EXPECT_EQ(seen.profiles.back().index, 0);
  EXPECT_EQ(seen.profiles.back().y, 0.0f);
}

TEST_F(ScanAssemblerTest, WatermarkGapsCountLostFramesPerDivider) {
  struct Case {
    double divider;
    std::vector<uint32_t> ids;
    std::vector<int> lost;  // per profile
    int cloudLost;
  };
  const Case cases[] = {
      {1, {10, 13, 14}, {0, 2, 0}, 2},    // two frames between 10 and 13 are missing
      {2, {10, 12, 18}, {0, 0, 2}, 2},    // every second signal makes a frame
      {1, {10, 10, 11}, {0, 0, 0}, 0},    // a repeated id lost nothing
      {2.5, {12, 14, 22}, {0, 0, 2}, 2},  // 2 or 3 signals a frame; two lost between 14 and 22
      {2, {10, 11, 12}, {0, 0, 0}, 0},    // a divider the camera did not honour lost nothing
      {1, {1, 0x80000005u, 0x80000006u}, {0, INT_MAX, 0}, INT_MAX},  // a gap beyond an int, held to it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.divider);
    seen = Seen{};
    Start(3, k.divider);
    uint64_t stamp = 1000;
    for (uint32_t id : k.ids) Feed(id, stamp += 1000);
    std::vector<int> lost;
    for (const auto& p : seen.profiles) lost.push_back(p.lost);
    EXPECT_EQ(lost, k.lost);
    ASSERT_EQ(seen.clouds.size(), 1u);
    EXPECT_EQ(seen.clouds[0].lost, k.cloudLost);
  }
}

TEST_F(ScanAssemblerTest, IdsGoingBackwardsRestartTheScanWithoutACloud) {
  Start(3);
  Feed(50, 1000);
  Feed(51, 2000);
  Feed(7, 3000);  // the camera started counting again
  EXPECT_TRUE(seen.clouds.empty());
  EXPECT_EQ(seen.profiles.back().index, 0);
  EXPECT_EQ(seen.profiles.back().lost, 0);
  Feed(8, 4000);
  Feed(9, 5000);
  ASSERT_EQ(seen.clouds.size(), 1u);
  EXPECT_EQ(seen.clouds[0].points, 3 * kColumns);
  EXPECT_EQ(seen.clouds[0].y[0], 0.0f);
  EXPECT_EQ(seen.clouds[0].y[2 * kColumns], 2.0f);
}

TEST_F(ScanAssemblerTest, AZeroTimeStampEndsTheScanWithTheProfilesSoFar) {
  for (bool obliterate : {true, false}) {
    SCOPED_TRACE(obliterate);
    settings.obliterateInvalidData = obliterate;
    seen = Seen{};
    Start(4);
    for (uint32_t id = 1; id <= 4; ++id) Feed(id, id * 1000, 1);  // a full scan first
    Feed(5, 5000, 5);
    Feed(6, 6000, 5);
    Feed(0, 0, -1);  // the end of the second scan, after two profiles
    ASSERT_EQ(seen.clouds.size(), 2u);
    const Seen::CloudCall& partial = seen.clouds[1];
    EXPECT_EQ(partial.lost, 0);
    EXPECT_EQ(seen.cloudImageProfiles, (std::vector<int>{4, 2}));
    EXPECT_EQ(partial.profiles, 4);
    if (obliterate) {
      EXPECT_EQ(partial.points, 2 * kColumns);
    } else {
      // Every row is reported, but none of the first scan's points come back.
      ASSERT_EQ(partial.points, 4 * kColumns);
      EXPECT_EQ(partial.z[kColumns], 2.0f);
      EXPECT_EQ(partial.z[2 * kColumns], ZVC3D_INVALID_VALUE);
      EXPECT_EQ(partial.x[4 * kColumns - 1], ZVC3D_INVALID_VALUE);
    }
    EXPECT_EQ(seen.live, 6) << "the end frame is no live image";
  }
}

TEST_F(ScanAssemblerTest, InvalidColumnsArePackedAwayOrReportedAsMinus1000) {
  Start(2);
  Feed(1, 1000, 3, {0, 5});
  ASSERT_EQ(seen.profiles.size(), 1u);
  EXPECT_EQ(seen.profiles[0].points, kColumns - 2);
  EXPECT_EQ(seen.profiles[0].x[0], 1.0f);
  EXPECT_EQ(seen.profiles[0].x[4], 6.0f);

  settings.obliterateInvalidData = false;
  Feed(2, 2000, 3, {0, 5});
  EXPECT_EQ(seen.profiles[1].points, kColumns);
  EXPECT_EQ(seen.profiles[1].z[5], ZVC3D_INVALID_VALUE);
  ASSERT_EQ(seen.clouds.size(), 1u);
  EXPECT_EQ(seen.clouds[0].points, 2 * kColumns);
  EXPECT_EQ(seen.clouds[0].z[kColumns], ZVC3D_INVALID_VALUE);

  settings.laserLineThreshold = 200;  // the line is no brighter: nothing is found
  settings.obliterateInvalidData = true;
  Feed(3, 3000);
  EXPECT_EQ(seen.profiles[2].points, 0);
}

TEST_F(ScanAssemblerTest, AStopBetweenStepsLeavesTheFrameUnfinished) {
  Start(2);
  m_stop.Set();
  EXPECT_FALSE(Feed(1, 1000));
  EXPECT_EQ(seen.live, 1);
  EXPECT_TRUE(seen.profiles.empty());
  EXPECT_EQ(m_assembler.ProfileIndex(), 0);
}

TEST_F(ScanAssemblerTest, RatesCoverTheLast100Frames) {
  Start(1000);
  EXPECT_EQ(m_assembler.TransmissionRate(), 0.0f);
  // A frame every 2 ms, every second trigger signal.
  for (uint32_t i = 0; i <= 100; ++i) Feed(10 + 2 * i, 5000 + 2000 * uint64_t{i});
  EXPECT_FLOAT_EQ(m_assembler.TransmissionRate(), 500.0f);
  EXPECT_FLOAT_EQ(m_assembler.ExternalTriggerRate(), 1000.0f);
  // Frames stamped with the time the measurement started never divide by zero.
  for (uint32_t i = 0; i <= 100; ++i) Feed(300 + i, 205000);
  EXPECT_FLOAT_EQ(m_assembler.TransmissionRate(), 500.0f);
}

TEST(ProfileImages, AProfileIsAContinuousLineBrokenWhereAColumnHasNoPoint) {
  const float z[6] = {0.0f, 1.5f, 3.0f, -1000.0f, 2.9f, 9.0f};
  uint8_t image[6 * 4];
  std::memset(image, 7, sizeof image);
  CreateProfileImage(image, z, 6, 4, 0.0f, 3.0f);  // rows 0..3 for Z 0..3
  // Rows 0, 2, 3, -, 3, 3; column 1 fills rows 0-1 up to its point.
  const char* expected[4] = {"XX....",  // row 0
                             ".X....", ".XX...", "..X.XX"};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 6; ++column) {
      SCOPED_TRACE(testing::Message() << column << "," << row);
      EXPECT_EQ(image[row * 6 + column], expected[row][column] == 'X' ? 255 : 0);
    }
  }
}

// Z maps as wide as a float: the rows and grey levels are computed without
// overflow and stay inside the image; a Z that is no number is no point.
TEST(ProfileImages, TheWidestZMapsKeepEveryRowInsideTheImage) {
  const float most = std::numeric_limits<float>::max(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float zMin, zMax;
    float z[5];
    int rows[5];  // -1: no point
  };
  const Case cases[] = {
      {-1e37f, 1e37f, {-1e37f, 0.0f, 5e36f, 1e37f, nan}, {0, 128, 191, 255, -1}},
      {-most, most, {-most, -most / 2, 0.0f, most, 1.0f}, {0, 64, 128, 255, 128}},
      {most / 2, most / 2, {-most, 0.0f, most, nan, most / 2}, {0, 0, 255, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zMin << ".." << c.zMax);
    uint8_t image[5 * 256];
    CreateProfileImage(image, c.z, 5, 256, c.zMin, c.zMax);
    uint8_t grey[5];
    CreatePointCloudImage(grey, c.z, 5, 1, c.zMin, c.zMax);
    for (int column = 0; column < 5; ++column) {
      SCOPED_TRACE(column);
      const int row = c.rows[column];
      if (row >= 0) {
        EXPECT_EQ(image[row * 5 + column], 255);
      } else {
        for (int r = 0; r < 256; ++r) ASSERT_EQ(image[r * 5 + column], 0) << r;
      }
      EXPECT_EQ(grey[column], row < 0 ? 0 : row);
    }
  }
}

TEST(ProfileImages, PointCloudGreyLevelsFollowTheZMapAndEqualBoundsSplitAtThem) {
  const float z[5] = {-1000.0f, 1.0f, 2.0f, 3.0f, 6.0f};
  uint8_t image[5];
  CreatePointCloudImage(image, z, 5, 1, 1.0f, 5.0f);
  EXPECT_EQ(std::vector<uint8_t>(image, image + 5), (std::vector<uint8_t>{0, 0, 64, 128, 255}));
  CreatePointCloudImage(image, z, 5, 1, 2.0f, 2.0f);
  EXPECT_EQ(std::vector<uint8_t>(image, image + 5), (std::vector<uint8_t>{0, 0, 0, 255, 255}));
}

}  // namespace
}  // namespace zvc
