// Only the library's own exports leave the shared library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

TEST(Symbols, OnlyExportsAreVisible) {
  const std::string command = std::string("nm -D --defined-only ") + ZVC_LIBRARY_FILE;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  int exports = 0;
  // Plain C exports start with ZVC; the few with C++ linkage are mangled
  // free functions whose names start with ZVC.
  const std::regex exported(R"((ZVC[A-Za-z0-9_]*|_Z[0-9]+ZVC[A-Za-z0-9_]+))");
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) != 3) continue;
    if (type[0] != 'T' && type[0] != 'D' && type[0] != 'B' && type[0] != 'W') continue;
    if (std::string(name).rfind("_init", 0) == 0 || std::string(name).rfind("_fini", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(name, exported)) << name;
    ++exports;
  }
  pclose(pipe);
  EXPECT_GT(exports, 0);
}

TEST(Symbols, DecoratedExportsCarryTheirExactParameterTypes) {
  void* library = dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // (int, unsigned char, unsigned short x3, unsigned char*) and
  // (unsigned char*, int, int, unsigned char*, unsigned short).
  EXPECT_NE(dlsym(library, "_Z15ZVC_VendorCmdExihtttPh"), nullptr);
  EXPECT_NE(dlsym(library, "_Z22ZVCCFA_Laplacian2_RGGBPhiiS_t"), nullptr);
  EXPECT_EQ(dlsym(library, "ZVC_VendorCmdEx"), nullptr);
  dlclose(library);
}

TEST(Symbols, LifeCycleExportsResolveByTheirPlainNames) {
  void* library = dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char* name :
       {"ZVC_Init", "ZVC_UnInit", "ZVC3D_Inital", "ZVC3D_UnInitial", "ZVC_GetVersion", "ZVC3D_GetAPIVersion",
        "ZVC_LogSet", "ZVC_LogGet", "ZVC_GetErrorInfo", "ZVC_DeviceGetCount", "ZVC_DeviceGetInformation"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  dlclose(library);
}

}  // namespace
