/*
 * Builds and owns the colour look-up table. Reserve maps the memory once, rounded up to whole
 * large pages, and asks for huge pages. Fill then writes every entry through the caller's colour
 * function, spread over the calling thread and up to seven helpers. The threads share one atomic
 * counter that hands out blue planes. The destructor unmaps what Reserve mapped.
 */
#include "pipeline/corrections/rgb_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace zvc {

namespace {

// 2 MiB. The mapping is rounded up to a multiple of this so that the huge-page hint can cover all
// of it.
constexpr size_t kLargePage = size_t(2) << 20;

// Fills the planes of blue values taken from `next` until none is left.
void FillPlanes(uint8_t* data, std::atomic<int>& next, RgbTable::ColourFunction colour, const void* context) {
  // Each next++ gives a distinct blue value, so no plane is filled twice, and a thread stops once
  // the counter passes 255.
  for (int b = next++; b < 256; b = next++) {
    // Entry index is b*65536 + g*256 + r, so red varies fastest within a plane.
    uint8_t* entry = data + static_cast<size_t>(b) * 65536 * kRgbTableEntryBytes;
    for (int g = 0; g < 256; ++g) {
      for (int r = 0; r < 256; ++r, entry += kRgbTableEntryBytes) {
        // The entry is seeded with its own coordinates, and colour then rewrites it in place.
        entry[0] = static_cast<uint8_t>(b);
        entry[1] = static_cast<uint8_t>(g);
        entry[2] = static_cast<uint8_t>(r);
        colour(entry, context);
      }
    }
  }
}

}  // namespace

RgbTable::~RgbTable() {
  // Unmaps the rounded size that Reserve recorded, not kRgbTableBytes.
  if (m_pData != nullptr) munmap(m_pData, m_nMappedBytes);
}

bool RgbTable::Reserve() {
  // A second call keeps the existing mapping and whatever was filled into it.
  if (m_pData != nullptr) return true;
  // Rounds up to whole large pages, e.g. 5 MiB would become 6 MiB.
  const size_t bytes = (kRgbTableBytes + kLargePage - 1) / kLargePage * kLargePage;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  madvise(p, bytes, MADV_HUGEPAGE);  // a hint; without it the table only costs more page walks
  m_pData = static_cast<uint8_t*>(p);
  m_nMappedBytes = bytes;
  return true;
}

void RgbTable::Fill(ColourFunction colour, const void* context) {
  // Without a reservation there is nowhere to write, so nothing happens.
  if (m_pData == nullptr) return;
  std::atomic<int> next{0};
  // The value is clamped to 1..8 and the calling thread is subtracted, since it fills too. A
  // reported 0 gives no helpers, and 16 gives 7.
  const unsigned helpers = std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u) - 1;
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(FillPlanes, m_pData, std::ref(next), colour, context);
    } catch (const std::system_error&) {
      break;  // fewer helpers: this thread does the rest
    }
  }
  FillPlanes(m_pData, next, colour, context);
  // The helpers hold a reference to next, so they must be joined before it goes out of scope. This
  // also ensures every plane is written before Fill returns.
  for (std::thread& t : threads) t.join();
}

}  // namespace zvc
