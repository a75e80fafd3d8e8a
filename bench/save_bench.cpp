// Saving a full-size 1920 x 1200 colour frame (24 bits) as a BMP and as a
// TIFF file through the library: to a new file, and over a file that is
// there, each beside a plain write of the same bytes (open, write, close,
// as an application would write them itself) in the same run.
//
// A new file has no older file a crash could cost, so its save is not
// flushed to disk and should cost about what the plain write costs; a
// replaced file is flushed before it takes the older one's name, and that
// flush is what its save costs on top. Files go to the folder given by
// $ZVC_BENCH_FOLDER, else /tmp: the disk under it is what is measured.
//
// After the usual report: the median and best wall-clock time of each, and
// the ratios of the saves to the plain write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "bench_support.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1200, kBits = 24;

struct Format {
  const char* name;
  int (*save)(const std::vector<uint8_t>& pixels, const char* path);
};

int SaveBmp(const std::vector<uint8_t>& pixels, const char* path) {
  return ZVC_HelperSaveToBmp(pixels.data(), kWidth, kHeight, kBits, path);
}
int SaveTiff(const std::vector<uint8_t>& pixels, const char* path) {
  return ZVC_HelperSaveToTiff(pixels.data(), kWidth, kHeight, 8, 3, path);
}
const Format kFormats[] = {{"BMP", SaveBmp}, {"TIFF", SaveTiff}};

std::vector<uint8_t> g_pixels;
std::vector<uint8_t> g_fileBytes[2];  // what each format's save writes
std::string g_folder;

std::string Name(const Format& format, const char* what) { return std::string(format.name) + ": " + what; }
std::string Path(const char* name) { return g_folder + "/" + name; }

bool SetUp() {
  const char* base = getenv("ZVC_BENCH_FOLDER");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zvc_save_bench_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  g_folder = pattern;
  g_pixels.resize(size_t(kWidth) * kHeight * 3);
  for (size_t i = 0; i < g_pixels.size(); ++i) g_pixels[i] = static_cast<uint8_t>(i * 7 + i / 5760);
  for (int k = 0; k < 2; ++k) {
    const std::string reference = Path("reference");
    if (kFormats[k].save(g_pixels, reference.c_str()) != 1) return false;
    std::ifstream in(reference, std::ios::binary);
    g_fileBytes[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unlink(reference.c_str());
  }
  return true;
}

// Runs `write` to a path where no file is, removing the file again with the
// timing paused.
template <typename Write>
void ToNewFiles(benchmark::State& state, Write write) {
  const std::string path = Path("new");
  for (auto _ : state) {
    if (!write(path.c_str())) state.SkipWithError("not written");
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
  }
}

void PlainWrite(benchmark::State& state, int k) {
  const std::vector<uint8_t>& bytes = g_fileBytes[k];
  ToNewFiles(state, [&](const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
  });
}

void SaveToNewFile(benchmark::State& state, int k) {
  ToNewFiles(state, [&](const char* path) { return kFormats[k].save(g_pixels, path) == 1; });
}

void SaveOverAFile(benchmark::State& state, int k) {
  const std::string path = Path(kFormats[k].name);
  if (kFormats[k].save(g_pixels, path.c_str()) != 1) state.SkipWithError("not written");
  for (auto _ : state) {
    if (kFormats[k].save(g_pixels, path.c_str()) != 1) state.SkipWithError("not written");
  }
}

void Register() {
  for (int k = 0; k < 2; ++k) {
    zvc_bench::Configure(benchmark::RegisterBenchmark(Name(kFormats[k], "plain write").c_str(), PlainWrite, k));
    zvc_bench::Configure(benchmark::RegisterBenchmark(Name(kFormats[k], "new file").c_str(), SaveToNewFile, k));
    zvc_bench::Configure(benchmark::RegisterBenchmark(Name(kFormats[k], "replaced file").c_str(), SaveOverAFile, k));
  }
}

void PrintTable(const zvc_bench::BestTimes& t) {
  std::printf("\n%d x %d x %d, wall clock, files in %s\n", kWidth, kHeight, kBits, g_folder.c_str());
  std::printf("%-6s %19s %19s %19s %19s %19s\n", "", "plain write ms", "new file ms", "replaced file ms", "new / plain",
              "replaced / plain");
  std::printf("%-6s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "", "median", "best", "median", "best", "median",
              "best", "median", "best", "median", "best");
  for (const Format& format : kFormats) {
    const std::string plain = Name(format, "plain write"), fresh = Name(format, "new file"),
                      replaced = Name(format, "replaced file");
    const double plainMedian = t.MedianMs(plain), plainBest = t.Ms(plain);
    if (plainMedian <= 0 || plainBest <= 0) continue;
    std::printf("%-6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", format.name, plainMedian,
                plainBest, t.MedianMs(fresh), t.Ms(fresh), t.MedianMs(replaced), t.Ms(replaced),
                t.MedianMs(fresh) / plainMedian, t.Ms(fresh) / plainBest, t.MedianMs(replaced) / plainMedian,
                t.Ms(replaced) / plainBest);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int ret = 1;
  if (SetUp()) {
    ret = zvc_bench::RunAll(argc, argv, Register, PrintTable);
  } else {
    std::fprintf(stderr, "no folder for the files, or a reference file was not saved\n");
  }
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder);
  return ret;
}
