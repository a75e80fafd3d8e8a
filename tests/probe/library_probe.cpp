// Runs a short script against a copy of the library in its own process, so
// tests can vary what the library reads at load (its settings file) and
// exercise several processes at once. Usage:
//   library_probe LIBDIR command [args] ...
// Commands: plug P TYPE SERIAL FW FPGA | unplug P | openerror P CODE |
//   status INDEX | devopen INDEX | init | init3d | uninit |
//   count | logset ENABLE FOLDER|- | logget | threads N M | sleep MS |
//   query INDEX FUNCTION | libraries
// Each command prints one "name=result" line.
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

template <class Fn>
Fn Symbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "missing symbol %s\n", name);
    std::exit(2);
  }
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  // The library first, then the simulated driver beside it, as an
  // application linked with both finds them: the two must be one copy.
  auto load = [&](const char* name, int flags) {
    void* library = dlopen((dir + name).c_str(), flags);
    if (library == nullptr) {
      std::fprintf(stderr, "dlopen: %s\n", dlerror());
      std::exit(2);
    }
    return library;
  };
  void* api = load("/libZVCApi64.so", RTLD_NOW);
  void* sim = load("/libZVCSim.so", RTLD_NOW | RTLD_GLOBAL);
  auto plug = Symbol<int (*)(int, int, int, int, int)>(sim, "ZVCSim_PlugCamera");
  auto unplug = Symbol<int (*)(int)>(sim, "ZVCSim_UnplugCamera");
  auto openError = Symbol<int (*)(int, uint32_t)>(sim, "ZVCSim_SetOpenError");
  auto init = Symbol<int (*)()>(api, "ZVC_Init");
  auto status = Symbol<int (*)(int, int*)>(api, "ZVC_DeviceGetStatus");
  auto deviceOpen = Symbol<int (*)(int)>(api, "ZVC_DeviceOpen");
  auto init3d = Symbol<int (*)()>(api, "ZVC3D_Inital");
  auto uninit = Symbol<int (*)()>(api, "ZVC_UnInit");
  auto count = Symbol<int (*)()>(api, "ZVC_DeviceGetCount");
  auto logSet = Symbol<int (*)(bool, const char*)>(api, "ZVC_LogSet");
  auto logGet = Symbol<int (*)(bool*, char*)>(api, "ZVC_LogGet");

  for (int i = 2; i < argc; ++i) {
    const std::string cmd = argv[i];
    auto arg = [&](int k) { return std::atoi(argv[i + k]); };
    if (cmd == "plug" && i + 5 < argc) {
      std::printf("plug=%d\n", plug(arg(1), arg(2), arg(3), arg(4), arg(5)));
      i += 5;
    } else if (cmd == "unplug" && i + 1 < argc) {
      std::printf("unplug=%d\n", unplug(arg(1)));
      i += 1;
    } else if (cmd == "openerror" && i + 2 < argc) {
      std::printf("openerror=%d\n", openError(arg(1), static_cast<uint32_t>(arg(2))));
      i += 2;
    } else if (cmd == "status" && i + 1 < argc) {
      int ds = -1;
      const int ret = status(arg(1), &ds);
      std::printf("status=%d ds=%d\n", ret, ds);
      i += 1;
    } else if (cmd == "devopen" && i + 1 < argc) {
      std::printf("devopen=%d\n", deviceOpen(arg(1)));
      i += 1;
    } else if (cmd == "init") {
      std::printf("init=%d\n", init());
    } else if (cmd == "init3d") {
      std::printf("init3d=%d\n", init3d());
    } else if (cmd == "uninit") {
      std::printf("uninit=%d\n", uninit());
    } else if (cmd == "count") {
      std::printf("count=%d\n", count());
    } else if (cmd == "logset" && i + 2 < argc) {
      const char* folder = std::strcmp(argv[i + 2], "-") == 0 ? nullptr : argv[i + 2];
      std::printf("logset=%d\n", logSet(arg(1) != 0, folder));
      i += 2;
    } else if (cmd == "logget") {
      bool enabled = false;
      char folder[260] = {};
      const int ret = logGet(&enabled, folder);
      std::printf("logget=%d enabled=%d folder=%s\n", ret, enabled ? 1 : 0, folder);
    } else if (cmd == "threads" && i + 2 < argc) {
      const int threads = arg(1), calls = arg(2);
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
          for (int c = 0; c < calls; ++c) count();
        });
      }
      for (auto& t : pool) t.join();
      std::printf("threads=1\n");
      i += 2;
    } else if (cmd == "sleep" && i + 1 < argc) {
      std::this_thread::sleep_for(std::chrono::milliseconds(arg(1)));
      i += 1;
    } else if (cmd == "query" && i + 2 < argc) {
      // query INDEX FUNCTION: the capability query's result and answer.
      auto query = Symbol<int (*)(int, int, int*)>(api, "ZVC_QueryFunction");
      int info = -1;
      const int ret = query(arg(1), arg(2), &info);
      std::printf("query=%d info=%d\n", ret, info);
      i += 2;
    } else if (cmd == "libraries") {
      // The file each of our libraries in the process was loaded from.
      dl_iterate_phdr(
          [](dl_phdr_info* info, size_t, void*) {
            const char* name = std::strrchr(info->dlpi_name, '/');
            if (name != nullptr && std::strncmp(name, "/libZVC", 7) == 0) std::printf("library=%s\n", info->dlpi_name);
            return 0;
          },
          nullptr);
    } else {
      std::fprintf(stderr, "bad command %s\n", cmd.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  uninit();
  return 0;
}
