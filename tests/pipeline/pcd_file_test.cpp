/*
 * Checks the PCD writer twice: a two-point cloud against its exact expected text, and a 7 x 3 grid
 * read back by a strict parser. The grid test compares each data line with its inputs formatted as
 * "%.5f", in array order. An x of exactly -1000 marks a missing point, written as "nan nan nan".
 */
#include "pipeline/files/pcd_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cctype>
#include <sstream>

#include "ZVCApi.h"
#include "pipeline/image_file_test_support.h"

namespace {

using zvc_test::TempFolder;

// The second point's x of -1000 turns its whole line into "nan nan nan". 123456.789f has no exact
// float, so five decimals show 123456.78906. The text ends with no newline.
TEST(PcdFileTest, SmallCloudByteForByte) {
  TempFolder folder;
  const std::string path = folder.File("a.pcd");
  float x[] = {0.1f, -1000.0f};
  float y[] = {-2.5f, 7.0f};
  float z[] = {123456.789f, 8.0f};
  ASSERT_EQ(zvc::SavePcdFile(2, 1, x, y, z, path.c_str()), RET_SUCCESS);
  EXPECT_EQ(zvc_test::ReadText(path),
            "# .PCD v0.7 - Point Cloud Data file format\n"
            "VERSION 0.7\n"
            "FIELDS x y z\n"
            "SIZE 4 4 4\n"
            "TYPE F F F\n"
            "COUNT 1 1 1\n"
            "WIDTH 2\n"
            "HEIGHT 1\n"
            "VIEWPOINT 0 0 0 1 0 0 0\n"
            "POINTS 2\n"
            "DATA ascii\n"
            "0.10000 -2.50000 123456.78906\n"
            "nan nan nan");
}

// A reader as strict as the format allows: the header lines exactly, LF
// line ends, as many data lines as POINTS (= WIDTH x HEIGHT), each three
// fixed-point numbers of five decimals or "nan nan nan", and nothing after
// the last point.
struct PcdCloud {
  // Taken from the WIDTH and HEIGHT lines; the data lines are checked against their product.
  int width = 0;
  int height = 0;
  std::vector<std::string> lines;  // the data lines
};

// "-?digits.ddddd"
bool IsFixed5(const std::string& token) {
  // `start` skips one leading minus. `dot == start` rejects a number with no digit before the
  // point. Example "-1.50000": start 1, dot 2, 8 - 2 - 1 = 5 decimals.
  const size_t start = !token.empty() && token[0] == '-' ? 1 : 0;
  const size_t dot = token.find('.');
  if (dot == std::string::npos || dot == start || token.size() - dot - 1 != 5) return false;
  // Only the first dot is skipped, so a second dot or minus fails here.
  for (size_t i = start; i < token.size(); ++i)
    if (i != dot && !std::isdigit(static_cast<unsigned char>(token[i]))) return false;
  return true;
}

// Three such numbers separated by single blanks, or "nan nan nan".
bool IsPointLine(const std::string& line) {
  if (line == "nan nan nan") return true;
  const size_t first = line.find(' ');
  // With no first blank, `second` stays npos and the line fails. A fourth field stays inside the
  // third token, whose blank makes IsFixed5 fail.
  const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  return second != std::string::npos && IsFixed5(line.substr(0, first)) &&
         IsFixed5(line.substr(first + 1, second - first - 1)) && IsFixed5(line.substr(second + 1));
}

::testing::AssertionResult ParsePcd(const std::string& text, PcdCloud* cloud) {
  if (text.find('\r') != std::string::npos) return ::testing::AssertionFailure() << "carriage return";
  // getline reports no empty line after a final newline, so the raw text is checked for it here.
  if (!text.empty() && text.back() == '\n') return ::testing::AssertionFailure() << "final newline";
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> fixed = {"# .PCD v0.7 - Point Cloud Data file format",
                                          "VERSION 0.7",
                                          "FIELDS x y z",
                                          "SIZE 4 4 4",
                                          "TYPE F F F",
                                          "COUNT 1 1 1"};
  // The header has 11 lines: the six fixed ones plus WIDTH, HEIGHT, VIEWPOINT, POINTS and DATA.
  if (lines.size() < 11) return ::testing::AssertionFailure() << "short header";
  for (size_t i = 0; i < fixed.size(); ++i)
    if (lines[i] != fixed[i]) return ::testing::AssertionFailure() << "header line " << i << ": " << lines[i];
  int points = -1;
  if (std::sscanf(lines[6].c_str(), "WIDTH %d", &cloud->width) != 1 ||
      std::sscanf(lines[7].c_str(), "HEIGHT %d", &cloud->height) != 1 || lines[8] != "VIEWPOINT 0 0 0 1 0 0 0" ||
      std::sscanf(lines[9].c_str(), "POINTS %d", &points) != 1 || lines[10] != "DATA ascii")
    return ::testing::AssertionFailure() << "header";
  if (points != cloud->width * cloud->height)
    return ::testing::AssertionFailure() << "POINTS " << points << " is not WIDTH x HEIGHT";
  cloud->lines.assign(lines.begin() + 11, lines.end());
  // Data starts at index 11, and the count must equal POINTS exactly, so an extra line or a
  // missing one fails.
  if (cloud->lines.size() != static_cast<size_t>(points))
    return ::testing::AssertionFailure() << cloud->lines.size() << " data lines for " << points << " points";
  for (const std::string& line : cloud->lines)
    if (!IsPointLine(line)) return ::testing::AssertionFailure() << "data line: " << line;
  return ::testing::AssertionSuccess();
}

// Formats a value as the writer is expected to, so lines are compared as exact text.
std::string Fixed5(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f", static_cast<double>(v));
  return text;
}

TEST(PcdFileTest, StrictReaderAcceptsAGridAndFindsEveryPointInArrayOrder) {
  const int width = 7, height = 3, n = width * height;
  std::vector<float> x(n), y(n), z(n);
  for (int i = 0; i < n; ++i) {
    // ldexp scales by 2^-4..2^4 so the values span several magnitudes. Example i = 1: 919 - 500 =
    // 419, times 2^-3 = 52.375, plus 0.000123.
    x[i] = std::ldexp(static_cast<float>(i * 7919 % 1000) - 500.0f, i % 9 - 4) + 0.000123f * i;
    y[i] = -static_cast<float>(i) / 3.0f;
    z[i] = static_cast<float>(i) * 1000.25f;
  }
  // Only an x of exactly -1000 marks a missing point; near misses and a -1000
  // elsewhere are numbers.
  x[4] = -1000.0f;
  // The float just above -1000 must still print as a number, not as a missing point.
  x[5] = std::nextafter(-1000.0f, 0.0f);
  y[6] = -1000.0f;
  z[7] = -1000.0f;
  TempFolder folder;
  const std::string path = folder.File("grid.pcd");
  ASSERT_EQ(zvc::SavePcdFile(width, height, x.data(), y.data(), z.data(), path.c_str()), RET_SUCCESS);

  PcdCloud cloud;
  ASSERT_TRUE(ParsePcd(zvc_test::ReadText(path), &cloud));
  EXPECT_EQ(cloud.width, width);
  EXPECT_EQ(cloud.height, height);
  for (int i = 0; i < n; ++i) {
    // Of all the points, only point 4 has an x of exactly -1000, so only its line is "nan nan
    // nan".
    const std::string expected = i == 4 ? "nan nan nan" : Fixed5(x[i]) + " " + Fixed5(y[i]) + " " + Fixed5(z[i]);
    EXPECT_EQ(cloud.lines[i], expected) << "point " << i;
  }
}

}  // namespace
