// The 32-bit suite's named locks live in a folder of this test process, so
// a run never meets the locks of another run (or of the 64-bit suites).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

inline void UseThisProcesssLockFolder() {
  static const std::string locks = "/tmp/zvc-debug32-locks-" + std::to_string(getpid());
  setenv("ZVCAPI_LOCK_DIR", locks.c_str(), 1);
}
