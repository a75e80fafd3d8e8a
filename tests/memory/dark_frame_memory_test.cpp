// What a dark frame costs in memory, counted by this program's own
// operator new (it replaces the global one for the whole program, so it
// lives in a program of its own): one frame's worth whatever the number of
// frames averaged, with the mean the same byte for byte.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "device/device_fixture.h"
#include "temporary_folders.h"

namespace {

// Every block carries its size in front, so a release knows what it frees.
constexpr size_t kPrefix = alignof(std::max_align_t);
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Allocate(size_t bytes) {
  void* block = std::malloc(bytes + kPrefix);
  if (block == nullptr) return nullptr;
  *static_cast<size_t*>(block) = bytes;
  const size_t live = g_live.fetch_add(bytes) + bytes;
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kPrefix;
}

void Release(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kPrefix;
  g_live.fetch_sub(*reinterpret_cast<size_t*>(block));
  std::free(block);
}

// The most memory held at once while `work` runs, beyond what was held
// when it began.
template <class Work>
size_t PeakGrowth(Work&& work) {
  const size_t before = g_live.load();
  g_peak.store(before);
  work();
  return g_peak.load() - before;
}

}  // namespace

void* operator new(size_t bytes) {
  void* p = Allocate(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using zvc::CDevice;
constexpr int kWidth = 512, kHeight = 256;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight;

class DarkFrameMemory : public DeviceTest {
 protected:
  // An IMX174 colour camera whose capture and flat-field windows are one,
  // looking at the counting pattern: frame k holds i + k at byte i.
  CDevice* BuildCamera() {
    CDevice* d = Build(0, 86, 17, 0x1418, 0x1803);
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    EXPECT_EQ(d->SetFlatFieldCorrectionFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    return d;
  }
};

// The mean of frames first..first + count - 1 of the counting pattern, as
// the averaging has always made it: sums in single precision, + 0.5,
// truncated.
std::vector<uint8_t> PatternMean(int first, int count) {
  std::vector<uint8_t> mean(kFrameBytes);
  for (size_t i = 0; i < kFrameBytes; ++i) {
    float sum = 0.0f;
    for (int k = first; k < first + count; ++k) sum += static_cast<uint8_t>(i + static_cast<size_t>(k));
    mean[i] = static_cast<uint8_t>(std::min(sum / static_cast<float>(count) + 0.5f, 255.0f));
  }
  return mean;
}

// The dark frame as the flat-field file holds it, after its 42-byte record.
std::vector<uint8_t> SavedDarkFrame(CDevice* d) {
  std::string path = zvc_test::TemporaryRoot() + "/zvc-dark-frame-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  std::vector<uint8_t> dark;
  if (d->Corrections().FlatFieldCorrection().SaveFlatFieldCorrection(path.c_str()) == 1) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() >= 42 + kFrameBytes) dark.assign(bytes.begin() + 42, bytes.begin() + 42 + kFrameBytes);
  }
  std::remove(path.c_str());
  return dark;
}

TEST_F(DarkFrameMemory, ManyFramesCostNoMoreThanOne) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(d->MakeFlatFieldFrame(1), 1);  // so that gains exist and the dark frame can be saved
  const size_t one = PeakGrowth([&] { ASSERT_EQ(d->MakeDarkFrame(1), 1); });
  const int first = ZVCSim_FramesDelivered(0);
  const size_t many = PeakGrowth([&] { ASSERT_EQ(d->MakeDarkFrame(64), 1); });
  EXPECT_LE(many, one + kFrameBytes / 2) << "64 frames against 1, frames of " << kFrameBytes << " bytes";
  EXPECT_LE(many, 8 * kFrameBytes);
  ASSERT_EQ(ZVCSim_FramesDelivered(0), first + 64);
  EXPECT_TRUE(SavedDarkFrame(d) == PatternMean(first, 64));

  // A count below one is refused before a frame is allocated or read.
  for (int count : {0, -1, -2147483647 - 1}) {
    EXPECT_LT(PeakGrowth([&] { EXPECT_EQ(d->MakeDarkFrame(count), -1); }), kFrameBytes) << count;
  }
  EXPECT_EQ(ZVCSim_FramesDelivered(0), first + 64);
}

}  // namespace
