// The camera's EEPROM per chip type, and what survives an unplug, a replug
// and a reboot.
#include "sim_test_support.h"

namespace {

using namespace simtest;

class SimEeprom : public SimTest {};

std::vector<uint8_t> Stored(int path, uint32_t address, int length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  EXPECT_EQ(ZVCSim_EepromRead(path, address, bytes.data(), length), 1);
  return bytes;
}

TEST_F(SimEeprom, FreshChipHoldsTheSerialAndNoStoredSettings) {
  struct Layout {
    int type;
    uint32_t size;
    uint32_t workingMode;
    uint32_t paramBlock;
    uint32_t colour;  // gains then matrix, 0 without
  };
  const Layout layouts[] = {
      {0, 0x2000, 0x1FF0, 0x1D00, 0}, {1, 0x40000, 0x3FFF0, 0x3F080, 0x3F000}, {2, 0x4000, 0x3FF0, 0x3A80, 0x3A00}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.type);
    // Three different cameras (device types), each with serial 42.
    ASSERT_EQ(ZVCSim_PlugCamera(l.type, 60 + l.type, 0x2A, 0x0818, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(l.type, l.type), 1);
    EXPECT_EQ(Stored(l.type, l.size - 1, 1)[0], 0x2A);
    EXPECT_EQ(Stored(l.type, l.workingMode, 4), std::vector<uint8_t>(4, 0));  // working and colour mode 0
    EXPECT_EQ(Stored(l.type, l.paramBlock, 202), std::vector<uint8_t>(202, 0));
    uint8_t past = 0;
    EXPECT_EQ(ZVCSim_EepromRead(l.type, l.size, &past, 1), -1);
    EXPECT_EQ(ZVCSim_EepromRead(l.type, l.size - 1, &past, 2), -1);
    if (l.colour != 0) {
      const std::vector<uint8_t> unity = {0x00, 0x10};
      const std::vector<uint8_t> zero = {0x00, 0x00};
      const std::vector<uint8_t> colour = Stored(l.type, l.colour, 24);
      for (int i = 0; i < 12; ++i) {
        const bool one = i < 3 || i == 3 || i == 7 || i == 11;  // gains, then the matrix diagonal
        EXPECT_EQ(std::vector<uint8_t>(colour.begin() + 2 * i, colour.begin() + 2 * i + 2), one ? unity : zero) << i;
      }
    }
  }
  // Type 1 also carries the serial as eight decimal digits.
  const std::vector<uint8_t> descriptor = Stored(1, 0x3FFE0, 16);
  const char digits[] = "00000042";
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(descriptor[2 * i], digits[i]);
    EXPECT_EQ(descriptor[2 * i + 1], 0);
  }
  EXPECT_EQ(ZVCSim_SetEepromType(0, 3), -1);
}

TEST_F(SimEeprom, EachChipTypeAnswersOnlyItsRequestsWithinItsSize) {
  struct Access {
    int type;
    uint8_t request;
    uint32_t address;
    bool answered;
  };
  // Byte reads: 0xC4 (16-bit address) on types 0 and 2, 0xD2 on type 1.
  const Access reads[] = {
      {0, 0xC4, 0x1FFF, true},  {0, 0xC4, 0x2000, false},  {0, 0xD2, 0x1FFF, false},
      {1, 0xD2, 0x3FFFF, true}, {1, 0xD2, 0x40000, false}, {1, 0xC4, 0x1FFF, false},
      {2, 0xC4, 0x3FFF, true},  {2, 0xC4, 0x4000, false},  {2, 0xD2, 0x3FFF, false},
  };
  for (const Access& a : reads) {
    SCOPED_TRACE(testing::Message() << "type " << a.type << " request " << int{a.request} << " at " << a.address);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 0x2A, 0x0818, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, a.type), 1);
    const ZVCDrvHandle h = Open(0);
    const Exchange x = a.request == 0xC4 ? In(h, 0xC4, static_cast<uint16_t>(a.address), 0, 2)
                                         : In(h, 0xD2, static_cast<uint16_t>(a.address >> 16),
                                              static_cast<uint16_t>(a.address & 0xFFFF), 2);
    if (a.answered) {
      ASSERT_EQ(x.error, 0u);
      EXPECT_EQ(x.data, (std::vector<uint8_t>{0, 0x2A}));
    } else {
      EXPECT_EQ(x.error, 31u);
    }
  }
}

TEST_F(SimEeprom, ByteWritesUseTheirAddressEncoding) {
  // Types 0 and 2: address in wValue, byte in wIndex, acknowledged.
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 0), 1);
  const ZVCDrvHandle h0 = Open(0);
  const Exchange w = In(h0, 0xC5, 0x1FF0, 0x34, 1);
  ASSERT_EQ(w.error, 0u);
  EXPECT_EQ(w.data[0], 0);
  EXPECT_EQ(Stored(0, 0x1FF0, 1)[0], 0x34);
  EXPECT_EQ(In(h0, 0xC5, 0x1FF0, 0x134, 1).error, 31u);  // not a byte

  // Type 1: OUT with the address in the data stage, most significant first.
  ASSERT_EQ(ZVCSim_PlugCamera(1, 64, 2, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(1, 1), 1);
  const ZVCDrvHandle h1 = Open(1);
  ASSERT_EQ(Send(h1, kOut, 0xD3, 0, 0x5A, {0x00, 0x03, 0xF0, 0x00}).error, 0u);
  EXPECT_EQ(Stored(1, 0x3F000, 1)[0], 0x5A);
  // Read back with the split address: wValue high part, wIndex low part.
  EXPECT_EQ(In(h1, 0xD2, 0x0003, 0xF000, 2).data, (std::vector<uint8_t>{0, 0x5A}));
  // The address little-endian would lie far outside the chip.
  EXPECT_EQ(Send(h1, kOut, 0xD3, 0, 0x5B, {0x00, 0xF0, 0x03, 0x00}).error, 31u);
  EXPECT_EQ(Send(h1, kOut, 0xD3, 0, 0x5B, {0x03, 0xF0, 0x00}).error, 31u);
}

TEST_F(SimEeprom, BlocksStayWithin64BytesAndOnePage) {
  struct Block {
    int type;
    uint32_t address;
    uint16_t length;
    bool answered;
  };
  const Block blocks[] = {
      {1, 0x3FFC0, 64, true},  // ends exactly on the page and chip end
      {1, 0x3F080, 64, true},  {1, 0x3F0F0, 16, true},  {1, 0x3F0F0, 17, false},  // crosses 0x3F100
      {1, 0x3F000, 65, false}, {1, 0x3FFC1, 63, true},  {1, 0x3FFFF, 2, false},   // past the chip
      {2, 0x3FC0, 64, true},   {2, 0x13FC0, 64, false},                           // type 2 has no high part
      {2, 0x3A80, 64, true},   {0, 0x1D00, 16, false},                            // type 0 has no blocks
  };
  for (const Block& b : blocks) {
    SCOPED_TRACE(testing::Message() << "type " << b.type << " at " << b.address << " length " << b.length);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, b.type), 1);
    const ZVCDrvHandle h = Open(0);
    std::vector<uint8_t> data(b.length);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x80 + i);
    const uint16_t high = static_cast<uint16_t>(b.address >> 16);
    const uint16_t low = static_cast<uint16_t>(b.address & 0xFFFF);
    const Exchange write = Send(h, kOut, 0xD5, high, low, data);
    const Exchange read = In(h, 0xD4, high, low, b.length);
    if (b.answered) {
      ASSERT_EQ(write.error, 0u);
      ASSERT_EQ(read.error, 0u);
      EXPECT_EQ(read.data, data);  // raw data: no acknowledge byte
      EXPECT_EQ(Stored(0, b.address, b.length), data);
    } else {
      EXPECT_EQ(write.error, 31u);
      EXPECT_EQ(read.error, 31u);
    }
  }
}

TEST_F(SimEeprom, ReplugKeepsTheEepromAndStartsFromPowerOn) {
  ZVCDrvHandle h = PlugAndOpen(0, 7);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(Send(h, kOut, 0xD5, 3, 0xF080, {'P', 'S'}).error, 0u);
  ASSERT_EQ(In(h, 0x2B, 9, 0x1234, 3).error, 0u);
  ASSERT_EQ(In(h, 0xC3, 0x10, 0x99, 3).error, 0u);
  ASSERT_EQ(In(h, 0xCE, 0x1000, 0, 1).error, 0u);
  ASSERT_EQ(In(h, 0xEC, 0, 0, 1).error, 0u);
  ASSERT_EQ(Send(h, kOut, 0xDD, 0, 0, {9, 9}).error, 0u);
  std::vector<uint8_t> frame(8);
  ReadResult r;
  ASSERT_EQ(In(h, 0xCE, 0, 0, 1).error, 0u);
  ASSERT_EQ(StartRead(h, frame, r), 0u);
  ASSERT_EQ(ZVCSim_FramesDelivered(0), 1);

  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  EXPECT_EQ(In(h, 0xC9, 0, 0, 5).error, 1167u);
  ASSERT_EQ(ZVCSim_PlugCamera(4, 64, 7, 0x0818, 0x1803), 1);  // same camera, another port
  EXPECT_EQ(In(h, 0xC9, 0, 0, 5).error, 1167u);               // old handles stay dead
  h = Open(4);
  EXPECT_EQ(In(h, 0xD4, 3, 0xF080, 2).data, (std::vector<uint8_t>{'P', 'S'}));
  EXPECT_EQ(In(h, 0xE1, 0, 0, 2).data[1], 1);  // still the type-1 chip
  EXPECT_EQ(Fpga(4, 9), 0);
  EXPECT_EQ(Fpga(4, 0), 0);
  EXPECT_EQ(Fpga(4, 241), 0x1803);
  uint16_t sensor = 1;
  ASSERT_EQ(ZVCSim_GetSensorRegister(4, 0x10, &sensor), 1);
  EXPECT_EQ(sensor, 0);
  EXPECT_EQ(ZVCSim_IsStreaming(4), 0);
  EXPECT_EQ(ZVCSim_FramesDelivered(4), 0);
  uint8_t lut = 1;
  ASSERT_EQ(ZVCSim_ReadLut(4, 0, &lut, 1), 1);
  EXPECT_EQ(lut, 0);

  // Another serial is another camera with a chip of its own (the 256 KiB
  // chip of its device type, its serial at the last address).
  ASSERT_EQ(ZVCSim_PlugCamera(5, 64, 8, 0x0818, 0x1803), 1);
  EXPECT_EQ(Stored(5, 0x3FFFF, 1)[0], 8);
  // A reset forgets what the cameras stored.
  ZVCSim_Reset();
  ASSERT_EQ(ZVCSim_PlugCamera(4, 64, 7, 0x0818, 0x1803), 1);
  uint8_t ps[2] = {0xEE, 0xEE};
  ASSERT_EQ(ZVCSim_EepromRead(4, 0x3F080, ps, 2), 1);
  EXPECT_EQ((std::vector<uint8_t>(ps, ps + 2)), (std::vector<uint8_t>{0, 0}));
}

TEST_F(SimEeprom, RebootLeavesTheSlotAndComesBackWithPowerOnState) {
  const ZVCDrvHandle h = PlugAndOpen(2, 5);
  ASSERT_EQ(ZVCSim_SetUsbIds(2, 0x04B4, 0x8614), 1);
  ASSERT_EQ(In(h, 0xC5, 0x100, 0x77, 1).error, 0u);
  ASSERT_EQ(In(h, 0x2B, 9, 0x1234, 3).error, 0u);
  ASSERT_EQ(ZVCSim_SetReadFault(2, ZVCSIM_READ_HANG, 1, 0), 1);
  std::vector<uint8_t> frame(8);
  ReadResult r;
  ASSERT_EQ(StartRead(h, frame, r), 997u);

  EXPECT_EQ(Send(h, kOut, 0xD7, 0, 0, {}).error, 0u);  // the request itself completes
  EXPECT_EQ(r.error.load(), 1167u);                    // the camera left with the read
  EXPECT_EQ(In(h, 0xC9, 0, 0, 5).error, 1167u);
  ZVCDrvHandle none = 0;
  EXPECT_EQ(ZVCDrv_Open(Path(2).c_str(), 0, 0, &none), 2u);

  ASSERT_TRUE(Eventually([] { return ZVCSim_IsStreaming(2) >= 0; }));
  const ZVCDrvHandle again = Open(2);
  EXPECT_EQ(In(again, 0xC9, 0, 0, 5).data, (std::vector<uint8_t>{0, 64, 5, 0x18, 0x08}));
  EXPECT_EQ(In(again, 0xC4, 0x100, 0, 2).data, (std::vector<uint8_t>{0, 0x77}));
  EXPECT_EQ(Fpga(2, 9), 0);
  uint8_t d[18] = {};
  uint32_t n = 0;
  ASSERT_EQ(ZVCDrv_Ioctl(again, ZVCDRV_IOCTL_GET_DESCRIPTOR, nullptr, 0, d, 18, &n), 0u);
  EXPECT_EQ(d[10] | d[11] << 8, 0x8614);  // what the camera is survives its restart
}

}  // namespace
