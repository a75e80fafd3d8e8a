// Demo: plugs simulated cameras, opens the library, sets exposure and gain,
// captures a raw and a colour frame from each camera and saves them as BMP,
// JPEG and TIFF files, then records two seconds of the first camera's live
// preview into an AVI file and says how long it plays. Run it with --help
// for its options.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"

namespace {

uint32_t Checksum(const std::vector<uint8_t>& data) {
  uint32_t sum = 0;
  for (uint8_t byte : data) sum = sum * 31 + byte;
  return sum;
}

void SaveImages(const std::string& folder, const std::string& stem, const std::vector<uint8_t>& image, int width,
                int height, int bitCount) {
  const std::string bmp = folder + "/" + stem + ".bmp";
  const std::string jpg = folder + "/" + stem + ".jpg";
  const std::string tif = folder + "/" + stem + ".tif";
  std::printf("    %s: %d\n", bmp.c_str(), ZVC_HelperSaveToBmp(image.data(), width, height, bitCount, bmp.c_str()));
  std::printf("    %s: %d\n", jpg.c_str(), ZVC_HelperSaveToJpg(image.data(), width, height, bitCount, 90, jpg.c_str()));
  std::printf("    %s: %d\n", tif.c_str(),
              ZVC_HelperSaveToTiff(image.data(), width, height, 8, bitCount / 8, tif.c_str()));
}

int ShownFrames(int index) {
  int captured = 0, shown = 0;
  ZVC_GetPreviewFrameCount(index, &captured, &shown);
  return shown;
}

// The AVI compressor is the user's stored choice (the file zvcapi/user.reg
// under $XDG_CONFIG_HOME or ~/.config). The demo keeps a choice of its own
// in its output folder, Motion JPEG, and leaves the user's alone.
void ChooseMotionJpeg(const std::string& folder) {
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  mkdir((folder + "/zvcapi").c_str(), 0700);
  std::ofstream(folder + "/zvcapi/user.reg") << "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n"
                                                "\"fccHandler\"=dword:47504a4d\n"  // "MJPG"
                                                "\"dwQuality\"=dword:00001f40\n";  // 8000 of 10000
}

// Two seconds of the live preview into an AVI file that plays at 25 frames
// per second. A camera with a fixed frame rate runs at that rate, so the
// file lasts as long as the recording; one without runs at its own pace,
// and the file lasts as long as its frames take at 25 per second. The demo
// says which, and what the file holds.
bool RecordPreview(int index, const std::string& path) {
  constexpr float kFps = 25.0f;
  int rateRet = ZVC_TriggerModeSet(index, ZVC_TRIGGER_FIXFRAMERATE);
  if (rateRet == RET_SUCCESS) rateRet = ZVC_SetFixedFrameRateEx(index, kFps);
  float cameraFps = 0.0f;
  if (rateRet == RET_SUCCESS && ZVC_GetFixedFrameRateEx(index, &cameraFps) == RET_SUCCESS) {
    std::printf("  the camera runs at a fixed %.2f frames per second\n", cameraFps);
  } else {
    std::printf("  the camera has no fixed frame rate (%d): it runs at its own pace\n", rateRet);
  }
  if (ZVC_PreviewStart(index, true) != RET_SUCCESS) return false;
  const int startRet = ZVC_RecordStartEx(index, true, kFps, path.c_str(), false);
  const int first = ShownFrames(index);
  if (startRet == RET_SUCCESS) std::this_thread::sleep_for(std::chrono::seconds(2));
  const int stopRet = ZVC_RecordStart(index, false, 0.0f, nullptr);
  const int frames = ShownFrames(index) - first;
  ZVC_PreviewStart(index, false);
  ZVC_TriggerModeSet(index, ZVC_TRIGGER_INTERNAL);
  std::printf("  2 s of preview as Motion JPEG: %s: %d, stop: %d\n", path.c_str(), startRet, stopRet);
  if (startRet == RET_SUCCESS) {
    std::printf("  about %d frames, which the file plays in %.2f s at %.0f frames per second\n", frames, frames / kFps,
                kFps);
  }
  return startRet == RET_SUCCESS && stopRet == RET_SUCCESS;
}

// One camera model of each sensor family the simulated driver offers.
struct CameraModel {
  int deviceType;
  const char* family;
};
constexpr CameraModel kModels[] = {
    {0, "MT9M001"},   {10, "CMOS2592"}, {3, "CMOS2048"},        {36, "MT9V034"},         {56, "CMOS1280"},
    {110, "TestCam"}, {86, "IMX174"},   {94, "IMX250"},         {119, "IMX265"},         {113, "IMX287"},
    {115, "IMX290"},  {102, "IMX183"},  {96, "IMX226"},         {88, "CMOS3096"},        {17, "AR0130"},
    {62, "MT9M031"},  {58, "EV76C560"}, {117, "ISG1307"},       {111, "ISG4006A"},       {108, "ISG4006"},
    {54, "CMOS4608"}, {46, "CCD1628"},  {98, "DR2K line scan"}, {100, "DR4K line scan"},
};

void PrintUsage() {
  std::printf(
      "usage: zvc_demo [--camera TYPE] [OUTPUT_FOLDER]\n"
      "       zvc_demo --list | --help\n\n"
      "Plugs simulated cameras (by default an IMX174 colour camera and its\n"
      "monochrome sibling), sets exposure and gain, captures a raw and a colour\n"
      "frame from each and saves them as BMP, JPEG and TIFF files in\n"
      "OUTPUT_FOLDER (default: zvc_demo_output), then records two seconds of\n"
      "the first camera's live preview there as an AVI file.\n\n"
      "  --camera TYPE  one simulated camera of this device type instead\n"
      "  --list         the camera models the simulated driver offers\n");
}

void PrintModels() {
  std::printf("device type  sensor family\n");
  for (const CameraModel& m : kModels) std::printf("%11d  %s\n", m.deviceType, m.family);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "zvc_demo_output";
  int cameraType = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage();
      return 0;
    } else if (arg == "--list") {
      PrintModels();
      return 0;
    } else if (arg == "--camera" && i + 1 < argc) {
      cameraType = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "zvc_demo: unknown option %s\n\n", arg.c_str());
      PrintUsage();
      return 2;
    } else {
      folder = arg;
    }
  }
  mkdir(folder.c_str(), 0755);
  char absolute[PATH_MAX];
  if (realpath(folder.c_str(), absolute) != nullptr) folder = absolute;
  std::printf("images go to %s\n", folder.c_str());
  ChooseMotionJpeg(folder);

  int expected = 2;
  if (cameraType >= 0) {
    expected = 1;
    ZVCSim_PlugCamera(0, cameraType, 17, 0x1418, 0x1803);
    ZVCSim_SetEepromType(0, 1);
    ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0);
  } else {
    // Two cameras as a development machine without hardware would have them:
    // an IMX174 colour camera at path 0 and its monochrome sibling at path 3.
    ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803);
    ZVCSim_PlugCamera(3, 87, 42, 0x1418, 0x1803);
    ZVCSim_SetEepromType(0, 1);
    ZVCSim_SetEepromType(3, 1);
    // What the cameras look at: colour bars and a gradient.
    ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0);
    ZVCSim_SetScene(3, ZVCSIM_SCENE_GRADIENT, 0);
  }

  if (ZVC_Init() != RET_SUCCESS) {
    std::fprintf(stderr, "ZVC_Init failed\n");
    return 1;
  }
  int major = 0, minor = 0, build = 0, revision = 0;
  ZVC_GetVersion(&major, &minor, &build, &revision);
  const int count = ZVC_DeviceGetCount();
  std::printf("library version %d.%d.%d.%d\n", major, minor, build, revision);
  std::printf("cameras found: %d\n", count);
  int failures = 0;
  for (int index = 0; index < count; ++index) {
    int type = 0, serial = 0;
    uint16_t firmware = 0;
    if (ZVC_DeviceGetInformation(index, &type, &serial, &firmware) != RET_SUCCESS) {
      std::printf("camera index %d: no answer\n", index);
      ++failures;
      continue;
    }
    std::printf("camera index %d: device type %d, serial %d, firmware %d.%d\n", index, type, serial, firmware >> 8,
                firmware & 0xFF);
    // Exposure and gain before the captures, read back as the camera took them.
    const int exposureRet = ZVC_ExposureTimeSet(index, 20.0f);
    int gainMin = 0, gainMax = 0;
    ZVC_GetParamRange(index, ZVC_RED, &gainMin, &gainMax);
    const int gainRet = ZVC_SetParam(index, ZVC_RED, (gainMin + gainMax) / 4);
    float exposureMs = 0.0f;
    int gain = 0;
    ZVC_ExposureTimeGet(index, &exposureMs);
    ZVC_GetParam(index, ZVC_RED, &gain);
    std::printf("  exposure %.3f ms (set: %d), gain %d of %d..%d (set: %d)\n", exposureMs, exposureRet, gain, gainMin,
                gainMax, gainRet);
    int width = 0, height = 0, bitCount = 0;
    ZVC_CaptureGetSizeEx(index, &width, &height, &bitCount);
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
    std::vector<uint8_t> colour(static_cast<size_t>(width) * height * bitCount / 8);
    const int rawRet = ZVC_CaptureRawData(index, raw.data());
    const int colourRet = ZVC_CaptureRgbData(index, colour.data());
    std::printf("  raw frame    %d x %d x 8 bits: %d, checksum %08x\n", width, height, rawRet, Checksum(raw));
    std::printf("  colour frame %d x %d x %d bits: %d, checksum %08x\n", width, height, bitCount, colourRet,
                Checksum(colour));
    if (rawRet != RET_SUCCESS || colourRet != RET_SUCCESS) {
      ++failures;
      continue;
    }
    const std::string stem = "camera" + std::to_string(index);
    SaveImages(folder, stem + "_raw", raw, width, height, 8);
    SaveImages(folder, stem + "_colour", colour, width, height, bitCount);
  }
  if (count > 0) {
    std::printf("camera index 0: live preview\n");
    if (!RecordPreview(0, folder + "/camera0_preview.avi")) ++failures;
  }
  ZVC_UnInit();
  return failures == 0 && count == expected ? 0 : 1;
}
