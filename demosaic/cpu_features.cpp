/*
 * Keeps one process-wide flag that chooses the AVX2 row kernels, seeded on first use from the
 * processor check; it can be on only where both the build and the processor have AVX2.
 */
#include "demosaic/cpu_features.h"

#include <atomic>

namespace zvc::demosaic {

namespace {

bool ProcessorHasAvx2() {
#if defined(ZVC_HAVE_AVX2_KERNELS) && (defined(__x86_64__) || defined(__i386__))
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool>& Avx2Flag() {
  static std::atomic<bool> flag{ProcessorHasAvx2()};
  return flag;
}

}  // namespace

bool UseAvx2() { return Avx2Flag().load(std::memory_order_relaxed); }

void SetAvx2Enabled(bool enabled) { Avx2Flag().store(enabled && ProcessorHasAvx2(), std::memory_order_relaxed); }

}  // namespace zvc::demosaic
