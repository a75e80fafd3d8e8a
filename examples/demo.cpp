// Demo: plugs two simulated cameras, opens the library, captures a raw and a
// colour frame from each camera and saves them as BMP, JPEG and TIFF files.
// Usage: zvc_demo [output folder]   (default: zvc_demo_output)
#include <sys/stat.h>

#include <cstdio>
#include <string>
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
  std::printf("    %s: %d\n", jpg.c_str(),
              ZVC_HelperSaveToJpg(image.data(), width, height, bitCount, 90, jpg.c_str()));
  std::printf("    %s: %d\n", tif.c_str(),
              ZVC_HelperSaveToTiff(image.data(), width, height, 8, bitCount / 8, tif.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "zvc_demo_output";
  mkdir(folder.c_str(), 0755);

  // Two cameras as a development machine without hardware would have them:
  // an IMX174 colour camera at path 0 and its monochrome sibling at path 3.
  ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803);
  ZVCSim_PlugCamera(3, 87, 42, 0x1418, 0x1803);
  ZVCSim_SetEepromType(0, 1);
  ZVCSim_SetEepromType(3, 1);
  // What the cameras look at: colour bars and a gradient.
  ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0);
  ZVCSim_SetScene(3, ZVCSIM_SCENE_GRADIENT, 0);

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
  ZVC_UnInit();
  return failures == 0 && count == 2 ? 0 : 1;
}
