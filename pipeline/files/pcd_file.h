// ASCII point-cloud files (PCD 0.7) of the 3D cameras' x, y and z arrays.
#pragma once

namespace zvc {

// Writes width x height points, in array order, from the three coordinate
// arrays; a point whose x is exactly -1000 (no measurement) is written as
// "nan nan nan". RET_SUCCESS; RET_PARAMERROR for a null array or path, a
// size below 1 or a point count beyond an int; RET_FAIL when the file cannot
// be saved (platform::FileSave's rules; an older file then stays as it was).
// `created`, when given, tells whether the save got as far as writing, so a
// caller can tell a refused path from a failed write.
int SavePcdFile(int width, int height, const float* x, const float* y, const float* z, const char* path,
                bool* created = nullptr);

}  // namespace zvc
