// The older request wrappers of the 32-bit library through its own request
// transport (the 23-byte record), as the simulated camera sees them: the
// diagnostic getters, the two OUT requests, a 32-bit value in the EEPROM by
// EEPROM type, and the 3D run parameters read in pieces.
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"
#include "legacy32/requests.h"

namespace {

namespace legacy = zvc::legacy;

// Build, Requests and the simulator journal all come from the device fixture.
class LegacyRequests32 : public DeviceTest {};

TEST_F(LegacyRequests32, GettersTakeTheValueAfterTheAcknowledge) {
  zvc::CDevice* device = Build();
  // The EEPROM-type getter must report this simulated type, 2.
  ASSERT_EQ(ZVCSim_SetEepromType(0, 2), 1);
  // Each diagnostic request answers with its stored 16-bit value, low byte first after the
  // acknowledge byte.
  for (const auto& [request, value] :
       {std::pair{0xE3, 0x0142}, {0xE4, 0x010C}, {0xE5, 0xA55A}, {0xE6, 0x0203}, {0xE7, 0x0F1E}}) {
    ASSERT_EQ(ZVCSim_SetDiagnosticValue(0, request, value), 1);
  }
  // Request, reply length, the value the getter reports.
  struct Row {
    const char* name;
    int (*get)(zvc::CDevice&, int*);
    uint8_t request;
    // With a 2-byte reply the getter reports byte 1: 0x010C gives 0x0C = 12, and 0x0203 gives 3.
    uint16_t length;
    int value;
  } rows[] = {
      {"EEPROM type", legacy::VendorCmd_GetEEPROMType, 0xE1, 2, 2},
      {"ADC resolution", legacy::VendorCmd_GetADResolution, 0xE4, 2, 12},
      {"Bayer mode", legacy::VendorCmd_GetBayerMode, 0xE6, 2, 3},
      {"pixel clock", legacy::VendorCmd_GetPixClk, 0xE3, 3, 0x42},  // the second byte only
  };
  for (const Row& row : rows) {
    ZVCSim_JournalClear();
    int value = -1;
    EXPECT_EQ(row.get(*device, &value), 1) << row.name;
    EXPECT_EQ(value, row.value) << row.name;
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u) << row.name;
    // 0xC0 is a vendor request from device to host.
    EXPECT_EQ(requests[0].requestType, 0xC0);
    EXPECT_EQ(requests[0].request, row.request);
    EXPECT_EQ(requests[0].length, row.length);

    // Refused by the camera (-8), or by the driver (its code), the value stays.
    ASSERT_EQ(ZVCSim_SetRequestAck(0, row.request, 1, 1), 1);
    value = -1;
    EXPECT_EQ(row.get(*device, &value), RET_FAIL) << row.name;
    // Now the transfer itself fails in the driver; in both cases the output keeps -1.
    ASSERT_EQ(ZVCSim_FailRequest(0, row.request, 1), 1);
    EXPECT_EQ(row.get(*device, &value), RET_FAIL) << row.name;
    EXPECT_EQ(value, -1) << row.name;
    EXPECT_EQ(row.get(*device, nullptr), RET_PARAMERROR) << row.name;
  }

  // The two 16-bit values: bytes 1 and 2, low byte first.
  uint16_t word = 0;
  // 0x0F1E comes back from bytes 1 and 2, 0x1E first and then 0x0F.
  EXPECT_EQ(legacy::VendorCmd_GetColorMode(*device, &word), 1);
  EXPECT_EQ(word, 0x0F1E);
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::VendorCmd_RequestE5(*device, 0x0304, &word), 1);
  EXPECT_EQ(word, 0xA55A);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  // RequestE5 passes its argument in the request's value field and reads a 3-byte reply, like the
  // colour-mode getter.
  EXPECT_EQ(requests[0].value, 0x0304);  // the caller's value
  EXPECT_EQ(requests[0].length, 3);
  EXPECT_EQ(legacy::VendorCmd_GetColorMode(*device, nullptr), RET_PARAMERROR);
}

TEST_F(LegacyRequests32, OutRequestsCarryTheirData) {
  zvc::CDevice* device = Build();
  EXPECT_EQ(legacy::VendorCmd_Request5A(*device), 1);
  EXPECT_EQ(legacy::VendorCmd_WrAD9840AReg(*device, 0x07, 0x1234), 1);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  // 0x40 is a vendor request from host to device.
  EXPECT_EQ(requests[0].requestType, 0x40);
  EXPECT_EQ(requests[0].request, 0x5A);
  EXPECT_EQ(requests[0].dataLength, 0u);
  EXPECT_EQ(requests[1].request, 0x22);
  // The register address comes first, then the 16-bit value low byte first, so 0x1234 is sent as
  // 0x34, 0x12.
  EXPECT_EQ((std::vector<uint8_t>(requests[1].data, requests[1].data + requests[1].dataLength)),
            (std::vector<uint8_t>{0x07, 0x34, 0x12}));
  ASSERT_EQ(ZVCSim_FailRequest(0, 0x5A, 1), 1);
  EXPECT_EQ(legacy::VendorCmd_Request5A(*device), RET_FAIL);
}

TEST_F(LegacyRequests32, A32BitValueIsFourByteAccessesLowByteFirst) {
  // EEPROM type, address, and the write and read requests of that type.
  struct Row {
    // Type 1 uses requests 0xD3 and 0xD2 with the address in the data; types 2 and 0 share 0xC5
    // and 0xC4 with the address in the value field.
    int type;
    uint32_t address;
    uint8_t write, read;
  } rows[] = {{1, 0x2A000, 0xD3, 0xD2}, {2, 0x0300, 0xC5, 0xC4}, {0, 0x0100, 0xC5, 0xC4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // Each row builds its own device, and the previous row's TearDown runs first, so no journal or
    // device carries over.
    zvc::CDevice* device = Build();
    ASSERT_EQ(ZVCSim_SetEepromType(0, row.type), 1);
    EXPECT_EQ(legacy::WriteEepromU32(*device, row.type, row.address, 0xA1B2C3D4), 1);
    uint8_t stored[4] = {};
    ASSERT_EQ(ZVCSim_EepromRead(0, row.address, stored, 4), 1);
    // 0xA1B2C3D4 is stored as D4, C3, B2, A1 at four consecutive addresses.
    EXPECT_EQ((std::vector<uint8_t>(stored, stored + 4)), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
    const auto writes = Requests();
    ASSERT_EQ(writes.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(writes[i].request, row.write);
      // The byte to store rides in the index field of each write.
      EXPECT_EQ(writes[i].index, stored[i]);  // the byte
      if (row.type == 1) {
        EXPECT_EQ(writes[i].requestType, 0x40);
        const uint32_t where = row.address + i;
        // For type 1 the 4-byte data is a zero and then the address's three low bytes, high first:
        // byte 1 at 0x2A000 is sent as 0, 0x02, 0xA0, 0x01.
        EXPECT_EQ((std::vector<uint8_t>(writes[i].data, writes[i].data + 4)),
                  (std::vector<uint8_t>{0, static_cast<uint8_t>(where >> 16), static_cast<uint8_t>(where >> 8),
                                        static_cast<uint8_t>(where)}));
      } else {
        EXPECT_EQ(writes[i].requestType, 0xC0);
        // The other types put each byte's own address in the value field, one higher per byte.
        EXPECT_EQ(writes[i].value, row.address + i);
      }
    }
    ZVCSim_JournalClear();
    uint32_t value = 0;
    // The read takes four requests of the type's read code and rebuilds the same value, low byte
    // first.
    EXPECT_EQ(legacy::ReadEepromU32(*device, row.type, row.address, &value), 1);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    const auto reads = Requests();
    ASSERT_EQ(reads.size(), 4u);
    for (const auto& read : reads) EXPECT_EQ(read.request, row.read);
    TearDown();
  }
}

TEST_F(LegacyRequests32, TheFirstRefusedByteEndsIt) {
  zvc::CDevice* device = Build();
  ASSERT_EQ(ZVCSim_SetEepromType(0, 2), 1);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC5, 1, 1), 1);
  // The first byte's write is refused, so no further request is sent and the call fails.
  EXPECT_EQ(legacy::WriteEepromU32(*device, 2, 0x40, 0x11223344), RET_FAIL);
  EXPECT_EQ(Requests().size(), 1u);
  ZVCSim_JournalClear();
  uint32_t value = 7;
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC4, 1, 1), 1);
  EXPECT_EQ(legacy::ReadEepromU32(*device, 2, 0x40, &value), RET_FAIL);
  EXPECT_EQ(Requests().size(), 1u);
  // A refused read leaves the caller's value untouched.
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(legacy::ReadEepromU32(*device, 2, 0x40, nullptr), RET_PARAMERROR);
}

class Legacy3DParams32 : public DeviceTest {
 protected:
  zvc::CDevice* PlugLaserCamera() {
    ZVCSim3DCamera camera{};
    camera.colStart = 160;
    camera.rowStart = 400;
    camera.width = 320;
    camera.height = 128;
    EXPECT_EQ(ZVCSim_PlugCamera(0, 107, 21, 0x1418, 0x1B02), 1);  // IMX174 mono with the 3D registers
    EXPECT_EQ(ZVCSim_Make3DCamera(0, &camera), 1);
    bool ok = false;
    // The manager is made only after the camera is plugged and turned into a 3D camera, so the
    // device it opens sees both.
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    zvc::CDevice* device = m_manager->GetDevice(0);
    // Clearing the journal drops the requests made while the device was opened.
    ZVCSim_JournalClear();
    return device;
  }
  // Block reads (0xD4) since the last clear: the address and length of each.
  static std::vector<std::pair<uint32_t, uint16_t>> BlockReads() {
    std::vector<std::pair<uint32_t, uint16_t>> reads;
    for (const auto& e : Requests()) {
      // A 0xD4 read carries the address's high half in value and its low half in index: value
      // 0x0003 and index 0xF900 give 0x3F900.
      if (e.request == 0xD4) reads.emplace_back(uint32_t{e.value} << 16 | e.index, e.length);
    }
    return reads;
  }
};

TEST_F(Legacy3DParams32, TheBlockIsReadInPiecesWithinPages) {
  zvc::CDevice* device = PlugLaserCamera();
  std::vector<uint8_t> block(512, 0xEE);
  EXPECT_EQ(legacy::Read3DParamBlock(device->Eeprom(), block.data(), 300), 1);
  // The 300 bytes are read in 64-byte pieces: four pieces of 64 reach 0x3FA00, the start of a
  // page, and 44 bytes finish the block.
  EXPECT_EQ(BlockReads(), (std::vector<std::pair<uint32_t, uint16_t>>{
                              {0x3F900, 64}, {0x3F940, 64}, {0x3F980, 64}, {0x3F9C0, 64}, {0x3FA00, 44}}));
  std::vector<uint8_t> stored(300);
  ASSERT_EQ(ZVCSim_EepromRead(0, 0x3F900, stored.data(), 300), 1);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 300), stored);
  EXPECT_EQ(block[0], 'Z');
  // Bytes past the requested length are left as they were.
  EXPECT_EQ(block[300], 0xEE);

  // Lengths of zero, above 512 or below zero each return -9.
  for (int length : {0, 513, -1}) EXPECT_EQ(legacy::Read3DParamBlock(device->Eeprom(), block.data(), length), -9);
  EXPECT_EQ(legacy::Read3DParamBlock(device->Eeprom(), nullptr, 64), RET_PARAMERROR);
  ZVCSim_JournalClear();
  // Before Init3D the read into the camera is refused, and no request goes out.
  EXPECT_EQ(legacy::Read3DParamFromCamera(device->Acq3D(), device->Eeprom()), RET_3DNOTINIT);
  EXPECT_TRUE(Requests().empty());

  // Into the camera's own block once it is set up for 3D.
  ASSERT_EQ(device->Init3D(), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::Read3DParamFromCamera(device->Acq3D(), device->Eeprom()), 1);
  const auto reads = BlockReads();
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front().first, 0x3F900u);
  // No piece crosses a 256-byte page: the offset within the page plus the length stays at most
  // 256.
  for (const auto& [address, length] : reads) EXPECT_LE((address & 0xFF) + length, 256u);
}

TEST_F(Legacy3DParams32, OnlyTheLargeEepromHoldsThem) {
  zvc::CDevice* device = Build();
  // A camera whose EEPROM type is 2 refuses the block read and sends no request.
  zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmE2PRomType, 2);
  std::vector<uint8_t> block(64);
  EXPECT_EQ(legacy::Read3DParamBlock(device->Eeprom(), block.data(), 64), RET_NOTSUPPORT);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
