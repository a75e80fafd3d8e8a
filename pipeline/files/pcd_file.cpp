#include "pipeline/files/pcd_file.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "ZVCApi.h"
#include "pipeline/files/save_failure_log.h"
#include "platform/files/file_save.h"

namespace zvc {

namespace {

// x of a point the camera did not measure.
constexpr float kNoMeasurement = -1000.0f;

// Appends `value` as "%.5f" would print it in the "C" locale; unlike
// printf it ignores the host's locale, which could turn the point into a
// comma. Returns the end of the text.
char* AppendCoordinate(char* out, char* end, float value) {
  return std::to_chars(out, end, static_cast<double>(value), std::chars_format::fixed, 5).ptr;
}

// One data line with its leading newline; returns its length.
size_t FormatPoint(float x, float y, float z, char* line, size_t capacity) {
  char* end = line + capacity;
  char* out = line;
  *out++ = '\n';
  if (x == kNoMeasurement) {
    static constexpr char kNan[] = "nan nan nan";
    std::memcpy(out, kNan, sizeof kNan - 1);
    return 1 + sizeof kNan - 1;
  }
  out = AppendCoordinate(out, end, x);
  *out++ = ' ';
  out = AppendCoordinate(out, end, y);
  *out++ = ' ';
  out = AppendCoordinate(out, end, z);
  return static_cast<size_t>(out - line);
}

// The header, then a line per point.
bool WritePoints(platform::FileSave& file, int width, int height, int points, const float* x, const float* y,
                 const float* z) {
  char header[512];
  const int headerBytes = std::snprintf(header, sizeof header,
                                        "# .PCD v0.7 - Point Cloud Data file format\n"
                                        "VERSION 0.7\n"
                                        "FIELDS x y z\n"
                                        "SIZE 4 4 4\n"
                                        "TYPE F F F\n"
                                        "COUNT 1 1 1\n"
                                        "WIDTH %d\n"
                                        "HEIGHT %d\n"
                                        "VIEWPOINT 0 0 0 1 0 0 0\n"
                                        "POINTS %d\n"
                                        "DATA ascii",
                                        width, height, points);
  if (!file.Write(header, static_cast<size_t>(headerBytes))) return false;
  // Room for three of the longest "%.5f" floats (about 47 characters each).
  char line[256];
  for (size_t i = 0; i < static_cast<size_t>(points); ++i) {
    if (!file.Write(line, FormatPoint(x[i], y[i], z[i], line, sizeof line))) return false;
  }
  return true;
}

}  // namespace

int SavePcdFile(int width, int height, const float* x, const float* y, const float* z, const char* path,
                bool* created) {
  if (created != nullptr) *created = false;
  if (x == nullptr || y == nullptr || z == nullptr || path == nullptr || width < 1 || height < 1) return RET_PARAMERROR;
  int points = 0;
  if (__builtin_mul_overflow(width, height, &points)) return RET_PARAMERROR;

  try {
    platform::FileSave file(path);
    if (file.IsOpen() && created != nullptr) *created = true;
    if (file.IsOpen() && WritePoints(file, width, height, points, x, y, z) && file.Commit()) return RET_SUCCESS;
    LogSaveFailure(file.Problem());
    return RET_FAIL;
  } catch (const std::bad_alloc&) {
    return RET_FAIL;
  }
}

}  // namespace zvc
