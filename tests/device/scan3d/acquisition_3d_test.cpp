// 3D acquisition on the simulated laser-profile camera: the set-up from the
// stored run parameters, scans of a known surface (a ramp and a step), the
// region and threshold, the watermark logic, the bounded stop and the
// settings on the camera's registers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZVC3DApi.h"
#include "common/device_peer.h"
#include "device/scan3d/acquisition_3d.h"
#include "device/storage/param_block.h"
#include "pipeline/image_file_test_support.h"
#include "pipeline/scan3d/lib3d_binding.h"
#include "device/device_fixture.h"
#include "temporary_folders.h"

namespace {

using zvc::Acquisition3D;
using zvc::CDevice;

constexpr int kType = 107;  // IMX174 mono; FPGA 27.x has the capture-control registers
constexpr int kFpga = 0x1B02;
constexpr int kWindowCol = 160, kWindowRow = 400, kWidth = 320, kHeight = 128;
constexpr float kXScale = 0.5f, kZScale = 0.25f;  // mm per column and per row
constexpr int kBrightness = 220, kBackground = 8;

// The surface: a ramp rising one row every 8 columns, then a step 40 rows
// higher from column 200 on.
constexpr ZVCSim3DSurface kRampAndStep{100.0f, -0.125f, 200, -40.0f, kBrightness, kBackground};

float SurfaceZ(float x) {
  const int column = static_cast<int>(std::lround(x / kXScale));
  const double row =
      kRampAndStep.row + kRampAndStep.slope * column + (column >= kRampAndStep.stepColumn ? kRampAndStep.stepRows : 0);
  return static_cast<float>(kZScale * (kHeight - 1 - row));
}

// What the callbacks delivered, for the test thread to wait on.
struct Collector {
  struct Profile {
    int points;
    float y;
    int index;
    std::vector<float> x, z;
    int lost;
  };
  struct Cloud {
    int points, profiles;
    std::vector<float> x, y, z;
    int lost;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Profile> profiles;
  std::vector<Cloud> clouds;
  int liveFrames = 0;

  // Until done() holds; the bound only ends a hang.
  template <class Done>
  bool WaitFor(Done&& done) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return done(); });
  }
  size_t ProfileCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return profiles.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    profiles.clear();
    clouds.clear();
    liveFrames = 0;
  }
};

void OnLive(int, unsigned char*, int, int, int, void* c) {
  auto* k = static_cast<Collector*>(c);
  std::lock_guard<std::mutex> lock(k->mutex);
  ++k->liveFrames;
  k->changed.notify_all();
}
void OnProfile(int, int points, float y, int index, float* x, float* z, int lost, void* c) {
  auto* k = static_cast<Collector*>(c);
  std::lock_guard<std::mutex> lock(k->mutex);
  k->profiles.push_back({points, y, index, {x, x + points}, {z, z + points}, lost});
  k->changed.notify_all();
}
void OnCloud(int, int points, int profiles, float* x, float* y, float* z, int lost, void* c) {
  auto* k = static_cast<Collector*>(c);
  std::lock_guard<std::mutex> lock(k->mutex);
  k->clouds.push_back({points, profiles, {x, x + points}, {y, y + points}, {z, z + points}, lost});
  k->changed.notify_all();
}

class Acquisition3DTest : public DeviceTest {
 protected:
  // A 3D camera set up, with the ramp and step in view and frames on the
  // external trigger, so each trigger makes one profile.
  Acquisition3D& SetUp3D(int profiles = 6) {
    m_device = Plug3DCamera();
    Acquisition3D& a = m_device->Acq3D();
    EXPECT_EQ(m_device->Init3D(), 1);
    EXPECT_EQ(a.SetMaxNumberOfProfiles(profiles), 1);
    EXPECT_EQ(a.SetDataTriggerMode(2), 1);
    a.SetLaserLineThreshold(40);
    return a;
  }
  // The laser camera plugged and its device built, not yet set up.
  CDevice* Plug3DCamera(int windowCol = kWindowCol, int width = kWidth) {
    ZVCSim3DCamera camera{};
    camera.colStart = windowCol;
    camera.rowStart = kWindowRow;
    camera.width = width;
    camera.height = kHeight;
    camera.rangeMax[0] = 160000;
    camera.rangeMax[1] = 32000;
    camera.rangeMax[2] = 250000;
    camera.xScale = kXScale;
    camera.zScale = kZScale;
    std::strcpy(camera.name, "ramp scanner");
    EXPECT_EQ(ZVCSim_PlugCamera(0, kType, 21, 0x1418, kFpga), 1);
    EXPECT_EQ(ZVCSim_Make3DCamera(0, &camera), 1);
    EXPECT_EQ(ZVCSim_Set3DSurface(0, &kRampAndStep), 1);
    return BuildOnPluggedCamera();
  }
  CDevice* BuildOnPluggedCamera() {
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    ZVCSim_JournalClear();
    return m_manager->GetDevice(0);
  }
  void Register(Acquisition3D& a) {
    EXPECT_EQ(a.RegisterLiveImageCB(OnLive, &m_seen), 1);
    EXPECT_EQ(a.RegisterProfileDataCB(OnProfile, &m_seen), 1);
    EXPECT_EQ(a.RegisterPointCloudDataCB(OnCloud, &m_seen), 1);
  }
  // One trigger, and the profile it makes.
  void Scan(int frames) {
    for (int i = 0; i < frames; ++i) {
      const size_t before = m_seen.ProfileCount();
      ASSERT_EQ(ZVCSim_ExternalTrigger(0), 1);
      ASSERT_TRUE(m_seen.WaitFor([&] { return m_seen.profiles.size() > before; })) << "frame " << i;
    }
  }
  // True once a frame read waits for the camera (the bound only ends a hang).
  static bool WaitForPendingRead() {
    for (int i = 0; i < 30000; ++i) {
      for (const auto& e : Journal()) {
        if (e.call == ZVCSIM_CALL_READ && e.result == 997) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  uint16_t Register(int reg) {
    uint16_t value = 0;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(0, reg, &value), 1);
    return value;
  }

  CDevice* m_device = nullptr;
  Collector m_seen;
};

TEST_F(Acquisition3DTest, SetUpProgramsTheCameraFromItsStoredRunParameters) {
  Acquisition3D& a = SetUp3D();
  int32_t col = 0, row = 0, width = 0, height = 0;
  m_device->GetFieldOfView(zvc::kCaptureFov, &col, &row, &width, &height, nullptr, nullptr, nullptr);
  EXPECT_EQ(col, kWindowCol);
  EXPECT_EQ(row, kWindowRow);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(Register(34) & 0x7, 1) << "plain watermark mode";
  EXPECT_EQ(m_device->CaptureTimeOutMs(), -1) << "reads wait for the object";
  int cols = 0, rows = 0, range[3] = {};
  EXPECT_EQ(a.GetRoiMax(&cols, &rows), 1);
  EXPECT_EQ(cols, kWidth);
  EXPECT_EQ(rows, kHeight);
  EXPECT_EQ(a.GetMeasurementRangeMax(&range[0], &range[1], &range[2]), 1);
  EXPECT_EQ(range[2], 250000);
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
  EXPECT_EQ(a.GetMeasurementRange(&xMin, &xMax, &zMin, &zMax), 1);
  EXPECT_EQ(xMax, kXScale * (kWidth - 1));
  EXPECT_EQ(zMax, kZScale * (kHeight - 1));
  char name[64];
  EXPECT_EQ(a.GetCameraName(name), 1);
  EXPECT_STREQ(name, "ramp scanner");
  EXPECT_EQ(a.LaserMode(), 2) << "the strobe drives the laser";
  EXPECT_EQ(m_device->Init3D(), 1) << "a second set-up changes nothing";

  // Once released, the 3D settings answer -22.
  EXPECT_EQ(a.UnInit3D(), 1);
  EXPECT_EQ(a.GetRoiMax(&cols, &rows), -22);
  EXPECT_EQ(a.Set3DRoi(0, 0, 8, 8), -22);
  EXPECT_EQ(a.StartAcquisition(), -22);
}

// A stored window the sensor cannot program exactly (its column steps): the
// nearest window it can, inside the stored one, is programmed, and the
// library converts the region as programmed.
TEST_F(Acquisition3DTest, SetUpProgramsTheNearestWindowTheSensorTakes) {
  struct Case {
    int col, width;
  };
  for (const Case c : {Case{401, kWidth}, Case{kWindowCol, 250}}) {
    SCOPED_TRACE(testing::Message() << c.col << " + " << c.width);
    m_manager.reset();
    ZVCSim_Reset();
    m_device = Plug3DCamera(c.col, c.width);
    Acquisition3D& a = m_device->Acq3D();
    ASSERT_EQ(m_device->Init3D(), 1);
    EXPECT_TRUE(a.IsSetUp());
    int32_t col = 0, row = 0, width = 0, height = 0;
    m_device->GetFieldOfView(zvc::kCaptureFov, &col, &row, &width, &height, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_device->CheckFieldOfView(col, row, width, height, 0, 0), 1) << "programmed as asked";
    EXPECT_GE(col, c.col);
    EXPECT_LE(col + width, c.col + c.width);
    EXPECT_GT(width, c.width - 16) << "the nearest window, not a small one";
    EXPECT_EQ(row, kWindowRow);
    EXPECT_EQ(height, kHeight);
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
    EXPECT_EQ(x, col - c.col);
    EXPECT_EQ(w, width);
    float xMin = -1, xMax = -1;
    EXPECT_EQ(a.GetMeasurementRange(&xMin, &xMax, nullptr, nullptr), 1);
    EXPECT_EQ(xMin, kXScale * x) << "the library has the region as programmed";
    EXPECT_EQ(xMax, kXScale * (x + w - 1));
  }
}

TEST_F(Acquisition3DTest, SetUpFailsAndUndoesItselfWithoutUsableRunParameters) {
  struct Case {
    const char* what;
    int eepromType;  // as the camera's capability names it
    uint8_t tag;
    int windowField;  // offset of a window field stored as `value` instead (0: none)
    int32_t value;
    int expected;
  };
  const Case cases[] = {
      {"no block", 1, 0x00, 0, 0, -9},
      {"a foreign block", 1, 'Y', 0, 0, -9},
      {"a small EEPROM", 2, 'Z', 0, 0, -3},
      {"a window before the sensor's first column", 1, 'Z', 4, -8, -9},
      {"a window whose end is past the largest int", 1, 'Z', 16, std::numeric_limits<int32_t>::max(), -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_manager.reset();
    ZVCSim_Reset();
    ZVCSim3DCamera camera{};
    camera.colStart = kWindowCol;
    camera.rowStart = kWindowRow;
    camera.width = kWidth;
    camera.height = kHeight;
    camera.flip = 1;  // its rows then count from the window's bottom
    ASSERT_EQ(ZVCSim_PlugCamera(0, kType, 21, 0x1418, kFpga), 1);
    ASSERT_EQ(ZVCSim_Make3DCamera(0, &camera), 1);
    ASSERT_EQ(ZVCSim_EepromWrite(0, 0x3F900, &c.tag, 1), 1);
    if (c.windowField != 0) {
      uint8_t bytes[4];
      std::memcpy(bytes, &c.value, 4);
      ASSERT_EQ(ZVCSim_EepromWrite(0, 0x3F900 + c.windowField, bytes, 4), 1);
    }
    CDevice* d = BuildOnPluggedCamera();
    zvc::DevicePeer::Cap(*d).m_HardwareCap =
        (zvc::DevicePeer::Cap(*d).m_HardwareCap & ~(7u << 15)) | static_cast<uint32_t>(c.eepromType) << 15;
    EXPECT_EQ(d->Init3D(), c.expected);
    EXPECT_FALSE(d->Acq3D().IsSetUp());
    EXPECT_NE(d->CaptureTimeOutMs(), -1);
  }
}

// A build that binds the 3D library by name answers the bind's code from
// the set-up: -8 without the library, 0 when an entry point is missing.
TEST_F(Acquisition3DTest, ASetUpThroughABoundLibraryAnswersTheBindsCode) {
  const std::string dir = ZVC3D_BIND_DIR;
  // They outlive the device, whose release calls into the bound library.
  static zvc::Lib3DBinding absent(dir + "/absent/libZVC3DApi.so");
  static zvc::Lib3DBinding noVersion(dir + "/no-version/libZVC3DApi.so");
  static zvc::Lib3DBinding complete(dir + "/complete/libZVC3DApi.so");
  static zvc::BoundLib3D sources[] = {zvc::BoundLib3D(absent), zvc::BoundLib3D(noVersion), zvc::BoundLib3D(complete)};
  CDevice* d = Plug3DCamera();
  Acquisition3D& a = d->Acq3D();
  const int expected[] = {-8, 0, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    a.UseLibrary(sources[i]);
    EXPECT_EQ(d->Init3D(), expected[i]);
    EXPECT_EQ(a.IsSetUp(), expected[i] == 1);
  }
  const int lookups = complete.Lookups();
  int cols = 0, rows = 0;
  EXPECT_EQ(a.GetRoiMax(&cols, &rows), 1);
  EXPECT_EQ(cols, kWidth);
  EXPECT_EQ(a.UnInit3D(), 1);
  EXPECT_EQ(d->Init3D(), 1);
  EXPECT_EQ(complete.Lookups(), lookups) << "a bound library is not looked up again";
  EXPECT_EQ(a.UnInit3D(), 1);
}

TEST_F(Acquisition3DTest, AScanOfARampAndAStepGivesTheirHeights) {
  Acquisition3D& a = SetUp3D(6);
  zvc::DevicePeer::Settings3D(a).yResolution = 0.5f;
  Register(a);
  ASSERT_EQ(a.StartAcquisition(), 1);
  Scan(6);
  ASSERT_TRUE(m_seen.WaitFor([&] { return !m_seen.clouds.empty(); }));
  EXPECT_EQ(a.StopAcquisition(), 1);

  ASSERT_EQ(m_seen.profiles.size(), 6u);
  for (const auto& p : m_seen.profiles) {
    SCOPED_TRACE(p.index);
    EXPECT_EQ(p.points, kWidth);
    EXPECT_EQ(p.lost, 0);
    EXPECT_EQ(p.y, 0.5f * p.index);
  }
  const Collector::Cloud& cloud = m_seen.clouds[0];
  EXPECT_EQ(cloud.profiles, 6);
  ASSERT_EQ(cloud.points, 6 * kWidth);
  // Every point lies on the surface within one row of the camera.
  for (int i = 0; i < cloud.points; ++i) {
    ASSERT_NEAR(cloud.z[i], SurfaceZ(cloud.x[i]), kZScale) << "point " << i << " x " << cloud.x[i];
  }
  EXPECT_EQ(cloud.x[kWidth - 1], kXScale * (kWidth - 1));
  EXPECT_NEAR(cloud.z[0], 6.75f, kZScale / 8);               // row 100 at column 0
  EXPECT_NEAR(cloud.z[200], SurfaceZ(100.0f), kZScale / 8);  // on the step
  EXPECT_EQ(cloud.y[5 * kWidth], 2.5f);
}

TEST_F(Acquisition3DTest, PointsOutsideTheRegionOrBelowTheThresholdAreInvalid) {
  Acquisition3D& a = SetUp3D(2);
  // Rows 40..99 of the window: the ramp's left end (row 100) lies below,
  // the step (rows 20..35) above.
  ASSERT_EQ(a.Set3DRoi(0, 40, kWidth, 60), 1);
  int x = -1, y = -1, w = 0, h = 0;
  EXPECT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(h, 60);
  a.SetObliterateInvalidData(false);
  Register(a);
  ASSERT_EQ(a.StartAcquisition(), 1);
  Scan(1);
  {
    std::lock_guard<std::mutex> lock(m_seen.mutex);
    const Collector::Profile& p = m_seen.profiles[0];
    ASSERT_EQ(p.points, kWidth);
    EXPECT_EQ(p.z[0], ZVC3D_INVALID_VALUE) << "below the region";
    EXPECT_NEAR(p.z[100], SurfaceZ(50.0f), kZScale) << "heights stay those of the window";
    for (int c = 200; c < kWidth; ++c) ASSERT_EQ(p.z[c], ZVC3D_INVALID_VALUE) << "above the region: " << c;
    for (int c = 16; c < 200; ++c) ASSERT_NE(p.z[c], ZVC3D_INVALID_VALUE) << c;
  }
  a.SetLaserLineThreshold(kBrightness);  // no pixel is brighter
  Scan(1);
  std::lock_guard<std::mutex> lock(m_seen.mutex);
  for (float z : m_seen.profiles[1].z) ASSERT_EQ(z, ZVC3D_INVALID_VALUE);
}

TEST_F(Acquisition3DTest, WatermarkGapsCountLostFramesAndBackwardIdsRestartTheScan) {
  Acquisition3D& a = SetUp3D(4);
  Register(a);
  ASSERT_EQ(a.StartAcquisition(), 1);
  ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, 500), 1);
  Scan(2);                                          // ids 500, 501
  ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, 505), 1);  // 502..504 never arrive
  Scan(1);
  ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, 20), 1);  // the camera counts again
  Scan(4);                                         // a whole scan of ids 20..23
  ASSERT_TRUE(m_seen.WaitFor([&] { return !m_seen.clouds.empty(); }));
  std::lock_guard<std::mutex> lock(m_seen.mutex);
  std::vector<int> indexes, lost;
  for (const auto& p : m_seen.profiles) {
    indexes.push_back(p.index);
    lost.push_back(p.lost);
  }
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 0, 1, 2, 3}));
  EXPECT_EQ(lost, (std::vector<int>{0, 0, 3, 0, 0, 0, 0}));
  ASSERT_EQ(m_seen.clouds.size(), 1u) << "the restarted scan's cloud only";
  EXPECT_EQ(m_seen.clouds[0].lost, 0);
  EXPECT_EQ(m_seen.clouds[0].y[3 * kWidth], 3.0f);
}

TEST_F(Acquisition3DTest, AZeroFrameEndsTheScanWithAPartialCloud) {
  Acquisition3D& a = SetUp3D(10);
  Register(a);
  ASSERT_EQ(a.StartAcquisition(), 1);
  Scan(3);
  // The fourth read already waits for its trigger; the fifth comes back empty.
  ASSERT_TRUE(WaitForPendingRead());
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ZERO, 1, 0), 1);
  Scan(1);
  ASSERT_TRUE(m_seen.WaitFor([&] { return !m_seen.clouds.empty(); }));
  std::lock_guard<std::mutex> lock(m_seen.mutex);
  EXPECT_EQ(m_seen.clouds[0].points, 4 * kWidth);
  EXPECT_EQ(m_seen.clouds[0].lost, 0);
}

TEST_F(Acquisition3DTest, StopEndsBothThreadsWhileAReadWaitsForATrigger) {
  Acquisition3D& a = SetUp3D();
  Register(a);
  ASSERT_EQ(a.StartAcquisition(), 1);
  ASSERT_EQ(a.RegisterProfileDataCB(nullptr, nullptr), -6) << "no callback changes while acquiring";
  EXPECT_EQ(a.Set3DRoi(0, 0, 64, 64), -6);
  EXPECT_EQ(a.SetMaxNumberOfProfiles(9), -6);
  // Nothing triggers: the capture thread waits in its read.
  ASSERT_TRUE(WaitForPendingRead());
  ZVCSim_JournalClear();
  const std::string logFolder = zvc_test::MakeTemporaryFolder("zvc-3d-stop-");
  auto log = std::make_shared<zvc::CLog>(logFolder + "/camera.log");
  log->SetThreshold(0);
  m_device->Log().Replace(log);
  EXPECT_EQ(a.StopAcquisition(), 1);
  m_device->Log().Replace(nullptr);
  log.reset();
  bool packetEnd = false;
  for (const auto& r : Requests()) packetEnd |= r.request == 0xE2;
  EXPECT_TRUE(packetEnd) << "the pending read was ended";
  // The stop ends the read after its short grace, not once the threads
  // have missed their bound: the packet end comes before any line of a
  // missed bound (which a very busy machine may still bring).
  std::stringstream text;
  text << std::ifstream(logFolder + "/camera.log").rdbuf();
  const size_t firstPacketEnd = text.str().find("VendorCmd_SendPktEnd");
  EXPECT_NE(firstPacketEnd, std::string::npos) << text.str();
  EXPECT_LT(firstPacketEnd, text.str().find("StopAcquisition capture thread stop error")) << text.str();
  std::filesystem::remove_all(logFolder);
  EXPECT_FALSE(a.IsAcquiring());
  EXPECT_EQ(a.StopAcquisition(), 1);
  // The callback kept through the refusal still works on the next start.
  ASSERT_EQ(a.StartAcquisition(), 1);
  Scan(1);
}

// A stop asked for on the processing thread would wait for itself.
std::atomic<int> g_stopFromCallback{0};
void StopFromCallback(int, int, float, int, float*, float*, int, void* context) {
  g_stopFromCallback = static_cast<Acquisition3D*>(context)->StopAcquisition();
}

TEST_F(Acquisition3DTest, AStopFromACallbackIsRefused) {
  Acquisition3D& a = SetUp3D();
  ASSERT_EQ(a.RegisterProfileDataCB(StopFromCallback, &a), 1);
  ASSERT_EQ(a.RegisterLiveImageCB(OnLive, &m_seen), 1);
  ASSERT_EQ(a.StartAcquisition(), 1);
  ASSERT_EQ(ZVCSim_ExternalTrigger(0), 1);
  ASSERT_TRUE(m_seen.WaitFor([&] { return m_seen.liveFrames == 1; }));
  // Until the callback's stop has answered (the bound only ends a hang).
  for (int i = 0; i < 30000 && g_stopFromCallback == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(g_stopFromCallback.load(), -6);
  EXPECT_TRUE(a.IsAcquiring());
  EXPECT_EQ(a.StopAcquisition(), 1);
}

TEST_F(Acquisition3DTest, RingSlotsHoldSixteenBitFrames) {
  Acquisition3D& a = SetUp3D(2);
  zvc::DevicePeer::Cap(*m_device).m_FpgaCap |= uint64_t{1} << 11;  // this camera may send 16-bit samples
  ASSERT_EQ(m_device->SetData16Bits(true), 1);
  Register(a);
  ASSERT_EQ(a.StartAcquisition(), 1);
  EXPECT_EQ(m_device->SetData16Bits(false), -6) << "the slots keep the size they started with";
  Scan(2);  // each read fills a slot with twice the pixels' bytes
  EXPECT_EQ(a.StopAcquisition(), 1);
  std::lock_guard<std::mutex> lock(m_seen.mutex);
  EXPECT_EQ(m_seen.liveFrames, 2);
}

TEST_F(Acquisition3DTest, StartNeedsProfilesAndAWindow) {
  Acquisition3D& a = SetUp3D();
  a.StoreNumberOfProfiles(0);
  EXPECT_EQ(a.StartAcquisition(), -26);
  EXPECT_FALSE(a.IsAcquiring());
  EXPECT_EQ(a.SetMaxNumberOfProfiles(0), -1);
  EXPECT_EQ(a.SetMaxNumberOfProfiles(65536), -1);
  EXPECT_EQ(a.SetMaxNumberOfProfiles(65535), 1);
  EXPECT_EQ(Register(68), 65535);
  EXPECT_EQ(a.NumberOfProfiles(), 65535);
}

TEST_F(Acquisition3DTest, RegionsAreFittedIntoTheWindow) {
  Acquisition3D& a = SetUp3D();
  struct Case {
    int x, y, w, h;
    int ret;
    int gotX, gotY, gotW, gotH;
  };
  const Case cases[] = {
      {400, 8, 128, 32, 1, 0, 8, 128, 32},        // x beyond the window: column 0
      {-8, -2, 128, 32, 1, 0, 0, 128, 32},        // negative origins: 0
      {192, 100, 256, 64, 1, 192, 100, 128, 28},  // the size is cut to what is left
      {320, 0, 128, 32, -8, 192, 100, 128, 28},   // nothing left: the region stays
      // 32 columns fit, but the sensor reads at least 96: the 96 that end
      // at the window's edge.
      {288, 0, 32, 32, 1, 224, 0, 96, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(a.Set3DRoi(c.x, c.y, c.w, c.h), c.ret);
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
    EXPECT_EQ(x, c.gotX);
    EXPECT_EQ(y, c.gotY);
    EXPECT_EQ(w, c.gotW);
    EXPECT_EQ(h, c.gotH);
    float xMin = 0;
    a.GetMeasurementRange(&xMin, nullptr, nullptr, nullptr);
    EXPECT_EQ(xMin, kXScale * c.gotX) << "the library has the region as programmed";
  }
}

// On a camera whose stored window starts off the sensor's column steps,
// the full region GetRoiMax reports and regions inside it are programmed as
// the nearest region the sensor takes inside the stored window, as the
// set-up programs the window itself.
TEST_F(Acquisition3DTest, RegionsOfAnOffGridWindowAreProgrammedInsideIt) {
  constexpr int kOffGridCol = 401;
  m_device = Plug3DCamera(kOffGridCol, kWidth);
  Acquisition3D& a = m_device->Acq3D();
  ASSERT_EQ(m_device->Init3D(), 1);
  int columns = 0, rows = 0;
  ASSERT_EQ(a.GetRoiMax(&columns, &rows), 1);
  ASSERT_EQ(columns, kWidth);
  struct Case {
    int x, y, w, h;
  };
  for (const Case c : {Case{0, 0, columns, rows}, Case{3, 10, 150, 40}, Case{100, 0, 219, kHeight},
                       Case{0, 64, 160, 64}, Case{200, 1, 120, 100}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    ASSERT_EQ(a.Set3DRoi(c.x, c.y, c.w, c.h), 1);
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= kWidth && y + h <= kHeight) << "inside the stored window";
    const auto near = [](int got, int asked) { return std::abs(got - asked) < 16; };
    EXPECT_TRUE(near(x, c.x) && near(x + w, c.x + c.w) && near(y, c.y) && near(y + h, c.y + c.h))
        << "the nearest region: " << x << "," << y << " " << w << "x" << h;
    EXPECT_EQ(m_device->CheckFieldOfView(kOffGridCol + x, kWindowRow + y, w, h, 0, 0), 1) << "programmed as asked";
    float xMin = -1, xMax = -1;
    EXPECT_EQ(a.GetMeasurementRange(&xMin, &xMax, nullptr, nullptr), 1);
    EXPECT_EQ(xMin, kXScale * x) << "the library has the region as programmed";
    EXPECT_EQ(xMax, kXScale * (x + w - 1));
  }
}

// Small regions at the edges of a narrower stored window that starts off
// the sensor's column steps: the sensor reads at least 96 columns, so each
// grows past an edge of the stored window. The window programmed is one
// the sensor takes, inside the stored one, over every column and row of
// the region that such a window can read. Only a region with nothing left
// of the window answers -8.
TEST_F(Acquisition3DTest, SmallRegionsAtTheEdgesOfAnOffGridWindowAreProgrammed) {
  constexpr int kOffGridCol = 401, kNarrow = 256;
  m_device = Plug3DCamera(kOffGridCol, kNarrow);
  Acquisition3D& a = m_device->Acq3D();
  ASSERT_EQ(m_device->Init3D(), 1);
  // The sensor's windows start and end on columns in steps of 8: of the
  // stored columns 401..656 they read 408..655.
  constexpr int kFirstReadable = 408 - kOffGridCol, kEndReadable = 656 - kOffGridCol;
  struct Case {
    int x, y, w, h, ret;
  };
  for (const Case c : {Case{200, 1, 56, 95, 1}, Case{1, 1, 1, 1, 1}, Case{255, 95, 1, 1, 1}, Case{247, 0, 9, 4, 1},
                       Case{kNarrow, 0, 8, 8, -8}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    int before[4] = {};
    ASSERT_EQ(a.Get3DRoi(&before[0], &before[1], &before[2], &before[3]), 1);
    EXPECT_EQ(a.Set3DRoi(c.x, c.y, c.w, c.h), c.ret);
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
    if (c.ret != 1) {
      EXPECT_TRUE(x == before[0] && y == before[1] && w == before[2] && h == before[3]) << "the region stays";
      continue;
    }
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= kNarrow && y + h <= kHeight) << "inside the stored window";
    EXPECT_EQ(m_device->CheckFieldOfView(kOffGridCol + x, kWindowRow + y, w, h, 0, 0), 1) << "programmed as asked";
    EXPECT_TRUE(x <= std::max(c.x, kFirstReadable) && x + w >= std::min(c.x + c.w, kEndReadable) && y <= c.y &&
                y + h >= c.y + c.h)
        << "over the region: " << x << "," << y << " " << w << "x" << h;
    float xMin = -1, xMax = -1;
    EXPECT_EQ(a.GetMeasurementRange(&xMin, &xMax, nullptr, nullptr), 1);
    EXPECT_EQ(xMin, kXScale * x) << "the library has the region as programmed";
    EXPECT_EQ(xMax, kXScale * (x + w - 1));
  }
}

TEST_F(Acquisition3DTest, TriggerAndLaserSettingsReachTheirRegisters) {
  Acquisition3D& a = SetUp3D();
  // Start trigger: register 65's low byte.
  EXPECT_EQ(a.SetStartTrigger(7, true, 0), 1);
  EXPECT_EQ(Register(65) & 0xFF, 0x02);
  int source = -1, mode = -1;
  bool enabled = false;
  EXPECT_EQ(a.GetStartTrigger(&source, &enabled, &mode), 1);
  EXPECT_EQ(source, 0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(a.SetStartTrigger(0, true, 1), 1);
  EXPECT_EQ(Register(65) & 0xFF, 0x42);
  EXPECT_EQ(a.SetStartTrigger(0, false, 1), 1);
  EXPECT_EQ(Register(65) & 0xFF, 0x00);
  EXPECT_EQ(a.SetStartTriggerParameters(12, 34), 1);
  EXPECT_EQ(Register(66), 12);
  EXPECT_EQ(Register(67), 34);

  // Data trigger: working-mode bits 0, 1 and 12.
  const struct {
    int mode;
    uint16_t bits;
  } data[] = {{1, 0x1001}, {2, 0x0001}, {0, 0x0000}};
  for (const auto& d : data) {
    EXPECT_EQ(a.SetDataTriggerMode(d.mode), 1);
    EXPECT_EQ(Register(0) & 0x1003, d.bits) << d.mode;
    int got = -1;
    EXPECT_EQ(a.GetDataTriggerMode(&got), 1);
    EXPECT_EQ(got, d.mode);
  }
  EXPECT_EQ(a.SetDataTriggerMode(3), -8);

  // External data trigger: dividers above 255 keep the largest, not 0.996.
  EXPECT_EQ(a.SetDataTriggerExternalTriggerParameters(300, 5, 6, 0), 1);
  EXPECT_EQ(Register(53), 0xFF00);
  EXPECT_EQ(Register(3), 5);
  EXPECT_EQ(Register(31), 6);
  int divider = 0, delay = 0, filter = 0, edge = -1;
  EXPECT_EQ(a.GetDataTriggerExternalTriggerParameters(&divider, &delay, &filter, &edge), 1);
  EXPECT_EQ(divider, 255);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(a.SetDataTriggerExternalTriggerParameters(0, 7, 8, 1), -8) << "no divider: the rest still goes";
  EXPECT_EQ(Register(53), 0xFF00);
  EXPECT_EQ(Register(3), 7);
  a.GetDataTriggerExternalTriggerParameters(nullptr, nullptr, nullptr, &edge);
  EXPECT_EQ(edge, 1);

  // Laser: output line 1 (IO_MODE bits 8-9 = 1, level in IoStatus bit 8) or the strobe.
  EXPECT_EQ(a.LaserModeSet(1), 1);
  EXPECT_EQ(Register(29) & 0x0300, 0x0100);
  EXPECT_EQ(Register(30) & 0x0100, 0x0100);
  EXPECT_EQ(a.LaserModeSet(0), 1);
  EXPECT_EQ(Register(30) & 0x0100, 0);
  EXPECT_EQ(a.LaserMode(), 0);
  EXPECT_EQ(a.LaserModeSet(2), 1);
  EXPECT_EQ(Register(29) & 0x0300, 0);
  EXPECT_EQ(a.LaserMode(), 2);
}

// A profile of the ramp and step seen through a region that starts at
// column 0: a point on the surface in every column.
void ExpectProfileOfTheRegion(const Collector::Profile& p, int columns) {
  ASSERT_EQ(p.points, columns);
  for (int c = 0; c < columns; ++c) {
    ASSERT_EQ(p.x[static_cast<size_t>(c)], kXScale * c) << "column " << c;
    ASSERT_NEAR(p.z[static_cast<size_t>(c)], SurfaceZ(p.x[static_cast<size_t>(c)]), kZScale) << "column " << c;
  }
}

// A parameter block carries a capture window, which on a 3D camera is the
// 3D region: a load between two acquisitions gives it to the camera and to
// the 3D library alike, so the next acquisition's ring and the library's
// frames are of one size and its profiles are those of the region.
TEST_F(Acquisition3DTest, ALoadBetweenAcquisitionsGivesTheRegionToCameraAndLibraryAlike) {
  zvc_test::TempFolder folder;
  const std::string file = folder.File("region.par");
  struct Case {
    const char* what;
    std::function<int(CDevice&)> save, load;
  };
  const Case cases[] = {
      {"from a file", [&](CDevice& d) { return d.SaveParamToFile(file.c_str()); },
       [&](CDevice& d) { return d.LoadParamFromFile(file.c_str()); }},
      {"from the camera", [](CDevice& d) { return d.ParamProgram(); },
       [](CDevice& d) { return d.LoadParamFromCamera(); }},
  };
  // Rows 60..107 of the window hold the ramp's left half (rows 100..84).
  constexpr int kRegionRow = 60, kRegionWidth = 128, kRegionHeight = 48;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_manager.reset();
    ZVCSim_Reset();
    m_seen.Clear();
    Acquisition3D& a = SetUp3D(2);
    ASSERT_EQ(a.Set3DRoi(0, kRegionRow, kRegionWidth, kRegionHeight), 1);
    ASSERT_EQ(c.save(*m_device), 1);
    ASSERT_EQ(a.Set3DRoi(0, 0, 256, 96), 1);
    ASSERT_EQ(c.load(*m_device), 1);

    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
    EXPECT_TRUE(x == 0 && y == kRegionRow && w == kRegionWidth && h == kRegionHeight)
        << x << "," << y << " " << w << "x" << h;
    float xMax = 0, zMax = 0;
    EXPECT_EQ(a.GetMeasurementRange(nullptr, &xMax, nullptr, &zMax), 1);
    EXPECT_EQ(xMax, kXScale * (kRegionWidth - 1)) << "the library has the region loaded";
    EXPECT_EQ(zMax, kZScale * (kHeight - 1 - kRegionRow));

    a.SetObliterateInvalidData(false);
    Register(a);
    ASSERT_EQ(a.StartAcquisition(), 1);
    Scan(2);
    EXPECT_EQ(a.StopAcquisition(), 1);
    std::lock_guard<std::mutex> lock(m_seen.mutex);
    for (const auto& p : m_seen.profiles) ExpectProfileOfTheRegion(p, kRegionWidth);
  }
}

// A block whose capture window is no region of the 3D window (outside it,
// skipping or binning, empty) is refused whole: neither the region nor any
// other setting of the block is applied.
TEST_F(Acquisition3DTest, ALoadWhoseWindowIsNoRegionOfThe3DWindowChangesNothing) {
  zvc_test::TempFolder folder;
  const std::string file = folder.File("window.par");
  Acquisition3D& a = SetUp3D(2);
  ASSERT_EQ(a.Set3DRoi(8, 16, 96, 32), 1);
  const int contrast = m_device->Corrections().Contrast();
  zvc::ParamBlock saved{};
  ASSERT_EQ(m_device->CollectParam(&saved), 1);
  struct Case {
    const char* what;
    zvc::ParamFieldOfView window;  // relative to the 3D window, made absolute below
    int ret;
  };
  constexpr int kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {"left of the window", {-8, 0, 128, 64, 0}, -23},
      {"above the window", {0, -1, 128, 64, 0}, -23},
      {"past its right edge", {kWidth - 64, 0, 128, 64, 0}, -23},
      {"past its bottom", {0, kHeight - 8, 128, 16, 0}, -23},
      {"skipping", {0, 0, 128, 64, 1}, -23},
      {"empty", {0, 0, 0, 64, 0}, -23},
      {"the largest sizes", {0, 0, kMax, kMax, 0}, -23},
      {"the smallest start", {kMin, kMin, 128, 64, 0}, -23},
      {"the largest start", {kMax, kMax, 128, 64, 0}, -23},
      {"inside", {16, 8, 128, 64, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zvc::ParamBlock block = saved;
    // Wrapped, as a stored block may hold any value.
    block.captureFov.nColStart = static_cast<int32_t>(static_cast<uint32_t>(c.window.nColStart) + kWindowCol);
    block.captureFov.nRowStart = static_cast<int32_t>(static_cast<uint32_t>(c.window.nRowStart) + kWindowRow);
    block.captureFov.nColSize = c.window.nColSize;
    block.captureFov.nRowSize = c.window.nRowSize;
    block.captureFov.nAddressMode = c.window.nAddressMode;
    block.nContrast = contrast + 9;
    zvc_test::WriteBytes(file, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&block),
                                                    reinterpret_cast<const uint8_t*>(&block) + sizeof block));
    EXPECT_EQ(m_device->LoadParamFromFile(file.c_str()), c.ret);
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(a.Get3DRoi(&x, &y, &w, &h), 1);
    float xMin = -1;
    EXPECT_EQ(a.GetMeasurementRange(&xMin, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(xMin, kXScale * x) << "the library has the camera's region";
    if (c.ret != 1) {
      EXPECT_TRUE(x == 8 && y == 16 && w == 96 && h == 32) << x << "," << y << " " << w << "x" << h;
      EXPECT_EQ(m_device->Corrections().Contrast(), contrast) << "nothing of the block applied";
    } else {
      EXPECT_TRUE(x == 16 && y == 8 && w == 128 && h == 64) << x << "," << y << " " << w << "x" << h;
      EXPECT_EQ(m_device->Corrections().Contrast(), contrast + 9);
    }
  }
}

// The start hands the 3D library the region of the window its ring is made
// for, whatever changed the camera's window since: frames of another size
// never reach the library. A window that is no region of the 3D window
// starts nothing.
TEST_F(Acquisition3DTest, TheStartConvertsFramesOfTheWindowItsRingIsMadeFor) {
  Acquisition3D& a = SetUp3D(2);
  a.SetObliterateInvalidData(false);
  Register(a);
  struct Case {
    const char* what;
    int col, row, width, height;
    int ret;
  };
  const Case cases[] = {
      {"a smaller region", kWindowCol, kWindowRow + 60, 128, 48, 1},
      {"over the 3D window's edge", kWindowCol + kWidth - 64, kWindowRow, 128, 64, -26},
      {"beyond the 3D window", kWindowCol + kWidth, kWindowRow, 128, 64, -26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_seen.Clear();
    // Past every check of the 3D region, as no application call can.
    ASSERT_EQ(m_device->CaptureSetFieldOfView(c.col, c.row, c.width, c.height, 0, 0, 1), 1);
    ASSERT_EQ(a.StartAcquisition(), c.ret);
    if (c.ret != 1) {
      EXPECT_FALSE(a.IsAcquiring());
      continue;
    }
    Scan(2);
    EXPECT_EQ(a.StopAcquisition(), 1);
    std::lock_guard<std::mutex> lock(m_seen.mutex);
    for (const auto& p : m_seen.profiles) ExpectProfileOfTheRegion(p, c.width);
  }
}

}  // namespace
