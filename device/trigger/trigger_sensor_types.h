// Device types whose sensors are timed by the trigger mode and the line
// count: after a change of either they are programmed again and reset.
#pragma once

namespace zvc {

inline bool SensorFollowsTriggerTiming(int deviceType) {
  return deviceType == 17 || deviceType == 18 || (deviceType >= 25 && deviceType <= 32) ||
         (deviceType >= 36 && deviceType <= 45) || deviceType == 79 || deviceType == 80;
}

}  // namespace zvc
