// The diagnostics and older helpers of the 32-bit debug library: requests
// as the camera sees them, the debug-channel dumps, and the image helpers.
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "device_fixture.h"
#include "legacy32/diagnostics.h"
#include "legacy32/image_helpers.h"
#include "legacy32/requests.h"
#include "platform/debug_channel.h"

namespace {

namespace legacy = zvc::legacy;

class LegacyRequests : public DeviceTest {};

TEST_F(LegacyRequests, GettersReadTheReplyAfterTheAcknowledge) {
  zvc::CDevice* device = Build();
  ASSERT_EQ(ZVCSim_SetEepromType(0, 2), 1);
  int romType = -1, resolution = -1, bayer = -1, clock = -1;
  uint16_t colorMode = 0xFFFF;
  EXPECT_EQ(legacy::VendorCmd_GetEEPROMType(*device, &romType), 1);
  EXPECT_EQ(romType, 2);
  EXPECT_EQ(legacy::VendorCmd_GetADResolution(*device, &resolution), 1);
  EXPECT_EQ(legacy::VendorCmd_GetBayerMode(*device, &bayer), 1);
  EXPECT_EQ(legacy::VendorCmd_GetPixClk(*device, &clock), 1);
  EXPECT_EQ(legacy::VendorCmd_GetColorMode(*device, &colorMode), 1);
  // The simulated camera answers zero for each of these getters, so one OR of all four equal to 0
  // checks every value.
  EXPECT_EQ(resolution | bayer | clock | colorMode, 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 5u);
  // One request per getter, in call order: EEPROM type 0xE1, AD resolution 0xE4, Bayer mode 0xE6,
  // pixel clock 0xE3, colour mode 0xE7. The first three read 2 bytes and the last two read 3.
  const uint8_t codes[] = {0xE1, 0xE4, 0xE6, 0xE3, 0xE7};
  const uint16_t lengths[] = {2, 2, 2, 3, 3};
  for (size_t i = 0; i < requests.size(); ++i) {
    // 0xC0 is a vendor request with device-to-host direction in the USB setup byte, so every
    // getter reads its reply from the camera.
    EXPECT_EQ(requests[i].requestType, 0xC0);
    EXPECT_EQ(requests[i].request, codes[i]);
    EXPECT_EQ(requests[i].length, lengths[i]);
  }

  // With the acknowledge of 0xE4 changed, the same getter answers RET_FAIL. A null output pointer
  // is refused with RET_PARAMERROR.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xE4, 5, 1), 1);
  EXPECT_EQ(legacy::VendorCmd_GetADResolution(*device, &resolution), RET_FAIL);
  EXPECT_EQ(legacy::VendorCmd_GetADResolution(*device, nullptr), RET_PARAMERROR);
}

TEST_F(LegacyRequests, OutRequestsCarryTheirData) {
  zvc::CDevice* device = Build();
  EXPECT_EQ(legacy::VendorCmd_WrAD9840AReg(*device, 0x12, 0x3456), 1);
  EXPECT_EQ(legacy::VendorCmd_Request5A(*device), 1);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  // 0x40 is a vendor request with host-to-device direction: the data travels in the request
  // itself.
  EXPECT_EQ(requests[0].requestType, 0x40);
  EXPECT_EQ(requests[0].request, 0x22);
  ASSERT_EQ(requests[0].dataLength, 3u);
  // The register number comes first, then the 16-bit value low byte first: 0x3456 is sent as 0x56,
  // 0x34.
  EXPECT_EQ((std::vector<uint8_t>(requests[0].data, requests[0].data + 3)), (std::vector<uint8_t>{0x12, 0x56, 0x34}));
  EXPECT_EQ(requests[1].request, 0x5A);
  // The 0x5A request carries no data at all.
  EXPECT_EQ(requests[1].length, 0);
}

TEST_F(LegacyRequests, A32BitEepromValueIsFourBytesLowFirst) {
  struct Row {
    int type;
    uint32_t address;
    uint8_t writeRequest;
  } rows[] = {{1, 0x100, 0xD3}, {0, 0x100, 0xC5}};
  for (const Row& r : rows) {
    zvc::CDevice* device = Build();
    ASSERT_EQ(ZVCSim_SetEepromType(0, r.type), 1);
    EXPECT_EQ(legacy::WriteEepromU32(*device, r.type, r.address, 0x12345678), 1);
    uint8_t stored[4] = {};
    ASSERT_EQ(ZVCSim_EepromRead(0, r.address, stored, 4), 1);
    // 0x12345678 is stored low byte first, as 78 56 34 12.
    EXPECT_EQ((std::vector<uint8_t>(stored, stored + 4)), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12})) << r.type;
    int writes = 0;
    for (const auto& e : Requests()) writes += e.request == r.writeRequest;
    // Four write requests, one for each byte of the 32-bit value.
    EXPECT_EQ(writes, 4) << r.type;
    uint32_t value = 0;
    EXPECT_EQ(legacy::ReadEepromU32(*device, r.type, r.address, &value), 1);
    EXPECT_EQ(value, 0x12345678u);
    // Ends this row's device before the next row builds its own on a new EEPROM type.
    TearDown();
  }
}

// What reaches the debug channel.
class DebugLines {
 public:
  // The lambda captures nothing, so it can be passed as a plain callback. The object arrives
  // through the context pointer, and lines shown in a box get a "box:" prefix.
  DebugLines() {
    zvc::platform::SetDebugSink(
        [](const char* text, bool box, void* self) {
          static_cast<DebugLines*>(self)->lines.push_back((box ? "box:" : "") + std::string(text));
        },
        this);
  }
  // Clears the sink so no later output reaches a destroyed collector.
  ~DebugLines() { zvc::platform::SetDebugSink(nullptr, nullptr); }
  std::vector<std::string> lines;
};

TEST(LegacyDiagnostics, TheRequestRecordDumpIsALevelOneDump) {
  uint8_t data[4];
  IO_BLOCK_EX block{};
  block.uOffset = 0xE600;
  block.uIndex = 0x12;
  block.uLength = 4;
  block.bRequest = 0xA0;
  block.bmRequestType = 0x40;
  block.pbyData = data;
  DebugLines debug;
  legacy::ZVCDBG_OutputIoBlockEx(zvc::kProfile64, block);
  EXPECT_TRUE(debug.lines.empty());  // level 1 does not pass the 64-bit channel
  legacy::ZVCDBG_OutputIoBlockEx(zvc::kProfile32, block);
  // A banner, seven field lines and a closing banner. Values are printed in lowercase hex.
  ASSERT_EQ(debug.lines.size(), 9u);
  EXPECT_EQ(debug.lines[0], "ZVCApi::++++ZVCDBG_OUTPUT_IO_BLOCK_EX++++");
  EXPECT_EQ(debug.lines[1], "ZVCApi::bmRequestType        = 0x40\n");
  EXPECT_EQ(debug.lines[3], "ZVCApi::bRequest             = 0xa0\n");
  EXPECT_EQ(debug.lines[4], "ZVCApi::uOffset              = 0xe600\n");
  EXPECT_EQ(debug.lines[8], "ZVCApi::----ZVCDBG_OUTPUT_IO_BLOCK_EX----");
}

TEST(LegacyDiagnostics, TheWatermarkDumpReadsTheHeaderFields) {
  // All fields are little-endian: the six-byte mark, wIdLow from 34 12, the two 32-bit timestamps,
  // then wIdHigh from CD AB. The last four bytes stay zero.
  const uint8_t header[22] = {'*',  'M',  'A',  'R',  'K',  '*',  0x34, 0x12, 0x44,
                              0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCD, 0xAB};
  DebugLines debug;
  legacy::ZVCDBG_OutputWaterMark(zvc::kProfile32, header);
  EXPECT_EQ(debug.lines, (std::vector<std::string>{
                             "ZVCApi::++++ZVCDBG_OUTPUT_WATERMARK++++", "ZVCApi::cMark                = *MARK*\n",
                             "ZVCApi::wIdLow               = 0x1234\n", "ZVCApi::dwTimeStampLow       = 0x11223344\n",
                             "ZVCApi::dwTimeStampHigh      = 0x55667788\n", "ZVCApi::wIdHigh              = 0xabcd\n",
                             "ZVCApi::----ZVCDBG_OUTPUT_WATERMARK----"}));
}

TEST(LegacyDiagnostics, AssertionsAndLastErrorsGoToTheDebuggerAndBoxes) {
  DebugLines debug;
  // An assertion failure goes both to the debugger and to a box, and answers true.
  EXPECT_TRUE(legacy::ZVCDBG_AssertFail("grab.cpp", 7));
  zvc::platform::SetLastError(5);
  // Of the two last-error calls only the first adds a line, a box with the system's text for error
  // 5. Of the two strings, only the one at level 0 is kept.
  legacy::ZVCDBG_OutputLastError(true, 0);
  legacy::ZVCDBG_OutputLastError(false, -1);
  legacy::ZVCDBG_OutputDebugString(-1, "hidden");
  legacy::ZVCDBG_OutputDebugString(0, "shown");
  EXPECT_EQ(debug.lines,
            (std::vector<std::string>{"ZVCDBG::ZVCDBG_ASSERT_FAIL. File grab.cpp, Line 7.\n",
                                      "box:[ZVCDBG ASSERT FAIL] ZVCDBG::ZVCDBG_ASSERT_FAIL. File grab.cpp, Line 7.\n",
                                      "box:[ZVCDBG OUTPUT LAST ERROR] Access is denied.\r\n", "shown"}));
}

TEST(LegacyImageHelpers, RegionDarkeningCountsRowsFromTheTop) {
  // 3 x 2 pixels, rows bottom-up: the region's top row is the buffer's last.
  std::vector<uint8_t> image(3 * 2 * 3, 100);
  image[0] = 5;  // bottom-left blue, outside the region
  // Row 0 of the region is the image's top row, which is stored last. Only columns 1 and 2 of that
  // row change, from 100 to 90.
  legacy::DarkenRegionBottomUp(image.data(), 3, 2, 1, 0, 5, 1);
  const std::vector<uint8_t> bottom(image.begin(), image.begin() + 9), top(image.begin() + 9, image.end());
  EXPECT_EQ(bottom, (std::vector<uint8_t>{5, 100, 100, 100, 100, 100, 100, 100, 100}));
  EXPECT_EQ(top, (std::vector<uint8_t>{100, 100, 100, 90, 90, 90, 90, 90, 90}));
}

TEST(LegacyImageHelpers, PixelOperations) {
  std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  // Bytes 0 and 2 of each 3-byte pixel are swapped: 1,2,3 becomes 3,2,1.
  legacy::SwapFirstAndThird(pixels.data(), 2);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  // The buffer is read as three rows of two bytes: [3,2],[1,6],[5,4] becomes [5,4],[1,6],[3,2].
  ASSERT_TRUE(legacy::FlipVertically(pixels.data(), 2, 3));
  EXPECT_EQ(pixels, (std::vector<uint8_t>{5, 4, 1, 6, 3, 2}));
  const uint8_t wide[] = {1, 2, 3, 0xFF, 4, 5, 6, 0xFF};
  uint8_t narrow[6] = {};
  // The fourth byte of each 4-byte pixel is dropped.
  legacy::Copy32To24(wide, narrow, 2);
  EXPECT_EQ((std::vector<uint8_t>(narrow, narrow + 6)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(LegacyImageHelpers, LimitsAndComparisons) {
  const int limits[][2] = {{-5, 1}, {0, 1}, {1, 1}, {4096, 4096}, {4097, 4096}};
  // The count is clamped to the range 1..4096: -5 and 0 give 1, and 4097 gives 4096.
  for (const auto& l : limits) EXPECT_EQ(legacy::PreviewFrameCountLimit(l[0]), l[1]) << l[0];
  zvc::FieldOfView stored;
  stored.nColSize = 640;
  stored.nRowSize = 480;
  stored.usMultiFrameNum = 2;
  EXPECT_EQ(legacy::FieldOfViewDiffers(stored, 0, 0, 640, 480, 0, 0, 2), 0);
  // The same window with a frame count of 3 instead of the stored 2 differs. So does a change in
  // the argument before it.
  EXPECT_EQ(legacy::FieldOfViewDiffers(stored, 0, 0, 640, 480, 0, 0, 3), 1);
  EXPECT_EQ(legacy::FieldOfViewDiffers(stored, 0, 0, 640, 480, 0, 1, 2), 1);
}

}  // namespace
