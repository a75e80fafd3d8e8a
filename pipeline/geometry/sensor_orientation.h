// How the library turns frames around in software, and the Bayer mode the
// sensor's pattern becomes after it. The sensor keeps and publishes it; the
// capture road and the preview read it once per frame.
#pragma once

namespace zvc {

// The mode in force (bayerMode) moved by the flips and mirrors that reach
// the raw frame (bayerModeEffective).
struct SensorOrientation {
  bool flipSoft = false;
  bool mirrorSoft = false;
  int bayerModeEffective = 0;
  int bayerMode = 0;
};

// A Bayer mode after its frame is turned: a flip moves the pattern by one
// row (m ^ 1), a mirror by one column (m ^ 3), both by one of each (m ^ 2).
constexpr int TurnedBayerMode(int mode, bool flip, bool mirror) { return mode ^ (flip ? 1 : 0) ^ (mirror ? 3 : 0); }

}  // namespace zvc
