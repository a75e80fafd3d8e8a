// The 64-bit library exports only what its manifest lists, under the ELF
// symbol the manifest gives (plain names, and C++ names for the exports
// with C++ linkage).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(ExportManifest, TheLibraryExportsOnlyTheManifest) {
  std::set<std::string> manifest;
  size_t windowsExports = 0;  // the others ("-") are the drawing layer of Linux
  std::ifstream file(ZVC_MANIFEST64_FILE);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string elf, windows;
    fields >> elf >> windows;
    manifest.insert(elf);
    windowsExports += windows != "-";
  }
  ASSERT_EQ(windowsExports, 552u);

  std::set<std::string> exported;
  FILE* pipe = popen((std::string("nm -D --defined-only ") + ZVC_LIBRARY_FILE).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char address[64], type[8], name[400];
  while (std::fscanf(pipe, "%63s %7s %399s", address, type, name) == 3) {
    if (type[0] == 'T' || type[0] == 'W') exported.insert(name);
  }
  pclose(pipe);
  size_t missing = 0;
  for (const std::string& symbol : exported) {
    if (symbol == "_init" || symbol == "_fini") continue;
    EXPECT_EQ(manifest.count(symbol), 1u) << symbol << " is exported but not in the manifest";
  }
  for (const std::string& symbol : manifest) missing += exported.count(symbol) == 0;
#if defined(ZVC_REQUIRE_ALL_EXPORTS)
  EXPECT_EQ(missing, 0u) << "exports of the manifest are missing";
#else
  std::printf("%zu of %zu exports of the manifest are not built yet\n", missing, manifest.size());
#endif
}

}  // namespace
