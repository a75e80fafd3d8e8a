// A simulated 3D laser-profile camera for the threaded tests: its run
// parameters stored in its EEPROM and a flat surface under the laser.
#pragma once

#include <gtest/gtest.h>

#include "ZVCSim.h"

namespace laser_camera {

constexpr int kType = 107;  // IMX174 mono with the capture-control FPGA (27.x)
constexpr int kFpga = 0x1B02;

inline void Plug(int path) {
  ASSERT_EQ(ZVCSim_PlugCamera(path, kType, 5, 0x1418, kFpga), 1);
  ZVCSim3DCamera camera{};
  camera.colStart = 64;
  camera.rowStart = 200;
  camera.width = 256;
  camera.height = 96;
  camera.rangeMax[0] = 64000;
  camera.xScale = 0.25f;
  camera.zScale = 0.125f;
  ASSERT_EQ(ZVCSim_Make3DCamera(path, &camera), 1);
  const ZVCSim3DSurface flat{40.0f, 0.0f, 256, 0.0f, 200, 0};
  ASSERT_EQ(ZVCSim_Set3DSurface(path, &flat), 1);
}

}  // namespace laser_camera
