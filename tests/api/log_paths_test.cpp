// A file's name never reaches a log, at any level: every export that takes
// one, saving, loading, recording, refused or not, with the library log
// and the camera's log at level 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "api/probe_runner.h"
#include "pipeline/image_file_test_support.h"
#include "temporary_config_home.h"

namespace {

// Declares a local with the export's own name, holding what library.Get returns for it, typed by
// the declaration in ZVCApi.h through ::name; inside the test the local hides the linked function,
// so every call below goes to the loaded logging copy.
#define EXPORT(name) auto name = library.Get<decltype(::name)>(#name)

TEST(LogPaths, NoFileNameReachesTheLogs) {
  LoggingLibrary library;
  ASSERT_TRUE(library.Loaded()) << dlerror();
  const TemporaryConfigHome home;
  EXPORT(ZVC_Init);
  EXPORT(ZVC_UnInit);
  EXPORT(ZVC_HelperSaveToBmp);
  EXPORT(ZVC_HelperSaveToJpg);
  EXPORT(ZVC_HelperSaveToTiff);
  EXPORT(ZVC3D_HelperSaveToPCD);
  EXPORT(ZVC_SaveParamToFile);
  EXPORT(ZVC_LoadParamFromFile);
  EXPORT(ZVC_ColorCorrectTableSave);
  EXPORT(ZVC_ColorCorrectTableLoad);
  EXPORT(ZVC_SaveFlatFieldCorrection);
  EXPORT(ZVC_LoadFlatFieldCorrection);
  EXPORT(ZVC_LoadCalibrationMapFile);
  EXPORT(ZVC_LutFileDownload);
  EXPORT(ZVC_RecordStart);
  EXPORT(ZVC_RecordStartEx);
  EXPORT(ZVC_RecordStartExEx);
  EXPORT(ZVC_RecordAddOneFrame);
  ASSERT_TRUE(ZVC_Init && ZVC_UnInit && ZVC_HelperSaveToBmp && ZVC_HelperSaveToJpg && ZVC_HelperSaveToTiff &&
              ZVC3D_HelperSaveToPCD && ZVC_SaveParamToFile && ZVC_LoadParamFromFile && ZVC_ColorCorrectTableSave &&
              ZVC_ColorCorrectTableLoad && ZVC_SaveFlatFieldCorrection && ZVC_LoadFlatFieldCorrection &&
              ZVC_LoadCalibrationMapFile && ZVC_LutFileDownload && ZVC_RecordStart && ZVC_RecordStartEx &&
              ZVC_RecordStartExEx && ZVC_RecordAddOneFrame);
  // The simulator is reset before camera 0 is plugged, so ZVC_Init below finds that camera.
  ZVCSim_Reset();
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);

  // Every name below lies in this folder, whose name is searched for.
  zvc_test::TempFolder folder;
  // Every log file below is searched for this text; any message that carries a path under this
  // folder contains it.
  const std::string marker = "a-name-no-log-shows";
  const std::string dir = folder.File(marker);
  std::filesystem::create_directory(dir);
  // Paths under `dir`; the ones starting with "no/" name a subfolder that is never made, so saving
  // there fails with -8 while a name is still passed to the export.
  auto in = [&](const char* name) { return dir + "/" + name; };
  // 16384 bytes, more than the 192 that an 8x8 image at 24 bits takes.
  const std::vector<uint8_t> pixels(64 * 64 * 4, 0x40);
  float xyz[4] = {1, 2, 3, 4};

  EXPECT_EQ(ZVC_HelperSaveToBmp(pixels.data(), 8, 8, 24, in("a.bmp").c_str()), 1);
  EXPECT_EQ(ZVC_HelperSaveToBmp(pixels.data(), 8, 8, 24, in("no/a.bmp").c_str()), -8);
  EXPECT_EQ(ZVC_HelperSaveToJpg(pixels.data(), 8, 8, 24, 80, in("a.jpg").c_str()), 1);
  EXPECT_EQ(ZVC_HelperSaveToTiff(pixels.data(), 8, 8, 8, 3, in("a.tif").c_str()), 1);
  EXPECT_EQ(ZVC_HelperSaveToTiff(pixels.data(), 8, 8, 8, 3, in("no/a.tif").c_str()), -8);
  EXPECT_EQ(ZVC3D_HelperSaveToPCD(2, 2, xyz, xyz, xyz, in("a.pcd").c_str()), 1);
  EXPECT_EQ(ZVC3D_HelperSaveToPCD(2, 2, xyz, xyz, xyz, in("no/a.pcd").c_str()), -8);
  EXPECT_EQ(ZVC_SaveParamToFile(0, in("a.param").c_str()), 1);
  // These results go unchecked: each call is here for the lines it logs, whether the file is found
  // or not.
  ZVC_LoadParamFromFile(0, in("a.param").c_str());
  ZVC_LoadParamFromFile(0, in("none.param").c_str());
  ZVC_ColorCorrectTableSave(0, in("a.ccf").c_str());
  ZVC_ColorCorrectTableLoad(0, in("none.ccf").c_str());
  ZVC_SaveFlatFieldCorrection(0, in("a.ffc").c_str());
  ZVC_LoadFlatFieldCorrection(0, in("none.ffc").c_str());
  ZVC_LoadCalibrationMapFile(0, in("none.map").c_str());
  ZVC_LutFileDownload(0, in("none.lut").c_str());
  EXPECT_EQ(ZVC_RecordStart(0, true, 25.0f, in("a.avi").c_str()),
            -6);  // no preview
  EXPECT_EQ(ZVC_RecordStartEx(0, true, 25.0f, in("a.avi").c_str(), false), -6);
  // Unlike the two calls above, this one is given a frame size and is expected to start without a
  // preview; the missing folder gives -8.
  EXPECT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, 8, 8, 24, in("no/a.avi").c_str(), false), -8);
  EXPECT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, 8, 8, 24, in("a.avi").c_str(), false), 1);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, pixels.data(), 0, 8, 8, 24), 1);
  // False as the second argument ends the recording started above, after which the file must exist
  // on disk.
  EXPECT_EQ(ZVC_RecordStartExEx(0, false, 0.0f, 0, 0, 0, nullptr, false), 1);
  EXPECT_TRUE(std::filesystem::exists(in("a.avi")));
  EXPECT_EQ(ZVC_UnInit(), 1);
  ZVCSim_Reset();

  const std::string logs = library.Dir() + "/ZVCApiLog";
  // The copy's log folder must hold only the library's log and the camera's log; each is searched
  // on its own, then joined for the checks below.
  const std::vector<std::string> names = LibraryCopy::Files(logs);
  ASSERT_EQ(names.size(), 2u) << "the library's log and the camera's";
  std::string all;
  for (const std::string& name : names) {
    const std::string text = LibraryCopy::ReadFile(logs + "/" + name);
    EXPECT_EQ(text.find(marker), std::string::npos) << name << " names a file:\n" << text;
    all += text;
  }
  // The same calls must still have logged: these are prefixes of lines from the recording, from
  // the refused recording file and from the save helpers.
  for (const char* line :
       {"ZVCAPI:: ++ ZVC_RecordStartExEx(0, 1, 25.000000, 8, 8, 24, 0x", "CDevice:: ++ RecordStart(0x",
        " ===== ERROR:  CDevice::RecordStart cannot create the file: ", "ZVCAPI::++ZVC_HelperSaveToBmp(0x",
        "ZVCAPI:: ** file not saved: "})
    EXPECT_NE(all.find(line), std::string::npos) << line;
}

// An environment variable set for as long as this lives, then as it was.
class ScopedVariable {
 public:
  // Whether the variable existed is kept apart from its text, so a variable set to an empty string
  // is restored as such rather than removed.
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    m_had = std::getenv(name) != nullptr;
    setenv(name, value.c_str(), 1);
  }
  // Puts back the saved text, or removes the variable if it was unset before.
  ~ScopedVariable() {
    if (m_had) {
      setenv(m_name, m_old.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  // Copies are refused so the variable is restored once, by this object alone.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // The pointer is kept, not the text, so the name must outlive this object; the callers pass
  // string literals.
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

// Nor does a folder's: a camera whose lock file cannot be made (its lock
// folder would lie under a plain file) is logged without the lock folder.
TEST(LogPaths, NoFolderNameReachesTheLogs) {
  LoggingLibrary library;
  ASSERT_TRUE(library.Loaded()) << dlerror();
  EXPORT(ZVC_Init);
  EXPORT(ZVC_UnInit);
  ASSERT_TRUE(ZVC_Init && ZVC_UnInit);
  zvc_test::TempFolder folder;
  const std::string marker = "a-folder-no-log-shows";
  const std::string dir = folder.File(marker);
  std::filesystem::create_directory(dir);
  // A plain file; the lock folder given below lies beneath it, so that folder can never be
  // created.
  zvc_test::WriteBytes(dir + "/plainfile", {'x'});
  {
    // Ownership between processes, which takes the lock folder.
    const ScopedVariable machineWide("ZVCSIM_SHARED_OWNERSHIP", "1");
    const ScopedVariable locks("ZVCAPI_LOCK_DIR", dir + "/plainfile/locks");
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x1A18, 0x1803), 1);
    EXPECT_EQ(ZVC_Init(), 1);
    EXPECT_EQ(ZVC_UnInit(), 1);
    // Reset while both variables are still set; they are restored when this block ends.
    ZVCSim_Reset();
  }
  std::string all;
  // All messages joined with newlines, so one search covers every line.
  for (const std::string& message : library.Messages()) all += message + "\n";
  EXPECT_EQ(all.find(marker), std::string::npos) << "a line names a folder:\n" << all;
  // The failure is still logged, naming the camera but not the folder.
  EXPECT_NE(all.find(" ===== ERROR:  CDevice::SettleOwnership() ZVCAPI::qvCamera0: its lock folder cannot be created"),
            std::string::npos)
      << all;
}

}  // namespace
