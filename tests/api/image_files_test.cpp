// The image-file exports through the library's real symbols: their codes
// without ZVC_Init, and the lines the BMP and PCD writers leave in the
// library log.
#include <dlfcn.h>

#include <cinttypes>

#include "ZVCApi.h"
#include "api/export_table.h"
#include "api/probe_runner.h"
#include "pipeline/image_file_test_support.h"

namespace {

using zvc_test::TempFolder;

// Asks the file system directly, so the check sees only what the call left on disk.
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Every export answers its own codes at any time: no ZVC_Init is made here.
TEST(ImageFileExports, AnswerTheirCodesWithoutInit) {
  // Every file below is written into this folder, so a file found after the calls can only have
  // come from its own call.
  TempFolder folder;
  // Far larger than the biggest input read below, which is 8 x 8 pixels at 32 bits (256 bytes).
  const std::vector<uint8_t> pixels(64 * 64 * 4, 0x80);
  std::vector<uint8_t> out(64 * 64 * 4);
  // The same four floats serve as the x, y and z arrays of the 2 x 2 point cloud.
  float coordinates[4] = {1, 2, 3, 4};
  // Filled by the 24-bit header-size query; the 16-bit query after it is refused.
  int size = 0;
  struct Case {
    const char* what;
    int result;
    int expected;
    std::string file;  // created exactly when the call succeeds
  };
  const std::string bmp = folder.File("a.bmp"), jpg = folder.File("a.jpg"), tif = folder.File("a.tif"),
                    pcd = folder.File("a.pcd");
  // Every call runs while the array is being built, in the listed order and before any
  // expectation. Each b.* name is built twice, once for the call and once for the check, so File
  // must give the same path for the same name.
  const Case cases[] = {
      {"bmp", ZVC_HelperSaveToBmp(pixels.data(), 3, 2, 8, bmp.c_str()), RET_SUCCESS, bmp},
      {"bmp 16 bits", ZVC_HelperSaveToBmp(pixels.data(), 3, 2, 16, folder.File("b.bmp").c_str()), RET_PARAMERROR,
       folder.File("b.bmp")},
      {"bmp size", ZVC_HelperGetBmpFileHeaderSize(24, &size), RET_SUCCESS, ""},
      {"bmp size 16 bits", ZVC_HelperGetBmpFileHeaderSize(16, &size), RET_PARAMERROR, ""},
      {"bmp header", ZVC_HelperGetBmpFileHeader(3, 2, 8, out.data()), RET_SUCCESS, ""},
      {"bmp header null", ZVC_HelperGetBmpFileHeader(3, 2, 8, nullptr), RET_PARAMERROR, ""},
      {"jpg", ZVC_HelperSaveToJpg(pixels.data(), 8, 8, 32, 80, jpg.c_str()), RET_SUCCESS, jpg},
      {"jpg 16 bits", ZVC_HelperSaveToJpg(pixels.data(), 8, 8, 16, 80, folder.File("b.jpg").c_str()), RET_FAIL,
       folder.File("b.jpg")},
      {"tiff", ZVC_HelperSaveToTiff(pixels.data(), 8, 8, 16, 3, tif.c_str()), RET_SUCCESS, tif},
      {"tiff width 0", ZVC_HelperSaveToTiff(pixels.data(), 0, 8, 8, 3, folder.File("b.tif").c_str()), RET_PARAMERROR,
       folder.File("b.tif")},
      {"pcd", ZVC3D_HelperSaveToPCD(2, 2, coordinates, coordinates, coordinates, pcd.c_str()), RET_SUCCESS, pcd},
      {"pcd null z", ZVC3D_HelperSaveToPCD(2, 2, coordinates, coordinates, nullptr, folder.File("b.pcd").c_str()),
       RET_PARAMERROR, folder.File("b.pcd")},
      {"stretch", ZVC_HelperStretchBmp(pixels.data(), 8, 8, 24, out.data(), 5, 3), RET_SUCCESS, ""},
      {"stretch 16 bits", ZVC_HelperStretchBmp(pixels.data(), 8, 8, 16, out.data(), 5, 3), RET_PARAMERROR, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
    if (!c.file.empty()) {
      // A refused or failed call must leave no file behind, and a successful one must have created
      // its file.
      EXPECT_EQ(Exists(c.file), c.expected == RET_SUCCESS) << c.what;
    }
  }
  // 54 is the 14-byte BMP file header plus the 40-byte info header, as left by the 24-bit query.
  EXPECT_EQ(size, 54);
  // An 8-bit BMP adds a palette of 256 entries of 4 bytes, so 54 + 1024 = 1078; each 3-byte row is
  // padded to 4 bytes, and there are 2 rows.
  EXPECT_EQ(std::filesystem::file_size(bmp), 1078u + 4 * 2);
}

// Gives the pointer's low 32 bits as 0x plus lowercase hex with no leading zeros, the form the
// entry lines below expect; the longest result, 0x and 8 digits, fits in 16 chars.
std::string LowBits(const void* pointer) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)));
  return text;
}

// Each export is looked up by name in the library that LoggingLibrary holds, and the lines it logs
// are read back with Messages().
TEST(ImageFileExports, OnlyTheBmpAndPcdWritersLogAndWithTheirOwnLines) {
  LoggingLibrary library;
  ASSERT_TRUE(library.Loaded()) << dlerror();
  auto saveBmp = library.Get<decltype(ZVC_HelperSaveToBmp)>("ZVC_HelperSaveToBmp");
  auto savePcd = library.Get<decltype(ZVC3D_HelperSaveToPCD)>("ZVC3D_HelperSaveToPCD");
  auto saveJpg = library.Get<decltype(ZVC_HelperSaveToJpg)>("ZVC_HelperSaveToJpg");
  auto saveTiff = library.Get<decltype(ZVC_HelperSaveToTiff)>("ZVC_HelperSaveToTiff");
  auto stretch = library.Get<decltype(ZVC_HelperStretchBmp)>("ZVC_HelperStretchBmp");
  auto headerSize = library.Get<decltype(ZVC_HelperGetBmpFileHeaderSize)>("ZVC_HelperGetBmpFileHeaderSize");
  auto header = library.Get<decltype(ZVC_HelperGetBmpFileHeader)>("ZVC_HelperGetBmpFileHeader");
  // Every lookup must succeed before any call is made, since calling a null pointer would crash
  // the test.
  ASSERT_TRUE(saveBmp && savePcd && saveJpg && saveTiff && stretch && headerSize && header);

  TempFolder folder;
  // 64 bytes cover every read below; the largest is 3 x 2 pixels at 24 bits from offset 1, which
  // is 19 bytes.
  const std::vector<uint8_t> pixels(64, 0x30);
  std::vector<uint8_t> out(2048);
  float xyz[2] = {0.5f, -1000.0f};
  const std::string bmp = folder.File("a.bmp"), missing = folder.File("no/such.bmp"), pcd = folder.File("a.pcd");
  int size = 0;

  EXPECT_EQ(saveBmp(pixels.data(), 3, 2, 8, bmp.c_str()), RET_SUCCESS);
  EXPECT_EQ(saveBmp(pixels.data(), 3, 2, 16, bmp.c_str()), RET_PARAMERROR);  // refused before any line
  // The +1 gives this entry line a pointer that differs from the first call's. No folder named no
  // exists, so creating the file fails after the entry line has been logged.
  EXPECT_EQ(saveBmp(pixels.data() + 1, 3, 2, 24, missing.c_str()), RET_FAIL);
  EXPECT_EQ(savePcd(2, 1, xyz, xyz, xyz, pcd.c_str()), RET_SUCCESS);
  // A zero width is refused, yet unlike the BMP refusal it still leaves both an entry and an exit
  // line.
  EXPECT_EQ(savePcd(0, 1, xyz, xyz, xyz, pcd.c_str()), RET_PARAMERROR);
  EXPECT_EQ(savePcd(2, 1, xyz, xyz, xyz, folder.File("no/such.pcd").c_str()), RET_FAIL);
  // These calls succeed, but they must add no line containing Helper, which the filter would
  // catch.
  EXPECT_EQ(saveJpg(pixels.data(), 4, 4, 8, 75, folder.File("a.jpg").c_str()), RET_SUCCESS);
  EXPECT_EQ(saveTiff(pixels.data(), 4, 4, 8, 1, folder.File("a.tif").c_str()), RET_SUCCESS);
  EXPECT_EQ(stretch(pixels.data(), 4, 4, 8, out.data(), 2, 2), RET_SUCCESS);
  EXPECT_EQ(headerSize(8, &size), RET_SUCCESS);
  EXPECT_EQ(header(4, 4, 8, out.data()), RET_SUCCESS);

  std::vector<std::string> lines;
  for (const std::string& m : library.Messages())
    if (m.find("Helper") != std::string::npos) lines.push_back(m);
  const std::vector<std::string> expected = {
      // The file's name as its pointer: names never reach the log.
      "ZVCAPI::++ZVC_HelperSaveToBmp(" + LowBits(pixels.data()) + ", 3, 2, 8, " + LowBits(bmp.c_str()) + ")",
      "ZVCAPI::--ZVC_HelperSaveToBmp.Ret(RET_SUCCESS)",
      "ZVCAPI::++ZVC_HelperSaveToBmp(" + LowBits(pixels.data() + 1) + ", 3, 2, 24, " + LowBits(missing.c_str()) + ")",
      "ZVCAPI::--ZVC_HelperSaveToBmp.Ret(RET_FAIL)",
      "ZVCAPI:: ++ ZVC3D_HelperSaveToPCD()",
      "ZVCAPI:: -- ZVC3D_HelperSaveToPCD() nRet=1",
      "ZVCAPI:: ++ ZVC3D_HelperSaveToPCD()",
      "ZVCAPI:: -- ZVC3D_HelperSaveToPCD() : Params Error",
      "ZVCAPI:: ++ ZVC3D_HelperSaveToPCD()",
      "ZVCAPI:: -- ZVC3D_HelperSaveToPCD() : File Create Failed!",
  };
  // Both order and count matter, so a missing, extra or reordered line fails the comparison.
  EXPECT_EQ(lines, expected);
}

}  // namespace
