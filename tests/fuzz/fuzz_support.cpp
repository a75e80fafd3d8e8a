// Support every fuzz target links: the failure report, and, under
// libFuzzer, the seeds written into the corpus folder named by
// ZVC_FUZZ_SEED_DIR before the corpus is read.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_target.h"

namespace zvc_fuzz {

void Broken(const char* what) {
  std::fprintf(stderr, "loader fault: %s\n", what);
  std::abort();
}

}  // namespace zvc_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("ZVC_FUZZ_SEED_DIR");
  if (folder == nullptr) return 0;
  int n = 0;
  for (const zvc_fuzz::Input& seed : zvc_fuzz::Seeds()) {
    const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
