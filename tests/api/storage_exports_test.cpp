// The storage exports end to end: raw EEPROM access and its bounds, the
// application's EEPROM area, the watermark mode, and LUT tables from a file
// and in the camera's EEPROM.
#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "api/probe_runner.h"
#include "common/lut_file_bytes.h"
#include "pipeline/image_file_test_support.h"

namespace {

// Type 86 is plugged at index 0 in every test of this file.
constexpr int kImx174Colour = 86;
// Valid addresses run from 0 to 0x3FFFF; kChip itself is the first address past the chip.
constexpr uint32_t kChip = 0x40000;  // 256 KiB

// Each test starts with one camera at index 0 whose EEPROM type is set to 1 before ZVC_Init. The
// simulator's request journal is emptied afterwards, so Requests counts only what the test itself
// sent.
class StorageExports : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    // Emptied after ZVC_Init, so the requests of the setup are not counted.
    ZVCSim_JournalClear();
  }
  // Reads through the simulator, not the exports, so it shows what the EEPROM really holds. By
  // default it reads the whole chip.
  static std::vector<uint8_t> Eeprom(uint32_t address = 0, int length = kChip) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    EXPECT_EQ(ZVCSim_EepromRead(0, address, bytes.data(), length), 1);
    return bytes;
  }
  // The number of requests the journal has recorded since it was last cleared.
  static int Requests() { return ZVCSim_JournalCount(); }
  // The 4096 bytes of the camera's LUT memory, read through the simulator.
  static std::vector<uint8_t> CameraLut() {
    std::vector<uint8_t> lut(4096);
    EXPECT_EQ(ZVCSim_ReadLut(0, 0, lut.data(), 4096), 1);
    return lut;
  }

  // Holds the table files written by the LUT file test.
  zvc_test::TempFolder m_folder;
};

TEST_F(StorageExports, RawAccessReadsAndWritesTheEeprom) {
  int type = -1;
  ASSERT_EQ(ZVC_EEPROMTypeGet(0, &type), 1);
  EXPECT_EQ(type, 1);
  std::vector<uint8_t> data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  // 150 bytes from 0x3C0F0 end at 0x3C185, inside the chip. The pattern i * 7 + 1 makes a
  // misplaced or shifted byte show up.
  ASSERT_EQ(ZVC_WrEEPROMExEx(0, 0x3C0F0, data.data(), static_cast<int>(data.size())), 1);
  EXPECT_EQ(Eeprom(0x3C0F0, 150), data);
  std::vector<uint8_t> back(150);
  // The same bytes are read back through the export, to check that reading agrees with what the
  // simulator holds.
  ASSERT_EQ(ZVC_RdEEPROMExEx(0, 0x3C0F0, 150, back.data()), 1);
  EXPECT_EQ(back, data);
  // kChip - 1 is the last valid address, so a single byte there must be accepted.
  ASSERT_EQ(ZVC_WrEEPROMEx(0, kChip - 1, 0xA5), 1);
  uint8_t byte = 0;
  ASSERT_EQ(ZVC_RdEEPROMEx(0, kChip - 1, &byte), 1);
  EXPECT_EQ(byte, 0xA5);
  // The application's area, up to its last byte.
  ASSERT_EQ(ZVC_WrEEPROMExExSafe(0, 0x3FFDE, data.data(), 1), 1);
  // The simulator confirms that the area write landed at 0x3FFDE.
  EXPECT_EQ(Eeprom(0x3FFDE, 1)[0], data[0]);
}

// Addresses and spans off the chip or the application's area, negative
// lengths and missing buffers: -1, nothing sent, the EEPROM as it was.
TEST_F(StorageExports, AccessOutsideTheEepromChangesNothing) {
  // The buffer keeps 0x77 throughout unless a refused read writes into it; this is checked at the
  // end.
  std::vector<uint8_t> buffer(64, 0x77);
  uint8_t* b = buffer.data();
  // A snapshot of the whole chip, compared after every case has run.
  const std::vector<uint8_t> before = Eeprom();
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  // Every case must answer -1. "block far off" asks for 32 bytes at 0xFFFFFFF0, whose end wraps in
  // 32 bits to 0x10, and must still be refused. The area cases show that 0x3FBDF lies below the
  // area and that 0x3FFDE is its last byte.
  const Case cases[] = {
      {"byte past the chip", [] { return ZVC_WrEEPROMEx(0, kChip, 1); }},
      {"byte read past the chip",
       [] {
         uint8_t v;
         return ZVC_RdEEPROMEx(0, kChip, &v);
       }},
      {"byte read, null", [] { return ZVC_RdEEPROMEx(0, 0, nullptr); }},
      {"block over the end", [=] { return ZVC_WrEEPROMExEx(0, kChip - 1, b, 2); }},
      {"block far off", [=] { return ZVC_WrEEPROMExEx(0, 0xFFFFFFF0u, b, 32); }},
      {"block, negative length", [=] { return ZVC_WrEEPROMExEx(0, 0, b, -1); }},
      {"block, null", [] { return ZVC_WrEEPROMExEx(0, 0, nullptr, 4); }},
      {"block read over the end", [=] { return ZVC_RdEEPROMExEx(0, kChip - 16, 32, b); }},
      {"block read, null", [] { return ZVC_RdEEPROMExEx(0, 0, 4, nullptr); }},
      {"area, a byte below", [=] { return ZVC_WrEEPROMExExSafe(0, 0x3FBDF, b, 1); }},
      {"area, a byte past", [=] { return ZVC_WrEEPROMExExSafe(0, 0x3FFDE, b, 2); }},
      {"area, empty", [=] { return ZVC_WrEEPROMExExSafe(0, 0x3FC00, b, 0); }},
      {"area, negative", [=] { return ZVC_WrEEPROMExExSafe(0, 0x3FC00, b, -8); }},
      {"area, null", [] { return ZVC_WrEEPROMExExSafe(0, 0x3FC00, nullptr, 4); }},
      {"type, null", [] { return ZVC_EEPROMTypeGet(0, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The journal is cleared before each call, so a request sent by any single case is caught.
    ZVCSim_JournalClear();
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(Requests(), 0);
  }
  EXPECT_EQ(Eeprom(), before);
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x77));
  // Index 1 has no camera, so the answer is -5 rather than the -1 of a bad range.
  EXPECT_EQ(ZVC_WrEEPROMExEx(1, 0, b, 1), -5);
}

TEST_F(StorageExports, WatermarkModeKeepsItsLowTwoBits) {
  uint16_t reg = 0;
  ASSERT_EQ(ZVC_WaterMarkSetEnable(0, true), 1);
  // Mode 5 keeps only its low two bits: 5 & 3 = 1.
  ASSERT_EQ(ZVC_WaterMarkSetMode(0, 5), 1);
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 34, &reg), 1);
  // Enable 1 in bit 0 plus mode 1 shifted to bit 1 gives 0x0003.
  EXPECT_EQ(reg, 0x0003);  // enable in bit 0, mode 1 in bits 1-2
  int mode = -1;
  bool enabled = false;
  ASSERT_EQ(ZVC_WaterMarkGetMode(0, &mode), 1);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(ZVC_WaterMarkGetEnable(0, &enabled), 1);
  EXPECT_TRUE(enabled);
  // Unlike the EEPROM reads above, this getter answers 1 to a null pointer instead of -1.
  EXPECT_EQ(ZVC_WaterMarkGetMode(0, nullptr), 1);  // a null out-pointer is passed over
}

// A table file downloaded through either export: the camera's LUT memory
// holds the file's table; a file the camera cannot take leaves it as it was.
TEST_F(StorageExports, ALutFileReachesTheCameraAndABadOneDoesNot) {
  const std::string path = m_folder.File("table.lut");
  // Writes the bytes of a LUT file built from `spec` and `values` to `path`, replacing the
  // previous file. The ASSERT inside leaves only the lambda, not the test.
  auto write = [&](const zvc_test::LutFileSpec& spec, const std::vector<uint16_t>& values) {
    const std::vector<uint8_t> bytes = zvc_test::LutFileBytes(spec, values);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  const struct {
    const char* name;
    std::function<int(const char*)> download;
    // The seeds differ, so the second export's table differs from the one the first export left in
    // the camera.
    int seed;
  } downloads[] = {
      {"ZVC_LutFileDownload", [](const char* file) { return ZVC_LutFileDownload(0, file); }, 9},
      {"ZVC_LoadMapTableFile", [](const char* file) { return ZVC_LoadMapTableFile(0, false, file); }, 11},
  };
  for (const auto& d : downloads) {
    SCOPED_TRACE(d.name);
    // The expected LUT memory is each value narrowed to a byte.
    const std::vector<uint16_t> table = zvc_test::TableValues(4096, d.seed, 0xFF);
    // A file the camera takes; its depth of 12 matches the sensor.
    write({'A', 12, 2, 4096}, table);
    ASSERT_EQ(d.download(path.c_str()), 1);
    const std::vector<uint8_t> expected(table.begin(), table.end());
    EXPECT_EQ(CameraLut(), expected);

    const std::vector<uint16_t> other = zvc_test::TableValues(4096, 10, 0xFF);
    // This file differs from the good one in more fields, including a fifth field; it is answered
    // with -15.
    write({'A', 12, 0, 4096, 0x0100}, other);
    EXPECT_EQ(d.download(path.c_str()), -15);
    write({'A', 10, 0, 1024}, std::vector<uint16_t>(other.begin(), other.begin() + 1024));
    EXPECT_EQ(d.download(path.c_str()), -1);  // not the sensor's depth
    // A missing file gives -8; a null path gives -1.
    EXPECT_EQ(d.download(m_folder.File("missing.lut").c_str()), -8);
    EXPECT_EQ(d.download(nullptr), -1);
    // After all the refused downloads, the camera still holds the table from the first, good
    // download.
    EXPECT_EQ(CameraLut(), expected);
  }
}

// Stored in the EEPROM, read back equal, and the readout of a count that
// does not fit the sensor refused.
TEST_F(StorageExports, AProgrammedLutReadsBack) {
  // Entry i is 255 - i / 16: 255 for entries 0 to 15, and down to 0 for 4080 to 4095.
  std::vector<uint8_t> table(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - (i >> 4));
  ASSERT_EQ(ZVC_LutDataProgram(0, table.data(), 4096), 1);
  EXPECT_EQ(CameraLut(), table);
  // Programming also stores the table in the EEPROM at 0x30000.
  EXPECT_EQ(Eeprom(0x30000, 4096), table);
  std::vector<uint8_t> back(4096);
  int entries = 0;
  // A null buffer only reports the entry count.
  ASSERT_EQ(ZVC_LutDataReadout(0, nullptr, &entries), 1);
  EXPECT_EQ(entries, 4096);
  ASSERT_EQ(ZVC_LutDataReadout(0, back.data(), &entries), 1);
  EXPECT_EQ(back, table);
  // This records a count of 1024, which does not fit the sensor.
  ASSERT_EQ(ZVC_LutInfoProgram(0, 1024), 1);
  std::vector<uint8_t> untouched(4096, 0x11);
  // The refused readout leaves the buffer as it was; it does not fill it partway.
  EXPECT_EQ(ZVC_LutDataReadout(0, untouched.data(), &entries), -8);
  EXPECT_EQ(untouched, std::vector<uint8_t>(4096, 0x11));
  // A count of 4095 is refused outright with -1.
  EXPECT_EQ(ZVC_LutDataProgram(0, table.data(), 4095), -1);
}

// A fixture with no camera plugged and no ZVC_Init, so each test sets up the state it needs.
class StorageExportFrame : public LibraryTest {};

// Every export of the family answers -5 without a camera behind the index,
// before ZVC_Init and for indexes outside the table, and sends nothing.
TEST_F(StorageExportFrame, NoCameraNoRequest) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  // These are static so that the capture-free lambdas can reach them. They are sized for the
  // largest use: 8192 bytes, 4096 words, 9 floats.
  static uint8_t bytes[8192];
  static uint16_t words[4096];
  static float floats[9];
  static int value;
  static unsigned short word;
  static bool flag;
  static uint32_t dword[3];
  // Every export in the table takes the camera index as a parameter, so each row can be called
  // with 0, 1 or -1.
  const std::function<int(int)> calls[] = {
      [](int i) { return ZVC_SetSerials(i, 1); },
      [](int i) { return ZVC_GetSerials(i, bytes); },
      [](int i) { return ZVC_WorkingModeProgram(i, 0); },
      [](int i) { return ZVC_WorkingModeReadout(i, &word); },
      [](int i) { return ZVC_WorkingModeExProgram(i, 0); },
      [](int i) { return ZVC_WorkingModeExReadout(i, &word); },
      [](int i) { return ZVC_ColorModeProgram(i, 0); },
      [](int i) { return ZVC_ColorModeReadout(i, &word); },
      [](int i) { return ZVC_SerialsDescProgram(i, bytes); },
      [](int i) { return ZVC_SerialsDescReadout(i, bytes); },
      [](int i) { return ZVC_LutInfoProgram(i, 4096); },
      [](int i) { return ZVC_LutInfoReadout(i, &word); },
      [](int i) { return ZVC_GammaLutInfoProgram(i, 4096); },
      [](int i) { return ZVC_GammaLutInfoReadout(i, &word); },
      [](int i) { return ZVC_HWBMatrixProgram(i, floats); },
      [](int i) { return ZVC_HWBMatrixReadout(i, floats); },
      [](int i) { return ZVC_HWBMatrixUpload(i, floats); },
      [](int i) { return ZVC_HCCMMatrixProgram(i, floats); },
      [](int i) { return ZVC_HCCMMatrixReadout(i, floats); },
      [](int i) { return ZVC_HCCMMatrixUpload(i, floats); },
      [](int i) { return ZVC_LutFileProgram(i, "/nonexistent"); },
      [](int i) { return ZVC_LutDataProgram(i, bytes, 4096); },
      [](int i) { return ZVC_LutDataReadout(i, bytes, &value); },
      [](int i) { return ZVC_GammaLutFileProgram(i, "/nonexistent"); },
      [](int i) { return ZVC_GammaLutDataProgram(i, words, 4096); },
      [](int i) { return ZVC_GammaLutDataReadout(i, words, &value); },
      [](int i) { return ZVC_CalibrationProgram(i, bytes); },
      [](int i) { return ZVC_CalibrationReadout(i, bytes); },
      [](int i) { return ZVC_ParamProgram(i); },
      [](int i) { return ZVC_LoadParamFromCamera(i); },
      [](int i) { return ZVC_ParamErase(i); },
      [](int i) { return ZVC_SaveParamToFile(i, "/nonexistent/p"); },
      [](int i) { return ZVC_LoadParamFromFile(i, "/nonexistent"); },
      [](int i) { return ZVC_EEPROMTypeGet(i, &value); },
      [](int i) { return ZVC_WrEEPROM(i, 0, 0); },
      [](int i) { return ZVC_RdEEPROM(i, 0, bytes); },
      [](int i) { return ZVC_WrEEPROMEx(i, 0, 0); },
      [](int i) { return ZVC_RdEEPROMEx(i, 0, bytes); },
      [](int i) { return ZVC_WrEEPROMExEx(i, 0, bytes, 4); },
      [](int i) { return ZVC_RdEEPROMExEx(i, 0, 4, bytes); },
      [](int i) { return ZVC_WrEEPROMExExSafe(i, 0x3FC00, bytes, 4); },
      [](int i) { return ZVC_WaterMarkSetMode(i, 1); },
      [](int i) { return ZVC_WaterMarkGetMode(i, &value); },
      [](int i) { return ZVC_WaterMarkSetEnable(i, true); },
      [](int i) { return ZVC_WaterMarkGetEnable(i, &flag); },
      [](int i) { return ZVC_WaterMarkGetInfo(i, &word, dword, dword + 1); },
      [](int i) { return ZVC_WaterMarkGetInfoEx(i, dword, dword + 1, dword + 2, &value, &word); },
      [](int i) { return ZVC_LutDataDownload(i, bytes, 4096); },
      [](int i) { return ZVC_GammaLutDataDownload(i, bytes, 4096); },
      [](int i) { return ZVC_LutFileDownload(i, "/nonexistent"); },
      [](int i) { return ZVC_GammaLutFileDownload(i, "/nonexistent"); },
      [](int i) { return ZVC_LutSetEnable(i, true); },
      [](int i) { return ZVC_LutGetEnable(i, &flag); },
      [](int i) { return ZVC_GammaLutSetEnable(i, true); },
      [](int i) { return ZVC_GammaLutGetEnable(i, &flag); },
      [](int i) { return ZVC_SensitivitySetMode(i, 1); },
      [](int i) { return ZVC_SensitivityGetMode(i, &value); },
  };
  // Before ZVC_Init, even index 0, where a camera is plugged in the simulator, answers -5.
  for (size_t k = 0; k < sizeof calls / sizeof calls[0]; ++k)
    EXPECT_EQ(calls[k](0), -5) << "row " << k << " before init";
  ASSERT_EQ(ZVC_Init(), 1);
  // Cleared after ZVC_Init, so the final count covers only the calls below.
  ZVCSim_JournalClear();
  for (size_t k = 0; k < sizeof calls / sizeof calls[0]; ++k) {
    EXPECT_EQ(calls[k](1), -5) << "row " << k;
    // Index 1 has nothing plugged behind it, and -1 lies outside the table; both must answer -5.
    EXPECT_EQ(calls[k](-1), -5) << "row " << k;
  }
  EXPECT_EQ(ZVCSim_JournalCount(), 0);
}

// The log lines of the family in their own wording: readouts enter at the
// getters' level and leave at the programming level; paths and table data
// never reach the log.
TEST_F(StorageExportFrame, LogLinesInTheirWording) {
  // Level 7 is the lowest level written, so the log shows which lines go out at or above it.
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=7\n");
  // A copy of the library is loaded from its own folder, so it reads that folder's settings file.
  // RTLD_LOCAL keeps its symbols from taking the place of those of the linked library.
  void* library = dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto fn = [&](const char* name) { return dlsym(library, name); };
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  // Each function comes from the copy through dlsym and is cast to the declared type of the export
  // of the same name.
  ASSERT_EQ(reinterpret_cast<decltype(&ZVC_Init)>(fn("ZVC_Init"))(), 1);
  unsigned short word = 0;
  EXPECT_EQ(reinterpret_cast<decltype(&ZVC_WorkingModeReadout)>(fn("ZVC_WorkingModeReadout"))(0, &word), 1);
  // Both calls name paths under "/nonexistent", so they fail with -8; the last check makes sure no
  // part of those paths was logged.
  EXPECT_EQ(reinterpret_cast<decltype(&ZVC_SaveParamToFile)>(fn("ZVC_SaveParamToFile"))(0, "/nonexistent/x.par"), -8);
  EXPECT_EQ(reinterpret_cast<decltype(&ZVC_LutFileDownload)>(fn("ZVC_LutFileDownload"))(0, "/nonexistent/x.lut"), -8);
  reinterpret_cast<decltype(&ZVC_UnInit)>(fn("ZVC_UnInit"))();
  std::string log;
  // The contents of every library log are joined, so a line is found whichever file holds it.
  for (const std::string& name : LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_USERCALL_")) {
    log += LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + name);
  }
  for (const char* line : {"ZVCAPI:: -- ZVC_WorkingModeReadout(0) pValue=0 nRet=1",
                           "ZVCAPI:: ++ ZVC_SaveParamToFile(0)", "ZVCAPI:: -- ZVC_SaveParamToFile(0) nRet=-8",
                           "ZVCAPI:: ++ ZVC_LutFileDownload(0)", "ZVCAPI:: -- ZVC_LutFileDownload(0) nRet=-8"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("ZVCAPI:: ++ ZVC_WorkingModeReadout"), std::string::npos);  // level 1
  EXPECT_EQ(log.find("nonexistent"), std::string::npos);
}

TEST_F(StorageExports, TheAreaWriteCarriesItsParameterTypesInItsName) {
  // RTLD_NOLOAD only returns a handle to the library already loaded in the process; nothing new is
  // loaded.
  void* library = dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // (int, 32-bit unsigned, unsigned char*, int)
  EXPECT_NE(dlsym(library, "_Z20ZVC_WrEEPROMExExSafeijPhi"), nullptr);
  // The plain C name must be absent: the area write is exported only under its C++ name.
  EXPECT_EQ(dlsym(library, "ZVC_WrEEPROMExExSafe"), nullptr);
  // Releases the reference the dlopen above took.
  dlclose(library);
}

}  // namespace
