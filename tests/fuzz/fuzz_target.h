// What every fuzz target of a file loader provides: the libFuzzer entry,
// and a few valid files to start mutating from. The same targets run under
// libFuzzer (clang, -fsanitize=fuzzer) or under the seeded mutator of
// mutation_driver.cpp, which needs no special compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace zvc_fuzz {

using Input = std::vector<uint8_t>;

// Valid inputs of the target's format.
std::vector<Input> Seeds();

// Ends the run with a report when a loader broke its promise; a crash is
// what the fuzzers look for.
[[noreturn]] void Broken(const char* what);

}  // namespace zvc_fuzz
