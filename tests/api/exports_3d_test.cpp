// The ZVC3D_ exports end to end on simulated laser-profile cameras: the
// family's set-up and refusals, a scan saved as a point-cloud file, the
// entry and exit lines, and a library that cannot load without the 3D
// computation library.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "api/pcd_reader.h"
#include "api/probe_runner.h"

namespace {

// Drives the ZVC3D_ exports against a simulated laser-profile camera that Plug3DCamera plugs and
// shapes, whose laser line follows kSurface and whose heights SurfaceZ recomputes from X. The
// tests cover how ZVC3D_Inital answers for mixed 2D and 3D cameras, what the family returns before
// ZVC_Init and without the 3D set-up, range checks on settings, a triggered scan compared point by
// point with the surface and saved as a PCD file, the log lines, and loading without the 3D
// library. They also cover the Y and lost-frame counts per trigger period. Callbacks arrive on the
// library's threads and append under a mutex, so tests that take frames wait on a condition
// variable before reading.
constexpr int k3DType = 107;  // IMX174 mono with the capture-control FPGA (27.x)
constexpr int k3DFpga = 0x1B02;
// The window every 3D camera here gets; a profile has kWidth points and GetRoiMax must answer
// these two values.
constexpr int kWidth = 256, kHeight = 96;
// The scales given to the simulated camera for turning columns into X and rows into Z; SurfaceZ
// divides X by kXScale to get the column back, so x = 10 gives column 40.
constexpr float kXScale = 0.25f, kZScale = 0.125f;
// A ramp rising a row every 8 columns and a step 30 rows up from column 128.
constexpr ZVCSim3DSurface kSurface{80.0f, -0.125f, 128, -30.0f, 200, 0};

// Plugs a type-107 camera at the path, makes it 3D with a kWidth by kHeight window at column 64,
// row 200, and lays kSurface under its laser. The ASSERTs end only this void helper on failure,
// not the calling test.
void Plug3DCamera(int path, int serial = 5) {
  ASSERT_EQ(ZVCSim_PlugCamera(path, k3DType, serial, 0x1418, k3DFpga), 1);
  ZVCSim3DCamera camera{};
  camera.colStart = 64;
  camera.rowStart = 200;
  camera.width = kWidth;
  camera.height = kHeight;
  // The first measurement-range maximum, which GetMeasurementRangeMax must read back unchanged.
  camera.rangeMax[0] = 64000;
  camera.xScale = kXScale;
  camera.zScale = kZScale;
  ASSERT_EQ(ZVCSim_Make3DCamera(path, &camera), 1);
  ASSERT_EQ(ZVCSim_Set3DSurface(path, &kSurface), 1);
}

// The height the scan should report at X: X to the nearest column, the surface's row at that
// column, then the row flipped into Z. For example x = 10 gives column 40 and, from row 80 with
// slope -0.125, row 75, so Z = 0.125 × (95 − 75) = 2.5; x = 32 gives column 128, where the step
// applies: row 80 − 16 − 30 = 34 and Z = 0.125 × 61 = 7.625.
float SurfaceZ(float x) {
  const int column = static_cast<int>(std::lround(x / kXScale));
  const double row = kSurface.row + kSurface.slope * column + (column >= kSurface.stepColumn ? kSurface.stepRows : 0);
  // Image rows grow downward, so a line nearer the top (a smaller row) is a greater height.
  return static_cast<float>(kZScale * (kHeight - 1 - row));
}

class Exports3D : public LibraryTest {};

// Inital sets up every camera but returns the code of the last one handled: -9 from the 2D camera
// at index 1, although the 3D camera at index 0 is set up, as its flag and its held window show.
TEST_F(Exports3D, InitalSetsUpEvery3DCameraAndAnswersTheLastCamerasCode) {
  Plug3DCamera(0);
  // The 2D camera gets EEPROM type 1 on the next line, a chip that holds no run parameters, which
  // is where the -9 comes from.
  ASSERT_EQ(ZVCSim_PlugCamera(1, 86, 9, 0x1418, 0x1803), 1);  // a 2D camera: no run parameters
  ASSERT_EQ(ZVCSim_SetEepromType(1, 1), 1);
  EXPECT_EQ(ZVC3D_Inital(), -9);
  // Each flag starts as the opposite of its expected answer, so a call that writes nothing fails
  // the check.
  bool is3D[2] = {false, true};
  EXPECT_EQ(ZVC3D_Is3DCamera(0, &is3D[0]), 1);
  EXPECT_EQ(ZVC3D_Is3DCamera(1, &is3D[1]), 1);
  EXPECT_TRUE(is3D[0]);
  EXPECT_FALSE(is3D[1]);
  EXPECT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 128, 64, 0, 0), -23) << "the 3D set-up owns the window";
  EXPECT_EQ(ZVC3D_UnInitial(), 1);

  // The order reversed: the 3D camera's answer is the last.
  ZVCSim_Reset();
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 9, 0x1418, 0x1803), 1);
  Plug3DCamera(1);
  EXPECT_EQ(ZVC3D_Inital(), 1);
  EXPECT_EQ(ZVC3D_UnInitial(), 1);

  // A manager made by ZVC_Init stays without 3D.
  EXPECT_EQ(ZVC_Init(), 1);
  // Inital still answers 1 over a manager that ZVC_Init already made, yet that manager gains no 3D
  // set-up, as the flag below shows.
  EXPECT_EQ(ZVC3D_Inital(), 1);
  EXPECT_EQ(ZVC3D_Is3DCamera(1, &is3D[1]), 1);
  EXPECT_FALSE(is3D[1]);
}

// A 2D camera as it comes: its EEPROM is the chip its presets name (type 1
// on device type 86), which holds no run parameters.
TEST_F(Exports3D, InitalOnA2DCameraFindsNoRunParameters) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 9, 0x1418, 0x1803), 1);
  EXPECT_EQ(ZVC3D_Inital(), -9);
  // Starts true so that only a written false passes.
  bool is3D = true;
  EXPECT_EQ(ZVC3D_Is3DCamera(0, &is3D), 1);
  EXPECT_FALSE(is3D);
  EXPECT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 128, 64, 0, 0), 1) << "no 3D set-up holds the window";
}

// Before ZVC_Init, GetDeviceCount answers 1 but writes nothing and per-camera calls answer -5.
// After ZVC_Init without the 3D set-up, the 3D settings and Start answer -22, while Stop and
// GetDeviceStatus still answer 1.
TEST_F(Exports3D, FamilyRulesBeforeInitialisationAndWithoutSetUp) {
  Plug3DCamera(0);
  // Sentinels that show whether a call wrote its out-values.
  int count = 77, cols = -1, rows = -1, range[3] = {};
  bool open = true;
  float f[4] = {};
  EXPECT_EQ(ZVC3D_GetDeviceCount(&count), 1);
  EXPECT_EQ(count, 77) << "no manager: nothing written";
  EXPECT_EQ(ZVC3D_GetRoiMax(0, &cols, &rows), -5);
  EXPECT_EQ(ZVC3D_DeviceGetStatus(0, &open), -5);

  // ZVC_Init rather than ZVC3D_Inital: a manager with cameras but no 3D set-up.
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC3D_GetDeviceCount(&count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ZVC3D_GetRoiMax(0, &cols, &rows), -22);
  EXPECT_EQ(ZVC3D_SetRoi(0, 0, 0, 96, 16), -22);
  EXPECT_EQ(ZVC3D_GetMeasurementRangeMax(0, &range[0], &range[1], &range[2]), -22);
  EXPECT_EQ(ZVC3D_GetMeasurementRange(0, &f[0], &f[1], &f[2], &f[3]), -22);
  EXPECT_EQ(ZVC3D_StartAcquisition(0), -22);
  // Stopping a camera that never started is not an error.
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
  EXPECT_EQ(ZVC3D_DeviceGetStatus(0, &open), 1);
  EXPECT_TRUE(open);
  // Index 3 lies past the one plugged camera: -5, and the flag is still written as false.
  EXPECT_EQ(ZVC3D_DeviceGetStatus(3, &open), -5);
  EXPECT_FALSE(open) << "a bad index reads as not open";
  // A bad index answers -5 even when the flag pointer is null.
  EXPECT_EQ(ZVC3D_Is3DCamera(5, nullptr), -5);
}

// A failed query never reads the caller's flag: it may be unwritten, or
// behind an address the caller cannot read (such a read faulted).
TEST_F(Exports3D, AFailedIs3DCameraReadsNothingBehindItsPointer) {
  // A page with no access rights: any read or write through it faults.
  const long page = sysconf(_SC_PAGESIZE);
  void* noAccess = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(noAccess, MAP_FAILED);
  // EXPECT_EXIT runs the call in a child process, which exits with 0 only when the call answers
  // -5; a read of the flag would kill the child with a signal, and the check would fail.
  EXPECT_EXIT(std::_Exit(ZVC3D_Is3DCamera(5, static_cast<bool*>(noAccess)) == -5 ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
  // Unmapped only after the child is done with it.
  munmap(noAccess, static_cast<size_t>(page));
}

// Each setter refuses an out-of-range value with -1, and each accepted value reads back exactly
// through its getter.
TEST_F(Exports3D, SettingsRefuseValuesOutsideTheirRange) {
  Plug3DCamera(0);
  ASSERT_EQ(ZVC3D_Inital(), 1);
  float low = 0, high = 0, step = 0;
  // A low bound above the high bound is refused.
  EXPECT_EQ(ZVC3D_SetZMap(0, 2.0f, 1.0f), -1);
  EXPECT_EQ(ZVC3D_SetZMap(0, 2.0f, 2.0f), 1) << "equal bounds split the range at one height";
  EXPECT_EQ(ZVC3D_GetZMap(0, &low, &high), 1);
  EXPECT_EQ(low, 2.0f);
  EXPECT_EQ(high, 2.0f);
  EXPECT_EQ(ZVC3D_SetYResolution(0, 0.0f), -1);
  // NaN is refused along with zero.
  EXPECT_EQ(ZVC3D_SetYResolution(0, NAN), -1);
  EXPECT_EQ(ZVC3D_SetYResolution(0, 0.25f), 1);
  EXPECT_EQ(ZVC3D_GetYResolution(0, &step), 1);
  EXPECT_EQ(step, 0.25f);
  int profiles = 0, hz = 0, cols = 0, rows = 0, first = 0;
  EXPECT_EQ(ZVC3D_GetMaxNumberOfProfilesToCapture(0, &profiles), 1);
  EXPECT_EQ(profiles, 800) << "the camera's register 68";
  // 0 and 65536 are refused on either side, and 12 is taken.
  EXPECT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, 0), -1);
  EXPECT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, 65536), -1);
  EXPECT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, 12), 1);
  EXPECT_EQ(ZVC3D_GetMaxNumberOfProfilesToCapture(0, &profiles), 1);
  EXPECT_EQ(profiles, 12);
  EXPECT_EQ(ZVC3D_SetDataTriggerInternalFrequency(0, 40), 1);
  EXPECT_EQ(ZVC3D_GetDataTriggerInternalFrequency(0, &hz), 1);
  EXPECT_EQ(hz, 40);
  EXPECT_EQ(ZVC3D_GetRoiMax(0, &cols, &rows), 1);
  EXPECT_EQ(cols, kWidth);
  EXPECT_EQ(rows, kHeight);
  // Null out-pointers are skipped, so only the first maximum is written.
  EXPECT_EQ(ZVC3D_GetMeasurementRangeMax(0, &first, nullptr, nullptr), 1);
  EXPECT_EQ(first, 64000);
  // All four outputs null still answers 1.
  EXPECT_EQ(ZVC3D_GetMeasurementRange(0, nullptr, nullptr, nullptr, nullptr), 1);
  // Unlike Is3DCamera, GetGain zeroes its out-value even when the index is bad, so the -1 sentinel
  // turns into 0.
  int gain = -1;
  EXPECT_EQ(ZVC3D_GetGain(5, &gain), -5);
  EXPECT_EQ(gain, 0) << "written first";
}

// The points of the clouds the callback saw.
struct Clouds {
  // Guards the three vectors, which the callback fills on the library's thread while the test
  // thread reads them.
  std::mutex mutex;
  // Notified after each cloud is stored, so a waiter can recheck its predicate.
  std::condition_variable arrived;
  // One vector per cloud for each axis, all in the order the clouds arrived.
  std::vector<std::vector<float>> x, y, z;
};

// Copies each array into a new vector, so the test can read the points after the callback has
// returned, and asserts that every cloud comes from camera 0.
void OnCloud(int index, int points, int, float* x, float* y, float* z, int, void* context) {
  EXPECT_EQ(index, 0);
  auto* c = static_cast<Clouds*>(context);
  std::lock_guard<std::mutex> lock(c->mutex);
  c->x.emplace_back(x, x + points);
  c->y.emplace_back(y, y + points);
  c->z.emplace_back(z, z + points);
  c->arrived.notify_all();
}

// Five triggered profiles of the known surface come back as one cloud whose Z follows SurfaceZ,
// and that cloud written to a PCD file reads back with the same points.
TEST_F(Exports3D, AScanOfAKnownSurfaceIsSavedAsAPointCloudFile) {
  Plug3DCamera(0);
  ASSERT_EQ(ZVC3D_Inital(), 1);
  constexpr int kProfiles = 5;
  // One cloud is made after every 5 profiles.
  ASSERT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, kProfiles), 1);
  // Data trigger mode 2: each frame comes from a ZVCSim_ExternalTrigger call, as the loop below
  // drives.
  ASSERT_EQ(ZVC3D_SetDataTriggerMode(0, 2), 1);
  ASSERT_EQ(ZVC3D_Set3DLaserLineBrightnessThreshold(0, 30), 1);
  Clouds clouds;
  ASSERT_EQ(ZVC3D_RegisterPointCloudDataCB(0, OnCloud, &clouds), 1);
  ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
  // A callback cannot be replaced while acquisition runs: -6.
  EXPECT_EQ(ZVC3D_RegisterPointCloudDataCB(0, nullptr, nullptr), -6);
  for (int i = 0; i < kProfiles; ++i) {
    // The camera holds a few triggered frames; each waits for a read (the
    // bound only ends a hang).
    int tries = 0;
    while (ZVCSim_ExternalTrigger(0) != 1 && ++tries < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_LT(tries, 60000);
  }
  {
    std::unique_lock<std::mutex> lock(clouds.mutex);
    // Waits up to 60 s for the first cloud; the predicate guards against spurious wake-ups and
    // against a cloud that arrived before the wait began.
    ASSERT_TRUE(clouds.arrived.wait_for(lock, std::chrono::seconds(60), [&] { return !clouds.x.empty(); }));
  }
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);

  const std::vector<float>& x = clouds.x[0];
  // 5 profiles of 256 points each give 1280 points.
  ASSERT_EQ(x.size(), static_cast<size_t>(kProfiles * kWidth));
  // Every point's height must be within one row's Z (0.125) of the surface height at its X.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(clouds.z[0][i], SurfaceZ(x[i]), kZScale) << i;

  // Only its folder is used, as a place to write the file.
  LibraryCopy folder;  // a scratch folder
  const std::string file = folder.Dir() + "/scan.pcd";
  // Saved as a cloud of 1280 by 1, then read back with a reader that fails on any deviation from
  // the format and compared to within 1e-5.
  ASSERT_EQ(ZVC3D_HelperSaveToPCD(static_cast<int>(x.size()), 1, clouds.x[0].data(), clouds.y[0].data(),
                                  clouds.z[0].data(), file.c_str()),
            1);
  PcdCloud read;
  std::string error;
  ASSERT_TRUE(ReadPcdStrictly(file, &read, &error)) << error;
  ASSERT_EQ(read.width, static_cast<int>(x.size()));
  EXPECT_EQ(read.height, 1);
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_NEAR(read.x[i], x[i], 1e-5f);
    ASSERT_NEAR(read.y[i], clouds.y[0][i], 1e-5f);
    ASSERT_NEAR(read.z[i], clouds.z[0][i], 1e-5f);
  }
}

// Runs the scan demo program named by ZVC_SCAN3D_FILE for 20 profiles and checks its file: 20 ×
// 512 points, the ramp's height at the first point, the block's edge and the last profile's Y.
TEST_F(Exports3D, TheScanDemoWritesAPointCloudFileOfItsObject) {
  LibraryCopy folder;  // a scratch folder
  const std::string file = folder.Dir() + "/demo.pcd";
  const std::string command = std::string(ZVC_SCAN3D_FILE) + " --profiles 20 " + file + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  PcdCloud cloud;
  std::string error;
  ASSERT_TRUE(ReadPcdStrictly(file, &cloud, &error)) << error;
  ASSERT_EQ(cloud.width, 20 * 512);
  // Its ramp starts at row 100 of 128 rows of 0.05 mm; the block stands 2 mm on it.
  EXPECT_NEAR(cloud.z[0], 0.05f * 27, 0.05f);
  // Points 319 and 320 straddle the block's edge in the first profile, so their heights differ by
  // the block's 2 mm.
  EXPECT_NEAR(cloud.z[320] - cloud.z[319], 2.0f, 0.05f);
  // The 20th profile is at index 19, so with a Y step of 0.2 its Y is 3.8.
  EXPECT_FLOAT_EQ(cloud.y.back(), 0.2f * 19);

  // Where the point-cloud tools are installed, they read it as well.
  if (std::system("command -v pcl_convert_pcd_ascii_binary > /dev/null 2>&1") != 0) return;
  // Converting the file makes the tool load it and report the point count; 20 × 512 = 10240.
  const std::string convert =
      "pcl_convert_pcd_ascii_binary '" + file + "' '" + folder.Dir() + "/demo-binary.pcd' 1 2>&1";
  FILE* pipe = popen(convert.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  // Collects all of the tool's output, with stderr merged, for the checks and their messages.
  for (char part[256]; std::fgets(part, sizeof part, pipe) != nullptr;) said += part;
  EXPECT_EQ(pclose(pipe), 0) << said;
  EXPECT_NE(said.find("Loaded a point cloud with 10240 points"), std::string::npos) << said;
}

// Calls the exports through a private copy of the library whose configuration enables logging at
// level 0, and looks in its user-call log for each export's entry and exit lines with the logged
// values.
TEST_F(Exports3D, LinesNameTheExportWithItsValues) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  // RTLD_LOCAL loads the copy as its own instance, with its own state and its own log folder in
  // the copy.
  void* api = dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(api, nullptr) << dlerror();
  // Looks an export up in the copy; a missing symbol is flagged with its name, and the null is
  // returned as it is.
  auto get = [&](const char* name) {
    void* f = dlsym(api, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  };
  // ZVC_Init (not ZVC3D_Inital) leaves the camera without the 3D set-up, so GetRoiMax logs
  // nRet=-22 with zeroed outputs.
  Plug3DCamera(0);
  int count = 0, cols = 0, rows = 0;
  bool is3D = false;
  reinterpret_cast<decltype(&ZVC_Init)>(get("ZVC_Init"))();
  reinterpret_cast<decltype(&ZVC3D_GetDeviceCount)>(get("ZVC3D_GetDeviceCount"))(&count);
  reinterpret_cast<decltype(&ZVC3D_Is3DCamera)>(get("ZVC3D_Is3DCamera"))(0, &is3D);
  reinterpret_cast<decltype(&ZVC3D_GetRoiMax)>(get("ZVC3D_GetRoiMax"))(0, &cols, &rows);
  reinterpret_cast<decltype(&ZVC3D_RegisterLiveImageCB)>(get("ZVC3D_RegisterLiveImageCB"))(0, nullptr, nullptr);
  reinterpret_cast<decltype(&ZVC3D_SetZMap)>(get("ZVC3D_SetZMap"))(0, 0.5f, 4.25f);
  reinterpret_cast<decltype(&ZVC3D_SetExposureTime)>(get("ZVC3D_SetExposureTime"))(0, 2.5f);
  reinterpret_cast<decltype(&ZVC3D_SetObliterateInvalidData)>(get("ZVC3D_SetObliterateInvalidData"))(0, false);
  reinterpret_cast<decltype(&ZVC_UnInit)>(get("ZVC_UnInit"))();
  std::string log;
  // The log may span several files whose names start with the prefix; they are joined before
  // searching.
  for (const std::string& name : LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_USERCALL_")) {
    log += LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + name);
  }
  // Each line ends with a carriage return. SetExposureTime and SetObliterateInvalidData are
  // checked by their entry lines alone.
  for (const char* line :
       {"ZVCAPI:: -- ZVC3D_GetDeviceCount(...) pnCount=1\r",
        "ZVCAPI:: -- ZVC3D_Is3DCamera(0,...) pb3DCamera=0 nRet=1\r",
        "ZVCAPI:: -- ZVC3D_GetRoiMax(0) pnColMax=0 pnRowMax=0 nRet=-22\r",
        "ZVCAPI:: ++ ZVC3D_RegisterLiveImageCB(0, ...)\r", "ZVCAPI:: -- ZVC3D_RegisterLiveImageCB(0, ...) nRet=1\r",
        "ZVCAPI:: ++ ZVC3D_SetZMap(0,0.50,4.25)\r", "ZVCAPI:: -- ZVC3D_SetZMap(0) nRet=1\r",
        "ZVCAPI:: ++ ZVC3D_SetExposureTime(0,2.50)\r", "ZVCAPI:: ++ ZVC3D_SetObliterateInvalidData(0)\r"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Loading a copy without the 3D library fails in another process: "init" prints nothing, the exit
// status is non-zero, and stderr names the missing library. With the library, the same run prints
// init=1.
TEST_F(Exports3D, TheLibraryDoesNotLoadWithoutThe3DLibrary) {
  // In another process: this one has the 3D library loaded already.
  LibraryCopy without("", false, /*with3D=*/false);
  int status = 0;
  EXPECT_EQ(without.Run("init", &status), "");
  EXPECT_NE(status, 0);
  EXPECT_NE(without.StandardError().find("libZVC3DApi_x64.so"), std::string::npos) << without.StandardError();

  LibraryCopy with("", false, /*with3D=*/true);
  EXPECT_EQ(with.Run("init"), "init=1\n") << with.StandardError();
}

// What a short run delivered: each frame's Z row, Y, lost frames and
// profile image, and the clouds' points and lost frames.
struct ShortRun {
  // Guards every field below against the callbacks' threads.
  std::mutex mutex;
  std::condition_variable arrived;
  // One Z row per profile, in arrival order.
  std::vector<std::vector<float>> zRows;
  std::vector<float> profileY;
  std::vector<int> profileLost;
  // One profile image per frame, or an empty vector when its shape was not the expected one.
  std::vector<std::vector<uint8_t>> images;
  // The points of all clouds, appended one after another.
  std::vector<float> x, y, z;
  std::vector<int> cloudLost;

  // Waits up to 20 s for done, which runs with the mutex held so it can read the fields directly;
  // false means a timeout.
  template <class Done>
  bool WaitFor(Done&& done) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return done(); });
  }
};

// The height of a profile image; ImageRow maps the Z map onto rows 0 to 255.
constexpr int kProfileImageRows = 256;

// Keeps each profile's Z values, its Y and its count of lost frames.
void OnRunProfile(int, int points, float y, int, float*, float* z, int lost, void* context) {
  auto* r = static_cast<ShortRun*>(context);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->zRows.emplace_back(z, z + points);
  r->profileY.push_back(y);
  r->profileLost.push_back(lost);
  r->arrived.notify_all();
}
// Copies only an 8-bit kWidth by 256 image; any other shape is stored as empty, so the size check
// fails instead of reading past the buffer.
void OnRunImage(int, unsigned char* image, int width, int height, int bits, void* context) {
  auto* r = static_cast<ShortRun*>(context);
  std::lock_guard<std::mutex> lock(r->mutex);
  const bool shaped = width == kWidth && height == kProfileImageRows && bits == 8;
  r->images.emplace_back(shaped ? std::vector<uint8_t>(image, image + kWidth * kProfileImageRows)
                                : std::vector<uint8_t>());
  r->arrived.notify_all();
}
// Appends each cloud's points to the flat vectors and records one lost count per cloud.
void OnRunCloud(int, int points, int, float* x, float* y, float* z, int lost, void* context) {
  auto* r = static_cast<ShortRun*>(context);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->x.insert(r->x.end(), x, x + points);
  r->y.insert(r->y.end(), y, y + points);
  r->z.insert(r->z.end(), z, z + points);
  r->cloudLost.push_back(lost);
  r->arrived.notify_all();
}

// The profile image's row of a height under a Z map.
int ImageRow(float z, float zMin, float zMax) {
  if (z <= zMin) return 0;
  if (z >= zMax) return kProfileImageRows - 1;
  return static_cast<int>(
      (static_cast<double>(z) - zMin) * (kProfileImageRows - 1) / (static_cast<double>(zMax) - zMin) + 0.5);
}

// Z maps, Y steps and thresholds at the ends of their types: a value no
// later step can use is refused and changes nothing; every value taken
// gives a run whose profile images have each point at its row inside the
// image and whose clouds are finite.
TEST_F(Exports3D, ExtremeZMapsYStepsAndThresholdsGiveImagesAndCloudsInsideTheirRange) {
  Plug3DCamera(0);
  ASSERT_EQ(ZVC3D_Inital(), 1);
  // Two profiles make a cloud, so one cloud follows the two triggered frames.
  ASSERT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, 2), 1);
  ASSERT_EQ(ZVC3D_SetDataTriggerMode(0, 2), 1);
  // Invalid points stay in the data and are skipped below by their -1000 height.
  ASSERT_EQ(ZVC3D_SetObliterateInvalidData(0, false), 1);
  struct Settings {
    float zMin, zMax, step;
    int threshold;
  };
  // The settings restored before each case; a refused case must leave these in effect.
  const Settings d{0.0f, 12.0f, 0.5f, 30};
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float most = std::numeric_limits<float>::max(), least = std::numeric_limits<float>::denorm_min();
  const int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  struct Case {
    const char* what;
    Settings asked;
    int ret;
    // The first frame gets id 1 and the second 0x80000001, 2^31 apart.
    bool idsFarApart;  // the second frame 2^31 trigger signals after the first
  };
  // ret is the answer expected from whichever setter the case changes; the other setters get their
  // default values back and answer 1.
  const Case cases[] = {
      {"a wide Z map", {-1e37f, 1e37f, d.step, d.threshold}, 1, false},
      {"the widest Z map", {-most, most, d.step, d.threshold}, 1, false},
      {"equal far bounds", {1e38f, 1e38f, d.step, d.threshold}, 1, false},
      {"an infinite Z map", {-inf, inf, d.step, d.threshold}, -1, false},
      {"an infinite top", {d.zMin, inf, d.step, d.threshold}, -1, false},
      {"a bottom that is no number", {nan, d.zMax, d.step, d.threshold}, -1, false},
      {"reversed bounds", {2.0f, 1.0f, d.step, d.threshold}, -1, false},
      {"an infinite step", {d.zMin, d.zMax, inf, d.threshold}, -1, false},
      {"a step whose Y passes a float", {d.zMin, d.zMax, 1e38f, d.threshold}, -1, false},
      {"a large step over far ids", {d.zMin, d.zMax, 1e28f, d.threshold}, 1, true},
      {"the smallest step", {d.zMin, d.zMax, least, d.threshold}, 1, false},
      {"a step that is no number", {d.zMin, d.zMax, nan, d.threshold}, -1, false},
      {"a negative step", {d.zMin, d.zMax, -1.0f, d.threshold}, -1, false},
      {"the lowest threshold", {d.zMin, d.zMax, d.step, lowest}, 1, false},
      {"the highest threshold", {d.zMin, d.zMax, d.step, highest}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restoring the defaults first makes every case start from the same settings.
    ASSERT_EQ(ZVC3D_SetZMap(0, d.zMin, d.zMax), 1);
    ASSERT_EQ(ZVC3D_SetYResolution(0, d.step), 1);
    ASSERT_EQ(ZVC3D_Set3DLaserLineBrightnessThreshold(0, d.threshold), 1);
    // Only bounds that differ from the default expect ret. For "an infinite step" the Z map is the
    // default, so SetZMap must answer 1 and only SetYResolution answers -1.
    const bool zMapAsked = c.asked.zMin != d.zMin || c.asked.zMax != d.zMax;
    // A NaN step compares unequal to the default, so it counts as asked.
    const bool stepAsked = !(c.asked.step == d.step);
    EXPECT_EQ(ZVC3D_SetZMap(0, c.asked.zMin, c.asked.zMax), zMapAsked ? c.ret : 1);
    EXPECT_EQ(ZVC3D_SetYResolution(0, c.asked.step), stepAsked ? c.ret : 1);
    // The threshold is taken at either end of int.
    EXPECT_EQ(ZVC3D_Set3DLaserLineBrightnessThreshold(0, c.asked.threshold), 1);
    // The settings that should be in effect: the asked ones if they were taken, else the defaults.
    const Settings in = c.ret == 1 ? c.asked : d;
    Settings got{};
    EXPECT_EQ(ZVC3D_GetZMap(0, &got.zMin, &got.zMax), 1);
    EXPECT_EQ(ZVC3D_GetYResolution(0, &got.step), 1);
    EXPECT_EQ(ZVC3D_Get3DLaserLineBrightnessThreshold(0, &got.threshold), 1);
    EXPECT_TRUE(got.zMin == in.zMin && got.zMax == in.zMax && got.step == in.step && got.threshold == in.threshold)
        << "a refused value changes nothing";

    ShortRun run;
    ASSERT_EQ(ZVC3D_RegisterProfileDataCB(0, OnRunProfile, &run), 1);
    ASSERT_EQ(ZVC3D_RegisterProfileImageCB(0, OnRunImage, &run), 1);
    ASSERT_EQ(ZVC3D_RegisterPointCloudDataCB(0, OnRunCloud, &run), 1);
    ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
    // Each frame must produce its image before the next trigger.
    for (size_t frame = 0; frame < 2; ++frame) {
      if (c.idsFarApart) {
        ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, frame == 0 ? 1u : 0x80000001u), 1);
      }
      ASSERT_EQ(ZVCSim_ExternalTrigger(0), 1);
      ASSERT_TRUE(run.WaitFor([&] { return run.images.size() > frame; })) << "frame " << frame;
    }
    ASSERT_TRUE(run.WaitFor([&] { return !run.cloudLost.empty(); }));
    EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);

    std::lock_guard<std::mutex> lock(run.mutex);
    for (size_t frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      const std::vector<float>& z = run.zRows[frame];
      const std::vector<uint8_t>& image = run.images[frame];
      ASSERT_EQ(z.size(), static_cast<size_t>(kWidth));
      ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kProfileImageRows)) << "the image's shape";
      for (int column = 0; column < kWidth; ++column) {
        const float height = z[static_cast<size_t>(column)];
        // -1000 marks a column with no laser point; it has no row in the image.
        if (height == -1000.0f) continue;
        ASSERT_TRUE(std::isfinite(height)) << column;
        const int row = ImageRow(height, in.zMin, in.zMax);
        // The image must mark each point at 255 in the row its height maps to under the Z map in
        // effect.
        ASSERT_EQ(image[static_cast<size_t>(row * kWidth + column)], 255) << "column " << column << " row " << row;
      }
    }
    const size_t valid =
        static_cast<size_t>(std::count_if(run.z.begin(), run.z.end(), [](float z) { return z != -1000.0f; }));
    // At the highest threshold no point is bright enough; otherwise all 2 × 256 = 512 points are
    // valid.
    EXPECT_EQ(valid, in.threshold == highest ? 0u : static_cast<size_t>(2 * kWidth));
    for (size_t i = 0; i < run.x.size(); ++i) {
      ASSERT_TRUE(std::isfinite(run.x[i]) && std::isfinite(run.y[i]) && std::isfinite(run.z[i])) << "point " << i;
    }
    if (c.idsFarApart) {
      // The ids differ by 2^31, so the last Y is 2147483648 × 1e28 ≈ 2.1e37, finite in a float.
      // The refused 1e38 step would give about 2.1e47, past the float range.
      EXPECT_FLOAT_EQ(run.y.back(), static_cast<float>(2147483648.0 * c.asked.step));
      // 2^31 signals make the second frame one after the first, so 2^31 − 1 frames were lost,
      // which is the int maximum.
      EXPECT_EQ(run.cloudLost[0], std::numeric_limits<int>::max()) << "2^31 signals, one frame after the first";
    }
  }
}

// Under the external data trigger the camera makes a frame per trigger
// signal period and its ids count the signals: each profile's Y and lost
// frames and the cloud's lost frames follow the signals, for whole and
// fractional periods, with ids that skip (frames never sent) or repeat
// (nothing lost, never a negative count).
TEST_F(Exports3D, ProfilesCountTriggerSignalsAndLostFramesPerSignalPeriod) {
  // One frame of a case: how its signals are sent and the Y and lost count its profile must
  // report.
  struct Frame {
    uint32_t nextId;  // the id the camera's next signal takes; 0: as it counts
    int signals;      // the signals that make the frame, the last one makes it
    float y;
    int lost;
  };
  // One scan of a case, with the lost count the single cloud must report.
  struct Case {
    const char* what;
    float period;
    bool asDivider;  // set with the 3D data trigger's divider
    std::vector<Frame> scan;
    int cloudLost;
  };
  // Y counts signals since the frame-making signal of the first frame. For 2.5 signals per frame,
  // frames made at signals 3, 5, 8, 10 and 13 give Y values 0, 2, 5, 7 and 10. With one frame per
  // signal, the jump from id 1001 to 1005 reports 3 lost frames (1002 to 1004), and a repeated
  // 1001 gives Y 1 again with nothing lost.
  const Case cases[] = {
      {"a frame a signal", 1.0f, false, {{0, 1, 0, 0}, {0, 1, 1, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 1, 4, 0}}, 0},
      {"a frame a signal, three never sent",
       1.0f,
       false,
       {{0, 1, 0, 0}, {0, 1, 1, 0}, {1005, 1, 5, 3}, {0, 1, 6, 0}, {0, 1, 7, 0}},
       3},
      {"a repeated id", 1.0f, false, {{0, 1, 0, 0}, {0, 1, 1, 0}, {1001, 1, 1, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}}, 0},
      {"a frame every 2 signals",
       2.0f,
       false,
       {{0, 2, 0, 0}, {0, 2, 2, 0}, {0, 2, 4, 0}, {0, 2, 6, 0}, {0, 2, 8, 0}},
       0},
      {"the divider 2, two frames never sent",
       2.0f,
       true,
       {{0, 2, 0, 0}, {0, 2, 2, 0}, {1008, 2, 8, 2}, {0, 2, 10, 0}, {0, 2, 12, 0}},
       2},
      {"a frame every 2.5 signals",
       2.5f,
       false,
       {{0, 3, 0, 0}, {0, 2, 2, 0}, {0, 3, 5, 0}, {0, 2, 7, 0}, {0, 3, 10, 0}},
       0},
      {"every 2.5 signals, two frames never sent",
       2.5f,
       false,
       {{0, 3, 0, 0}, {0, 2, 2, 0}, {1010, 3, 10, 2}, {0, 2, 12, 0}, {0, 3, 15, 0}},
       2},
      {"a frame every 1.5 signals",
       1.5f,
       false,
       {{0, 2, 0, 0}, {0, 1, 1, 0}, {0, 2, 3, 0}, {0, 1, 4, 0}, {0, 2, 6, 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new manager and new simulated cameras, so ids, periods and callbacks
    // do not carry over from the case before.
    ZVC_UnInit();
    ZVCSim_Reset();
    Plug3DCamera(0);
    ASSERT_EQ(ZVC3D_Inital(), 1);
    ASSERT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, static_cast<int>(c.scan.size())), 1);
    // The divider path takes the period as an int through the 3D external trigger parameters; the
    // other path sets a fractional period with ZVC_TriggerSignalPeriodSet.
    ASSERT_EQ(c.asDivider ? ZVC3D_SetDataTriggerExternalTriggerParameters(0, static_cast<int>(c.period), 0, 0, 1)
                          : ZVC_TriggerSignalPeriodSet(0, c.period),
              1);
    ASSERT_EQ(ZVC3D_SetDataTriggerMode(0, 2), 1);
    ShortRun run;
    ASSERT_EQ(ZVC3D_RegisterProfileDataCB(0, OnRunProfile, &run), 1);
    ASSERT_EQ(ZVC3D_RegisterPointCloudDataCB(0, OnRunCloud, &run), 1);
    ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
    // The first signal takes id 1000, which is what the cases' nextId values are measured against.
    ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, 1000), 1);
    for (size_t frame = 0; frame < c.scan.size(); ++frame) {
      SCOPED_TRACE(frame);
      const Frame& f = c.scan[frame];
      if (f.nextId != 0) {
        ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, f.nextId), 1);
      }
      for (int signal = 1; signal <= f.signals; ++signal) {
        // Only the signal that makes a frame answers 1; the signals before it answer 0.
        ASSERT_EQ(ZVCSim_ExternalTrigger(0), signal == f.signals ? 1 : 0) << "signal " << signal;
      }
      ASSERT_TRUE(run.WaitFor([&] { return run.profileY.size() > frame; }));
    }
    ASSERT_TRUE(run.WaitFor([&] { return !run.cloudLost.empty(); }));
    EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);

    std::lock_guard<std::mutex> lock(run.mutex);
    std::vector<float> y;
    std::vector<int> lost;
    for (const Frame& f : c.scan) y.push_back(f.y), lost.push_back(f.lost);
    EXPECT_EQ(run.profileY, y);
    EXPECT_EQ(run.profileLost, lost);
    // The single cloud's lost count is the sum of its profiles' losses.
    EXPECT_EQ(run.cloudLost, std::vector<int>{c.cloudLost});
  }
}

}  // namespace
