// The 32-bit suite's named locks live in a folder of this test process, so
// a run never meets the locks of another run (or of the 64-bit suites).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "temporary_folders.h"

inline void UseThisProcesssLockFolder() { zvc_test::UseOwnLockFolder(); }
