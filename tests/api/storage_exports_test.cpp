// The storage exports end to end: raw EEPROM access and its bounds, the
// application's EEPROM area, the watermark mode, and LUT tables from a file
// and in the camera's EEPROM.
#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "common/lut_file_bytes.h"
#include "pipeline/image_file_test_support.h"

namespace {

constexpr int kImx174Colour = 86;
constexpr uint32_t kChip = 0x40000;  // 256 KiB

class StorageExports : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ZVCSim_JournalClear();
  }
  static std::vector<uint8_t> Eeprom(uint32_t address = 0, int length = kChip) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    EXPECT_EQ(ZVCSim_EepromRead(0, address, bytes.data(), length), 1);
    return bytes;
  }
  static int Requests() { return ZVCSim_JournalCount(); }
  static std::vector<uint8_t> CameraLut() {
    std::vector<uint8_t> lut(4096);
    EXPECT_EQ(ZVCSim_ReadLut(0, 0, lut.data(), 4096), 1);
    return lut;
  }

  zvc_test::TempFolder m_folder;
};

TEST_F(StorageExports, RawAccessReadsAndWritesTheEeprom) {
  int type = -1;
  ASSERT_EQ(ZVC_EEPROMTypeGet(0, &type), 1);
  EXPECT_EQ(type, 1);
  std::vector<uint8_t> data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(ZVC_WrEEPROMExEx(0, 0x3C0F0, data.data(), static_cast<int>(data.size())), 1);
  EXPECT_EQ(Eeprom(0x3C0F0, 150), data);
  std::vector<uint8_t> back(150);
  ASSERT_EQ(ZVC_RdEEPROMExEx(0, 0x3C0F0, 150, back.data()), 1);
  EXPECT_EQ(back, data);
  ASSERT_EQ(ZVC_WrEEPROMEx(0, kChip - 1, 0xA5), 1);
  uint8_t byte = 0;
  ASSERT_EQ(ZVC_RdEEPROMEx(0, kChip - 1, &byte), 1);
  EXPECT_EQ(byte, 0xA5);
  // The application's area, up to its last byte.
  ASSERT_EQ(ZVC_WrEEPROMExExSafe(0, 0x3FFDE, data.data(), 1), 1);
  EXPECT_EQ(Eeprom(0x3FFDE, 1)[0], data[0]);
}

// Addresses and spans off the chip or the application's area, negative
// lengths and missing buffers: -1, nothing sent, the EEPROM as it was.
TEST_F(StorageExports, AccessOutsideTheEepromChangesNothing) {
  std::vector<uint8_t> buffer(64, 0x77);
  uint8_t* b = buffer.data();
  const std::vector<uint8_t> before = Eeprom();
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"byte past the chip", [] { return ZVC_WrEEPROMEx(0, kChip, 1); }},
      {"byte read past the chip", [] { uint8_t v; return ZVC_RdEEPROMEx(0, kChip, &v); }},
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
    ZVCSim_JournalClear();
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(Requests(), 0);
  }
  EXPECT_EQ(Eeprom(), before);
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x77));
  EXPECT_EQ(ZVC_WrEEPROMExEx(1, 0, b, 1), -5);
}

TEST_F(StorageExports, WatermarkModeKeepsItsLowTwoBits) {
  uint16_t reg = 0;
  ASSERT_EQ(ZVC_WaterMarkSetEnable(0, true), 1);
  ASSERT_EQ(ZVC_WaterMarkSetMode(0, 5), 1);
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 34, &reg), 1);
  EXPECT_EQ(reg, 0x0003);  // enable in bit 0, mode 1 in bits 1-2
  int mode = -1;
  bool enabled = false;
  ASSERT_EQ(ZVC_WaterMarkGetMode(0, &mode), 1);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(ZVC_WaterMarkGetEnable(0, &enabled), 1);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(ZVC_WaterMarkGetMode(0, nullptr), 1);  // a null out-pointer is passed over
}

// A table file downloaded through the export: the camera's LUT memory holds
// the file's table; a file the camera cannot take leaves it as it was.
TEST_F(StorageExports, ALutFileReachesTheCameraAndABadOneDoesNot) {
  const std::vector<uint16_t> table = zvc_test::TableValues(4096, 9, 0xFF);
  const std::string path = m_folder.File("table.lut");
  auto write = [&](const zvc_test::LutFileSpec& spec, const std::vector<uint16_t>& values) {
    const std::vector<uint8_t> bytes = zvc_test::LutFileBytes(spec, values);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write({'A', 12, 2, 4096}, table);
  ASSERT_EQ(ZVC_LutFileDownload(0, path.c_str()), 1);
  const std::vector<uint8_t> expected(table.begin(), table.end());
  EXPECT_EQ(CameraLut(), expected);

  const std::vector<uint16_t> other = zvc_test::TableValues(4096, 10, 0xFF);
  write({'A', 12, 0, 4096, 0x0100}, other);
  EXPECT_EQ(ZVC_LutFileDownload(0, path.c_str()), -15);
  write({'A', 10, 0, 1024}, std::vector<uint16_t>(other.begin(), other.begin() + 1024));
  EXPECT_EQ(ZVC_LutFileDownload(0, path.c_str()), -1);  // not the sensor's depth
  EXPECT_EQ(ZVC_LutFileDownload(0, m_folder.File("missing.lut").c_str()), -8);
  EXPECT_EQ(ZVC_LutFileDownload(0, nullptr), -1);
  EXPECT_EQ(CameraLut(), expected);
}

// Stored in the EEPROM, read back equal, and the readout of a count that
// does not fit the sensor refused.
TEST_F(StorageExports, AProgrammedLutReadsBack) {
  std::vector<uint8_t> table(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - (i >> 4));
  ASSERT_EQ(ZVC_LutDataProgram(0, table.data(), 4096), 1);
  EXPECT_EQ(CameraLut(), table);
  EXPECT_EQ(Eeprom(0x30000, 4096), table);
  std::vector<uint8_t> back(4096);
  int entries = 0;
  ASSERT_EQ(ZVC_LutDataReadout(0, nullptr, &entries), 1);
  EXPECT_EQ(entries, 4096);
  ASSERT_EQ(ZVC_LutDataReadout(0, back.data(), &entries), 1);
  EXPECT_EQ(back, table);
  ASSERT_EQ(ZVC_LutInfoProgram(0, 1024), 1);
  std::vector<uint8_t> untouched(4096, 0x11);
  EXPECT_EQ(ZVC_LutDataReadout(0, untouched.data(), &entries), -8);
  EXPECT_EQ(untouched, std::vector<uint8_t>(4096, 0x11));
  EXPECT_EQ(ZVC_LutDataProgram(0, table.data(), 4095), -1);
}

TEST_F(StorageExports, TheAreaWriteCarriesItsParameterTypesInItsName) {
  void* library = dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // (int, 32-bit unsigned, unsigned char*, int)
  EXPECT_NE(dlsym(library, "_Z20ZVC_WrEEPROMExExSafeijPhi"), nullptr);
  EXPECT_EQ(dlsym(library, "ZVC_WrEEPROMExExSafe"), nullptr);
  dlclose(library);
}

}  // namespace
