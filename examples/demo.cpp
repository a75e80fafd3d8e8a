// Demo: plugs two simulated cameras, opens the library and reports what it
// finds.
#include <cstdio>

#include "ZVCApi.h"
#include "ZVCSim.h"

int main() {
  // Two cameras as a development machine without hardware would have them:
  // an IMX174 colour camera at path 0 and a second one at path 3.
  ZVCSim_PlugCamera(0, 64, 17, 0x0818, 0x1803);
  ZVCSim_PlugCamera(3, 64, 42, 0x0818, 0x1803);

  if (ZVC_Init() != RET_SUCCESS) {
    std::fprintf(stderr, "ZVC_Init failed\n");
    return 1;
  }
  int major = 0, minor = 0, build = 0, revision = 0;
  ZVC_GetVersion(&major, &minor, &build, &revision);
  const int count = ZVC_DeviceGetCount();
  std::printf("library version %d.%d.%d.%d\n", major, minor, build, revision);
  std::printf("cameras found: %d\n", count);
  for (int index = 0; index < count; ++index) {
    int type = 0, serial = 0;
    uint16_t firmware = 0;
    if (ZVC_DeviceGetInformation(index, &type, &serial, &firmware) == RET_SUCCESS) {
      std::printf("camera index %d: device type %d, serial %d, firmware %d.%d\n", index, type, serial, firmware >> 8,
                  firmware & 0xFF);
    } else {
      std::printf("camera index %d: no answer\n", index);
    }
  }
  ZVC_UnInit();
  return count == 2 ? 0 : 1;
}
