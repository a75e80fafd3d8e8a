// The CCD cameras (device types 46-51, 90, 91): the frame is fixed by the
// type and no sensor register is reachable; exposure and gains are
// parameters of the analog front end (request 0x27), which the camera keeps
// as written.
#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

bool CcdFrame(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  const int type = camera.Identity().deviceType;
  const bool large = type == 48 || type == 49;
  *width = large ? 1628 : 1360;
  *height = large ? 1236 : 1024;
  return true;
}

constexpr SensorModel kCcdModel{CcdFrame, nullptr, nullptr, false};

SensorProfile Ccd(int bayer) {
  SensorProfile profile{"CCD1628", {}, {0, 0, 0, 0, 0, 0}, 12, bayer, 0, 0, 0, 0};
  profile.model = &kCcdModel;
  return profile;
}

}  // namespace

const SensorProfile* CcdSensorProfile(int deviceType) {
  // Colour cameras by the pattern of their sensor word; the others are
  // monochrome.
  static const SensorProfile kGrbg = Ccd(1), kRggb = Ccd(2), kMono = Ccd(-1);
  switch (deviceType) {
    case 46:
    case 48: return &kGrbg;
    case 50:
    case 90: return &kRggb;
    case 47:
    case 49:
    case 51:
    case 91: return &kMono;
    default: return nullptr;
  }
}

}  // namespace zvcsim
