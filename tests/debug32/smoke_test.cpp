// Smoke suite of the 32-bit debug library, run under user-mode emulation:
// its ABI, its export set against the manifest, and one simulated camera
// from ZVC_Init to a colour capture. The behaviour it shares with the 64-bit
// library, and the rules of its build profile, are tested natively.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "platform/driver/ZVCDriver.h"
#include "ZVCSim.h"
#include "debug32/process_lock_folder32.h"
#include "temporary_folders.h"

namespace {

// Output of a host tool run on one of our files.
std::string ToolOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// The functions a shared library defines and exports.
std::set<std::string> ExportedFunctions(const std::string& library) {
  std::set<std::string> names;
  std::istringstream lines(ToolOutput("nm -D --defined-only '" + library + "'"));
  for (std::string address, type, name; lines >> address >> type >> name;) {
    if (type == "T" || type == "W") names.insert(name);
  }
  return names;
}

// ELF name -> Windows name, from the manifest.
std::map<std::string, std::string> Manifest() {
  std::map<std::string, std::string> entries;
  std::ifstream file(ZVC_MANIFEST32_FILE);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string elf, windows;
    fields >> elf >> windows;
    entries[elf] = windows;
  }
  return entries;
}

TEST(Abi32, PointersAndTheRequestRecordAre32BitsWide) {
  EXPECT_EQ(sizeof(void*), 4u);
  EXPECT_EQ(sizeof(IO_BLOCK_EX), 23u);
  EXPECT_EQ(sizeof(ZVC_SETUP_PACKET), 8u);
}

TEST(Abi32, ExportsWithParametersClearTheirOwnArguments) {
  // Four pointers: the export returns with "ret $0x10"; one without
  // parameters has nothing to clear.
  const std::string library = ZVC_LIBRARY_FILE;
  EXPECT_NE(ToolOutput("objdump -d --disassemble=ZVC_GetVersion '" + library + "'").find("ret    $0x10"),
            std::string::npos);
  const std::string init = ToolOutput("objdump -d --disassemble=ZVC_Init '" + library + "'");
  EXPECT_NE(init.find("ret"), std::string::npos);
  EXPECT_EQ(init.find("ret    $"), std::string::npos);
}

TEST(Exports32, TheLibraryExportsOnlyTheManifest) {
  const auto manifest = Manifest();
  size_t windowsExports = 0;  // the others ("-") are the drawing layer of Linux
  for (const auto& entry : manifest) windowsExports += entry.second != "-";
  ASSERT_EQ(windowsExports, 400u);
  const std::set<std::string> exported = ExportedFunctions(ZVC_LIBRARY_FILE);
  for (const std::string& name : exported) {
    if (name == "_init" || name == "_fini") continue;
    EXPECT_EQ(manifest.count(name), 1u) << name << " is exported but not in the manifest";
  }
  // The demosaicing family lives in its own library.
  for (const std::string& name : ExportedFunctions(ZVC_DEMOSAIC_FILE)) {
    EXPECT_EQ(name.rfind("ZVCCFA_", 0), 0u) << name;
  }
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "ZVCCFA_Bilinear_RGGB") != nullptr, true);

  // Every export of the manifest that the 64-bit library of the same sources
  // has must be here too; without it the missing ones are only listed.
  std::vector<std::string> missing;
  for (const auto& entry : manifest) {
    if (exported.count(entry.first) == 0) missing.push_back(entry.first);
  }
  if (const char* native = std::getenv("ZVC_NATIVE_LIBRARY")) {
    std::set<std::string> plainNames;
    for (const std::string& name : ExportedFunctions(native)) {
      // C++-linkage exports of the 64-bit library: _Z<length><name><types>.
      if (name.rfind("_Z", 0) == 0) {
        size_t digits = 2;
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
        const size_t length = std::strtoul(name.c_str() + 2, nullptr, 10);
        plainNames.insert(name.substr(digits, length));
      } else {
        plainNames.insert(name);
      }
    }
    for (const std::string& name : missing) {
      EXPECT_EQ(plainNames.count(name), 0u) << name << " is exported by the 64-bit library only";
    }
  }
#if defined(ZVC_REQUIRE_ALL_EXPORTS)
  EXPECT_TRUE(missing.empty()) << missing.size() << " exports of the manifest are missing";
#else
  std::printf("%zu of %zu exports of the manifest are not built yet\n", missing.size(), manifest.size());
#endif
}

// The demosaicing members a library takes from another: the names it
// leaves undefined.
std::set<std::string> ImportedMembers(const std::string& library) {
  std::set<std::string> names;
  std::istringstream lines(ToolOutput("nm -D --undefined-only '" + library + "'"));
  for (std::string type, name; lines >> type >> name;) {
    name = name.substr(0, name.find('@'));
    if (name.rfind("ZVCCFA_", 0) == 0) names.insert(name);
  }
  return names;
}

// The library imports only the members its conversion step uses: by Bayer
// mode and filter mode, the five colour families (bilinear, fast bilinear,
// smooth hue, edge sensing, Laplacian) and nearest neighbour in the four
// phases, each plain and _Flip, nearest neighbour also in 16 bits, and the
// four grey members; none of the _Mirror, _FlipMirror and _RGB members of
// the image formats this library does not offer.
TEST(Exports32, TheLibraryImportsTheSixtyMembersItsConversionUses) {
  std::set<std::string> expected;
  for (const std::string phase : {"BGGR", "GRBG", "RGGB", "GBRG"}) {
    for (const std::string flip : {"", "_Flip"}) {
      for (const std::string family : {"Bilinear", "FastBilinear", "SmoothHue", "Laplacian", "NearestNeighbor"})
        expected.insert("ZVCCFA_" + family + "_" + phase + flip);
      expected.insert(std::string(phase == "RGGB" ? "ZVCCFA_EdgeSensing2_" : "ZVCCFA_EdgeSensing1_") + phase + flip);
      expected.insert("ZVCCFA_NearestNeighbor_" + phase + flip + "_16Bits");
    }
  }
  for (const std::string flip : {"", "_Flip"}) {
    for (const std::string bits : {"", "_16Bits"}) expected.insert("ZVCCFA_NearestNeighbor_RGGB_Gray" + flip + bits);
  }
  ASSERT_EQ(expected.size(), 60u);
  const std::set<std::string> imported = ImportedMembers(ZVC_LIBRARY_FILE);
  std::vector<std::string> unused, missing;
  std::set_difference(imported.begin(), imported.end(), expected.begin(), expected.end(), std::back_inserter(unused));
  std::set_difference(expected.begin(), expected.end(), imported.begin(), imported.end(), std::back_inserter(missing));
  EXPECT_TRUE(unused.empty()) << unused.size() << " members imported that the conversion does not use, "
                              << (unused.empty() ? "" : "the first " + unused.front());
  EXPECT_TRUE(missing.empty()) << missing.size() << " members not imported, "
                               << (missing.empty() ? "" : "the first " + missing.front());
}

class Camera32 : public ::testing::Test {
 protected:
  void SetUp() override {
    UseThisProcesssLockFolder();
    ZVCSim_Reset();
  }
  void TearDown() override {
    ZVC_UnInit();
    ZVCSim_Reset();
  }
};

TEST_F(Camera32, InitAndAColourCapture) {
  int version[4] = {};
  ASSERT_EQ(ZVC_GetVersion(&version[0], &version[1], &version[2], &version[3]), 1);
  EXPECT_EQ((std::vector<int>(version, version + 4)), (std::vector<int>{6, 0, 122, 61}));

  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);  // IMX174 colour
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x3060C0), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 1);
  int type = 0, serial = 0;
  uint16_t firmware = 0;
  ASSERT_EQ(ZVC_DeviceGetInformation(0, &type, &serial, &firmware), 1);
  EXPECT_EQ(type, 86);
  EXPECT_EQ(firmware, 0x1418);

  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 128, 96, 0, 0), 1);
  int width = 0, height = 0, bits = 0;
  ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
  ASSERT_EQ(width * height, 128 * 96);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * bits / 8);
  ASSERT_EQ(ZVC_CaptureRgbData(0, rgb.data()), 1);
  const size_t centre = (static_cast<size_t>(height / 2) * width + width / 2) * (bits / 8);
  EXPECT_NEAR(rgb[centre + 0], 0xC0, 2);  // blue
  EXPECT_NEAR(rgb[centre + 1], 0x60, 2);
  EXPECT_NEAR(rgb[centre + 2], 0x30, 2);  // red
}

TEST_F(Camera32, ALostDeviceReadFailsOnceThenTheControllerIsRebooted) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // 3D set-up runs also after ZVC_Init; this camera has none.
  EXPECT_NE(ZVC3D_Inital(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 128, 96, 0, 0), 1);
  std::vector<uint8_t> raw(128 * 96);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ERROR, 2, 1167), 1);  // device not connected
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), RET_IOERROR);
  ZVCSim_JournalClear();
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), RET_RECOVERY_SUCCESS);
  bool rebooted = false;
  for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
    ZVCSimJournalEntry entry{};
    ZVCSim_JournalGet(i, &entry);
    rebooted = rebooted || (entry.code == 0x222000 && entry.requestType == 0x40 && entry.request == 0xD7);
  }
  EXPECT_TRUE(rebooted);
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
}

TEST_F(Camera32, RecordStartsThatCannotRecordMakeNoFile) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  const std::string path = zvc_test::ProcessFile("debug32.avi");
  EXPECT_EQ(ZVC_RecordStartExEx(0, true, 0.005f, 8, 4, 24, path.c_str(), false), RET_FAIL);  // the rate first
  EXPECT_EQ(ZVC_RecordStart(0, true, 25.0f, path.c_str()), RET_ILLEGALOPERATION);            // no preview
  bool recording = true;
  EXPECT_EQ(ZVC_RecordStatusGet(0, &recording), 1);
  EXPECT_FALSE(recording);
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// Point clouds a scan delivers, for the test thread to wait on.
struct Clouds {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<float> z;
  int profiles = 0;
};

void OnCloud(int, int points, int profiles, float*, float*, float* z, int, void* context) {
  auto* clouds = static_cast<Clouds*>(context);
  std::lock_guard<std::mutex> lock(clouds->mutex);
  if (!clouds->z.empty()) return;
  clouds->z.assign(z, z + points);
  clouds->profiles = profiles;
  clouds->arrived.notify_all();
}

TEST_F(Camera32, ThreeDLibraryIsBoundAtRunTime) {
  const std::string library = ZVC_LIBRARY_FILE;
  const std::string folder = library.substr(0, library.find_last_of('/') + 1);
  ASSERT_EQ(access((folder + "libZVC3DApi.so").c_str(), F_OK), 0) << "the 3D library is built beside the library";
  // The library does not need it to load: it is no dependency of it.
  EXPECT_EQ(ToolOutput("objdump -p '" + library + "'").find("libZVC3DApi"), std::string::npos);

  int count = 0;
  EXPECT_EQ(ZVC3D_GetDeviceCount(&count), 1);
  EXPECT_EQ(count, RET_DEVICENOTINIT) << "without a manager the count reads -5";

  // A flat surface 10 rows above the bottom of a 128 x 64 window, 0.5 mm per row.
  ZVCSim3DCamera camera{};
  camera.colStart = 64;
  camera.rowStart = 128;
  camera.width = 128;
  camera.height = 64;
  camera.zScale = 0.5f;
  ASSERT_EQ(ZVCSim_PlugCamera(0, 107, 3, 0x1418, 0x1B02), 1);
  ASSERT_EQ(ZVCSim_Make3DCamera(0, &camera), 1);
  const ZVCSim3DSurface flat{53.0f, 0.0f, 0, 0.0f, 200, 0};
  ASSERT_EQ(ZVCSim_Set3DSurface(0, &flat), 1);
  ASSERT_EQ(ZVC3D_Inital(), 1);
  bool is3D = false;
  EXPECT_EQ(ZVC3D_Is3DCamera(0, &is3D), 1);
  EXPECT_TRUE(is3D);

  ASSERT_EQ(ZVC3D_SetMaxNumberOfProfilesToCapture(0, 2), 1);
  ASSERT_EQ(ZVC3D_SetDataTriggerMode(0, 0), 1);  // free run
  ASSERT_EQ(ZVC3D_Set3DLaserLineBrightnessThreshold(0, 40), 1);
  Clouds clouds;
  ASSERT_EQ(ZVC3D_RegisterPointCloudDataCB(0, OnCloud, &clouds), 1);
  ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
  bool scanned;
  {
    std::unique_lock<std::mutex> lock(clouds.mutex);
    scanned = clouds.arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !clouds.z.empty(); });
  }
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(clouds.profiles, 2);
  ASSERT_EQ(clouds.z.size(), 2u * 128u);
  for (float z : clouds.z) ASSERT_FLOAT_EQ(z, 5.0f);
}

}  // namespace
