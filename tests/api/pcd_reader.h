// A strict reader of the ASCII point-cloud files the library writes (PCD
// 0.7 with x, y and z as 4-byte floats): every header line in its place
// with the values a reader needs, exactly POINTS data lines of three
// numbers (or "nan nan nan"), nothing after them.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct PcdCloud {
  int width = 0, height = 0;
  std::vector<float> x, y, z;
};

// True with the cloud, or false with the reason in *error.
inline bool ReadPcdStrictly(const std::string& path, PcdCloud* cloud, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return *error = "cannot open " + path, false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  auto fail = [&](const std::string& why) { return *error = why, false; };
  size_t i = 0;
  while (i < lines.size() && !lines[i].empty() && lines[i][0] == '#') ++i;
  auto expect = [&](const std::string& key, std::string* value) {
    if (i >= lines.size() || lines[i].compare(0, key.size() + 1, key + " ") != 0) return false;
    *value = lines[i++].substr(key.size() + 1);
    return true;
  };
  auto whole = [](const std::string& s, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || v < 0 || v > 1 << 30) return false;
    *out = static_cast<int>(v);
    return true;
  };
  std::string v;
  int points = 0;
  if (!expect("VERSION", &v) || v != "0.7") return fail("VERSION");
  if (!expect("FIELDS", &v) || v != "x y z") return fail("FIELDS");
  if (!expect("SIZE", &v) || v != "4 4 4") return fail("SIZE");
  if (!expect("TYPE", &v) || v != "F F F") return fail("TYPE");
  if (!expect("COUNT", &v) || v != "1 1 1") return fail("COUNT");
  if (!expect("WIDTH", &v) || !whole(v, &cloud->width)) return fail("WIDTH");
  if (!expect("HEIGHT", &v) || !whole(v, &cloud->height)) return fail("HEIGHT");
  if (!expect("VIEWPOINT", &v) || v != "0 0 0 1 0 0 0") return fail("VIEWPOINT");
  if (!expect("POINTS", &v) || !whole(v, &points) || points != cloud->width * cloud->height) return fail("POINTS");
  if (!expect("DATA", &v) || v != "ascii") return fail("DATA");
  if (lines.size() - i != static_cast<size_t>(points)) return fail("data lines: " + std::to_string(lines.size() - i));
  for (; i < lines.size(); ++i) {
    const char* p = lines[i].c_str();
    float xyz[3];
    for (float& value : xyz) {
      char* end = nullptr;
      value = std::strtof(p, &end);
      if (end == p || (*end != ' ' && *end != '\0')) return fail("point line " + lines[i]);
      p = *end == ' ' ? end + 1 : end;
    }
    if (*p != '\0' || lines[i].back() == ' ') return fail("point line " + lines[i]);
    cloud->x.push_back(xyz[0]);
    cloud->y.push_back(xyz[1]);
    cloud->z.push_back(xyz[2]);
  }
  return true;
}
