// A seeded mutator for compilers without libFuzzer: starting from the
// target's seeds, it feeds the target mutated inputs (bit flips, interesting
// bytes and words, cuts, growths, repeated chunks) for a bounded time.
// Usage: <target> [--seconds=N] [--seed=S]. Deterministic for a given seed
// as far as the time bound allows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "fuzz_target.h"

namespace {

using zvc_fuzz::Input;

void PutWord(Input& in, std::mt19937& rng, uint32_t value) {
  if (in.size() < 4) return;
  const size_t at = rng() % (in.size() - 3);
  std::memcpy(in.data() + at, &value, 4);
}

void Mutate(Input& in, std::mt19937& rng) {
  static const uint8_t kBytes[] = {0, 1, 0x7F, 0x80, 0xFF, 10, 0x43, 0x4D};
  static const uint32_t kWords[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, 12, 1024};
  switch (rng() % 8) {
    case 0:
      if (!in.empty()) in[rng() % in.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      break;
    case 1:
      if (!in.empty()) in[rng() % in.size()] = kBytes[rng() % sizeof kBytes];
      break;
    case 2: PutWord(in, rng, kWords[rng() % (sizeof kWords / sizeof kWords[0])]); break;
    case 3: PutWord(in, rng, static_cast<uint32_t>(in.size() + (rng() % 9) - 4)); break;
    case 4: in.resize(in.empty() ? 0 : rng() % in.size()); break;
    case 5: in.insert(in.end(), rng() % 16, static_cast<uint8_t>(rng())); break;
    case 6:
      if (!in.empty()) in.erase(in.begin() + static_cast<long>(rng() % in.size()));
      break;
    default:
      if (in.size() > 8) {
        const size_t from = rng() % (in.size() - 4), to = rng() % (in.size() - 4);
        std::memmove(in.data() + to, in.data() + from, 4);
      }
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2.0;
  unsigned seed = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    if (std::strncmp(argv[i], "--seed=", 7) == 0) seed = static_cast<unsigned>(std::strtoul(argv[i] + 7, nullptr, 10));
  }
  const std::vector<Input> seeds = zvc_fuzz::Seeds();
  std::mt19937 rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  unsigned long runs = 0;
  for (const Input& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size()), ++runs;
  while (std::chrono::steady_clock::now() < end) {
    Input in = seeds[rng() % seeds.size()];
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < rounds; ++k) Mutate(in, rng);
    LLVMFuzzerTestOneInput(in.data(), in.size());
    ++runs;
  }
  std::printf("%lu inputs, no fault\n", runs);
  return 0;
}
