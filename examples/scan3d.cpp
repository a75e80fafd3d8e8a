// 3D scan demo: a simulated laser-profile camera scans a known object (a
// ramp with a step on it), the library turns its frames into profiles and
// a point cloud, and the cloud is saved as a PCD file.
// Usage: zvc_scan3d [--profiles N] [OUTPUT.pcd]   (default: zvc_scan3d_output/scan.pcd)
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"

namespace {

// The camera: an IMX174 monochrome sensor behind the FPGA that reads 3D
// frames, a 512 x 128 window, 0.1 mm per column and 0.05 mm per row.
constexpr int kDeviceType = 107;
constexpr int kFirmware = 0x1418;
constexpr int kFpga = 0x1B02;
constexpr int kWidth = 512, kHeight = 128;

// The object: a ramp rising one row every 16 columns, and on it a block
// 40 rows high from column 320 on.
constexpr ZVCSim3DSurface kObject{100.0f, -1.0f / 16, 320, -40.0f, 230, 6};

struct Cloud {
  std::mutex mutex;
  std::condition_variable arrived;
  bool done = false;
  int profiles = 0;
  std::vector<float> x, y, z;
};

void OnProfile(int, int points, float y, int index, float*, float*, int lost, void*) {
  if (index % 50 == 0) std::printf("  profile %3d: %d points at y = %.2f mm, %d frames lost\n", index, points, y, lost);
}

void OnPointCloud(int, int points, int profiles, float* x, float* y, float* z, int lost, void* context) {
  auto* cloud = static_cast<Cloud*>(context);
  std::lock_guard<std::mutex> lock(cloud->mutex);
  if (cloud->done) return;  // the first cloud is the one saved
  cloud->x.assign(x, x + points);
  cloud->y.assign(y, y + points);
  cloud->z.assign(z, z + points);
  cloud->profiles = profiles;
  cloud->done = true;
  std::printf("  point cloud: %d points of %d profiles, %d frames lost\n", points, profiles, lost);
  cloud->arrived.notify_all();
}

bool Plug3DCamera() {
  ZVCSim3DCamera camera{};
  camera.colStart = 400;
  camera.rowStart = 500;
  camera.width = kWidth;
  camera.height = kHeight;
  camera.rangeMax[0] = 51200;  // um
  camera.rangeMax[1] = 6400;
  camera.rangeMax[2] = 120000;
  camera.xScale = 0.1f;
  camera.zScale = 0.05f;
  std::snprintf(camera.name, sizeof camera.name, "simulated profile camera");
  return ZVCSim_PlugCamera(0, kDeviceType, 31, kFirmware, kFpga) == 1 && ZVCSim_Make3DCamera(0, &camera) == 1 &&
         ZVCSim_Set3DSurface(0, &kObject) == 1;
}

int Fail(const char* what, int ret) {
  char text[128] = {};
  ZVC_GetErrorInfo(ret, text);
  std::fprintf(stderr, "%s failed: %d (%s)\n", what, ret, text);
  ZVC3D_UnInitial();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output = "zvc_scan3d_output/scan.pcd";
  int profiles = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "usage: zvc_scan3d [--profiles N] [OUTPUT.pcd]\n\n"
          "Scans a simulated ramp with a block on it with a simulated 3D camera\n"
          "and saves the first point cloud (N profiles, default 200) as an ASCII\n"
          "PCD file (default: zvc_scan3d_output/scan.pcd).\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--profiles") == 0 && i + 1 < argc) {
      profiles = std::atoi(argv[++i]);
    } else {
      output = argv[i];
    }
  }
  if (output == "zvc_scan3d_output/scan.pcd") mkdir("zvc_scan3d_output", 0755);

  if (!Plug3DCamera()) {
    std::fprintf(stderr, "the simulated camera could not be plugged\n");
    return 1;
  }
  int ret = ZVC3D_Inital();
  if (ret != RET_SUCCESS) return Fail("3D set-up", ret);
  char name[65] = {};
  int columns = 0, rows = 0;
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
  ZVC3D_GetCameraName(0, name);
  ZVC3D_GetRoiMax(0, &columns, &rows);
  ZVC3D_GetMeasurementRange(0, &xMin, &xMax, &zMin, &zMax);
  std::printf("camera \"%s\": %d x %d, X %.1f..%.1f mm, Z %.2f..%.2f mm\n", name, columns, rows, xMin, xMax, zMin,
              zMax);

  if ((ret = ZVC3D_SetMaxNumberOfProfilesToCapture(0, profiles)) != RET_SUCCESS) return Fail("profile count", ret);
  ZVC3D_SetDataTriggerMode(0, 0);  // free run: a profile per frame
  ZVC3D_SetYResolution(0, 0.2f);   // mm the object moves per profile
  ZVC3D_Set3DLaserLineBrightnessThreshold(0, 40);
  Cloud cloud;
  ZVC3D_RegisterProfileDataCB(0, OnProfile, nullptr);
  ZVC3D_RegisterPointCloudDataCB(0, OnPointCloud, &cloud);
  std::printf("scanning %d profiles\n", profiles);
  if ((ret = ZVC3D_StartAcquisition(0)) != RET_SUCCESS) return Fail("start", ret);
  bool scanned;
  {
    std::unique_lock<std::mutex> lock(cloud.mutex);
    scanned = cloud.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return cloud.done; });
  }
  ZVC3D_StopAcquisition(0);
  if (!scanned) return Fail("the scan", RET_TIMEOUT);
  float rate = 0;
  ZVC3D_GetTransmissionRate(0, &rate);
  std::printf("frames per second: %.0f\n", rate);

  ret = ZVC3D_HelperSaveToPCD(static_cast<int>(cloud.x.size()), 1, cloud.x.data(), cloud.y.data(), cloud.z.data(),
                              output.c_str());
  std::printf("%s: %d\n", output.c_str(), ret);
  ZVC3D_UnInitial();
  return ret == RET_SUCCESS ? 0 : 1;
}
