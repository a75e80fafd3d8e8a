// Reading AVI files back the way their users do: ffprobe for what the
// headers and index say, ffmpeg for the decoded frames.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "temporary_folders.h"

namespace avi_probe {

struct Output {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error: the tools' warnings
};

// Runs a shell command; its standard error goes to a file read back afterwards.
inline Output Run(const std::string& command) {
  std::string errPath = zvc_test::TemporaryRoot() + "/avi_probe_err_XXXXXX";
  const int fd = mkstemp(errPath.data());
  Output result;
  if (fd < 0) return result;
  close(fd);
  if (FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errPath, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  result.err = text.str();
  std::remove(errPath.c_str());
  return result;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

// What ffprobe says about the first video stream, key by key ("codec_name",
// "width", "r_frame_rate", "nb_read_frames", ...), with the warnings it
// printed while reading every frame.
struct Stream {
  std::map<std::string, std::string> fields;
  std::string warnings;
  int exitCode = -1;
  std::string operator[](const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
  int Int(const std::string& key) const { return std::atoi((*this)[key].c_str()); }
  // Codec, size, rate and frame counts (by the index and as read) in one line.
  std::string Summary() const {
    return (*this)["codec_name"] + " " + (*this)["width"] + "x" + (*this)["height"] + " at " + (*this)["r_frame_rate"] +
           ", " + (*this)["nb_frames"] + " frames, " + (*this)["nb_read_frames"] + " read";
  }
};

// The Summary of a stream with these properties.
inline std::string Summary(const std::string& codec, int width, int height, const std::string& rate, int frames) {
  const std::string n = std::to_string(frames);
  return codec + " " + std::to_string(width) + "x" + std::to_string(height) + " at " + rate + ", " + n + " frames, " +
         n + " read";
}

inline Stream Probe(const std::string& path) {
  const Output o =
      Run("ffprobe -v warning -count_frames -select_streams v:0 -show_entries "
          "stream=codec_name,codec_tag_string,pix_fmt,width,height,r_frame_rate,nb_frames,"
          "nb_read_frames -of default=noprint_wrappers=1 " +
          Quote(path));
  Stream s;
  s.exitCode = o.exitCode;
  s.warnings = o.err;
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) s.fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return s;
}

// The time stamps of the stream's packets (the samples that hold a frame),
// in frames; warnings go to *warnings when given.
inline std::vector<int> PacketTimes(const std::string& path, std::string* warnings = nullptr) {
  const Output o = Run("ffprobe -v warning -select_streams v:0 -show_entries packet=pts -of csv=p=0 " + Quote(path));
  if (warnings != nullptr) *warnings = o.err;
  std::vector<int> times;
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line)) {
    // A packet carrying side data (a palette) prints more fields and lines.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) times.push_back(std::atoi(line.c_str()));
  }
  return times;
}

// The decoded frames, each as top-down rows of frameBytes in pixFmt ("pal8":
// the palette indices alone; "gray", "bgr24", "bgra", "yuvj420p"); empty
// when ffmpeg fails. seekSeconds > 0 seeks through the index first;
// maxFrames > 0 stops after that many. The conversion to pixFmt rounds
// exactly and interpolates every chroma sample: ffmpeg's quicker default
// conversion of Y'CbCr to RGB shifts green by about a level on its own.
inline std::vector<std::vector<uint8_t>> DecodeFrames(const std::string& path, const char* pixFmt, size_t frameBytes,
                                                      double seekSeconds = 0.0, int maxFrames = 0) {
  std::ostringstream command;
  command << "ffmpeg -v error -nostdin ";
  if (seekSeconds > 0.0) command << "-ss " << seekSeconds << " ";
  command << "-i " << Quote(path);
  if (maxFrames > 0) command << " -frames:v " << maxFrames;
  command << " -vf scale=flags=accurate_rnd+full_chroma_int -fps_mode passthrough -f rawvideo -pix_fmt " << pixFmt
          << " pipe:1";
  const Output o = Run(command.str());
  std::vector<std::vector<uint8_t>> frames;
  if (o.exitCode != 0 || frameBytes == 0) return frames;
  constexpr size_t kPaletteBytes = 1024;  // rawvideo puts it after each frame's indices
  const size_t stride = frameBytes + (std::string(pixFmt) == "pal8" ? kPaletteBytes : 0);
  for (size_t at = 0; at + stride <= o.out.size(); at += stride)
    frames.emplace_back(o.out.begin() + static_cast<long>(at), o.out.begin() + static_cast<long>(at + frameBytes));
  return frames;
}

// A bottom-up DIB's unpadded rows in top-down order, as decoders give them.
inline std::vector<uint8_t> TopDown(const std::vector<uint8_t>& bottomUp, int width, int height, int bytesPerPixel) {
  const size_t row = static_cast<size_t>(width) * bytesPerPixel;
  std::vector<uint8_t> rows(bottomUp.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + static_cast<long>(row * (height - 1 - y)), row,
                rows.begin() + static_cast<long>(row * y));
  return rows;
}

// Peak signal-to-noise ratio of two 8-bit images, in dB (inf when equal).
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  if (sum == 0.0) return INFINITY;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// The largest difference between two images' mean levels, channel by
// channel (`channels` interleaved a pixel): how far a lossy file strays from
// the colours recorded, where single pixels may stray further.
inline double MeanLevelDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels) {
  if (a.size() != b.size() || a.empty() || channels <= 0) return INFINITY;
  double largest = 0.0;
  for (int c = 0; c < channels; ++c) {
    double difference = 0.0;
    for (size_t i = static_cast<size_t>(c); i < a.size(); i += static_cast<size_t>(channels))
      difference += static_cast<double>(a[i]) - static_cast<double>(b[i]);
    largest = std::max(largest, std::fabs(difference / static_cast<double>(a.size() / channels)));
  }
  return largest;
}

}  // namespace avi_probe
