// The vendor-request wrappers against the simulated camera: what goes on
// the wire, how replies turn into values and codes.
#include <cstring>
#include <functional>

#include "ZVCApi.h"
#include "device/device_fixture.h"
#include "platform/ownership_lock.h"

namespace {

using zvc::CDevice;

// One expected setup packet, compared field by field with a journal entry: requestType, request,
// wValue, wIndex and wLength.
struct WireSetup {
  uint8_t type, request;
  uint16_t value, index, length;
};

// Checks the journaled requests against the expected packets, in order. The size check is an
// ASSERT, so a count mismatch ends the helper before the loop can index past either vector. Each
// failure is tagged with the label and the packet's position.
void ExpectSent(const std::vector<ZVCSimJournalEntry>& sent, const std::vector<WireSetup>& expected, const char* what) {
  ASSERT_EQ(sent.size(), expected.size()) << what;
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].requestType, expected[i].type) << what << " #" << i;
    EXPECT_EQ(sent[i].request, expected[i].request) << what << " #" << i;
    EXPECT_EQ(sent[i].value, expected[i].value) << what << " #" << i;
    EXPECT_EQ(sent[i].index, expected[i].index) << what << " #" << i;
    EXPECT_EQ(sent[i].length, expected[i].length) << what << " #" << i;
  }
}

using VendorRequests = DeviceTest;

// Each case clears the journal, makes one wrapper call that must return 1, checks that exactly one
// setup packet went out, and then checks the decoded value or the simulator's state.
TEST_F(VendorRequests, SetupPacketsRepliesAndByteOrders) {
  CDevice* d = Build();
  ASSERT_EQ(ZVCSim_SetEepromType(0, 0), 1);  // the byte requests of the 8 KiB chip
  // These seeded values are what the read cases expect. The FPGA read asks for address 0x85 and
  // gets register 5's 0xBEEF; 0x85 differs from 5 only by 0x80.
  ASSERT_EQ(ZVCSim_SetSensorRegister(0, 0x12, 0xABCD), 1);
  ASSERT_EQ(ZVCSim_SetSensorRegister(0, 0x3012, 0x0102), 1);
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 5, 0xBEEF), 1);
  // The calls store into these shared outputs and the checks read them, so every lambda captures
  // them by reference.
  uint16_t word = 0;
  uint8_t byte = 0;
  struct Case {
    const char* what;
    std::function<int()> call;
    WireSetup setup;
    std::function<void()> check;
  };
  // The order matters: the working-mode read expects the 0x1003 written just before it, the EEPROM
  // read expects the 0x5A written at 0x0123, and the controller register read expects the 0x0F
  // written to 0xB5.
  const Case cases[] = {
      {"sensor read, big-endian reply",
       [&] { return d->VendorCmd_RdSensor(0x12, &word); },
       {0xC0, 0xC2, 0x12, 0, 3},
       [&] { EXPECT_EQ(word, 0xABCD); }},
      {"sensor read, 16-bit address",
       [&] { return d->VendorCmd_RdSensorX(0x3012, &word); },
       {0xC0, 0xC2, 0x3012, 0, 3},
       [&] { EXPECT_EQ(word, 0x0102); }},
      {"sensor write, value in wIndex",
       [&] { return d->VendorCmd_WrSensorX(0x3014, 0x5566); },
       {0xC0, 0xC3, 0x3014, 0x5566, 3},
       [&] {
         uint16_t v = 0;
         // The written value must land in the simulated sensor register 0x3014, not only appear on
         // the wire.
         ZVCSim_GetSensorRegister(0, 0x3014, &v);
         EXPECT_EQ(v, 0x5566);
       }},
      {"FPGA write",
       [&] { return d->VendorCmd_WrFpga(7, 0x0A0B); },
       {0xC0, 0x2B, 7, 0x0A0B, 3},
       [&] {
         uint16_t v = 0;
         ZVCSim_GetFpgaRegister(0, 7, &v);
         EXPECT_EQ(v, 0x0A0B);
       }},
      {"FPGA read at its read address",
       [&] { return d->VendorCmd_RdFpga(0x85, &word); },
       {0xC0, 0x2A, 0x85, 0, 3},
       [&] { EXPECT_EQ(word, 0xBEEF); }},
      {"working mode write", [&] { return d->VendorCmd_SetWorkingMode(0x1003); }, {0xC0, 0xCE, 0x1003, 0, 1}, [] {}},
      {"working mode read, little-endian reply",
       [&] { return d->VendorCmd_GetWorkingMode(&word); },
       {0xC0, 0xCF, 0, 0, 3},
       [&] { EXPECT_EQ(word, 0x1003); }},
      {"EEPROM byte write", [&] { return d->VendorCmd_WrEEPROM(0x0123, 0x5A); }, {0xC0, 0xC5, 0x0123, 0x5A, 1}, [] {}},
      {"EEPROM byte read",
       [&] { return d->VendorCmd_RdEEPROM(0x0123, &byte); },
       {0xC0, 0xC4, 0x0123, 0, 2},
       [&] { EXPECT_EQ(byte, 0x5A); }},
      {"USB state", [&] { return d->VendorCmd_UsbState(&byte); }, {0xC0, 0xEE, 0, 0, 2}, [] {}},
      {"controller register write",
       [&] { return d->VendorCmd_WrFx2Sfr(0xB5, 0x0F); },
       {0xC0, 0xCB, 0xB5, 0x0F, 1},
       [] {}},
      {"controller register read",
       [&] { return d->VendorCmd_RdFx2Sfr(0xB5, &byte); },
       {0xC0, 0xCA, 0xB5, 0, 2},
       [&] { EXPECT_EQ(byte, 0x0F); }},
      {"front-end write",
       [&] { return d->VendorCmd_WrAD9923AReg(0x0102, 0x03040506); },
       {0x40, 0x27, 0, 0, 6},
       [] {
         // The journal was cleared before this call, so the last entry is the front-end write
         // itself.
         ZVCSimJournalEntry e{};
         ZVCSim_JournalGet(ZVCSim_JournalCount() - 1, &e);
         // The data stage is little-endian: address 0x0102 is sent as 02 01, and value 0x03040506
         // as 06 05 04 03.
         const uint8_t expected[6] = {0x02, 0x01, 0x06, 0x05, 0x04, 0x03};
         EXPECT_EQ(std::memcmp(e.data, expected, 6), 0);
       }},
      {"FPGA reset", [&] { return d->VendorCmd_ResetFpga(7); }, {0x40, 0x29, 0, 1, 0}, [] {}},
  };
  for (const Case& c : cases) {
    // Clearing first makes Requests() hold only this case's packets.
    ZVCSim_JournalClear();
    EXPECT_EQ(c.call(), 1) << c.what;
    ExpectSent(Requests(), {c.setup}, c.what);
    c.check();
  }
}

TEST_F(VendorRequests, RefusedAcknowledgeGivesFailAndLeavesOutValuesAlone) {
  CDevice* d = Build();
  // The refusing acknowledge for sensor-read request 0xC2 lasts for both reads below.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC2, 1, -1), 1);
  uint16_t value = 0x7777;
  EXPECT_EQ(d->VendorCmd_RdSensor(3, &value), -8);
  EXPECT_EQ(d->VendorCmd_RdSensorX(3, &value), -8);
  // Neither failed read may write the 0x7777 sentinel.
  EXPECT_EQ(value, 0x7777);
  // Only bit 0 of the reset reply counts as a refusal.
  for (int ack : {0x00, 0x02, 0x01, 0x03}) {
    ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xDB, ack, 1), 1);
    // Worked example: ack 0x02 has bit 0 clear and succeeds, while ack 0x03 has bit 0 set and
    // fails with -8.
    EXPECT_EQ(d->VendorCmd_ResetDevice(0), (ack & 1) ? -8 : 1) << ack;
  }
  // A transport failure of request 0xC9 also gives -8. The null output pointers do not stop the
  // request from being sent: the result is -8, not -1.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xC9, 1), 1);
  EXPECT_EQ(d->VendorCmd_GetDeviceInformation(nullptr, nullptr, nullptr), -8);
}

TEST_F(VendorRequests, BadArgumentsAreRefusedBeforeAnythingIsSent) {
  CDevice* d = Build();
  uint8_t lut[65] = {};
  // A 65-byte table is refused, and so is a null table of length 4.
  EXPECT_EQ(d->VendorCmd_WriteLUT(0, lut, 65), -1);
  EXPECT_EQ(d->VendorCmd_WriteLUT(0, nullptr, 4), -1);
  EXPECT_EQ(d->VendorCmd_GetWorkingMode(nullptr), -1);
  EXPECT_EQ(d->VendorCmd_RdSensorX(1, nullptr), -1);
  EXPECT_EQ(d->VendorCmd_RdEEPROM(1, nullptr), -1);
  EXPECT_EQ(d->VendorCmd_RdEEPROMEx(1, nullptr), -1);
  EXPECT_EQ(d->VendorCmd_RdEEPROMExEx(0, 4, nullptr), -1);
  // The generic request asks for a 5-byte reply with no buffer.
  EXPECT_EQ(d->VendorCmd(0xC0, 0xC9, 0, 0, 5, nullptr), -1);
  // Every refusal above happened before the journal recorded anything.
  EXPECT_TRUE(Requests().empty());
}

TEST_F(VendorRequests, BlockTransfersNeverCrossAPageOrExceed64Bytes) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x0818, 0x1803), 1);
  // EEPROM type 1 selects the block requests 0xD4 and 0xD5, unlike the byte requests of type 0.
  // The manager is built directly so that it finds the camera plugged in on the line above.
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  bool ok = false;
  m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
  CDevice* d = m_manager->GetDevice(0);
  ASSERT_NE(d, nullptr);
  struct Case {
    uint32_t start;
    int length;
    std::vector<uint16_t> pieces;
  };
  // Worked examples: 0x3F0F0 is 16 bytes short of 0x3F100, so 40 bytes split into 16 + 24; the
  // aligned 0x3F900 sends 300 bytes as four 64-byte pieces plus 44.
  const Case cases[] = {
      {0x3F900, 300, {64, 64, 64, 64, 44}},
      {0x3F0F0, 40, {16, 24}},
      {0x3FFC0, 64, {64}},
      {0x3F080, 202, {64, 64, 64, 10}},
  };
  std::vector<uint8_t> data(300), back(300);
  for (const Case& c : cases) {
    // The pattern depends on the start address, so each case writes different bytes; the values
    // wrap modulo 256.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + c.start);
    // The write pass runs first, so the read pass that follows must return the same bytes.
    for (int write = 1; write >= 0; --write) {
      ZVCSim_JournalClear();
      const int ret = write ? d->VendorCmd_WrEEPROMExEx(c.start, data.data(), c.length)
                            : d->VendorCmd_RdEEPROMExEx(c.start, c.length, back.data());
      ASSERT_EQ(ret, 1) << std::hex << c.start;
      const auto sent = Requests();
      ASSERT_EQ(sent.size(), c.pieces.size()) << std::hex << c.start;
      uint32_t address = c.start;
      for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].request, write ? 0xD5 : 0xD4);
        EXPECT_EQ(sent[i].length, c.pieces[i]);
        // The 32-bit address is split across the setup packet: the high half goes in wValue and
        // the low half in wIndex. For example, 0x3F0F0 is sent as 0x0003 and 0xF0F0.
        EXPECT_EQ(static_cast<uint32_t>(sent[i].value) << 16 | sent[i].index, address);
        address += c.pieces[i];
      }
    }
    EXPECT_EQ(std::memcmp(data.data(), back.data(), static_cast<size_t>(c.length)), 0) << std::hex << c.start;
  }
}

TEST_F(VendorRequests, ObserverMaySendOnlyReadOnlyRequests) {
  // Another holder of the camera's ownership mark makes this process an observer.
  bool elsewhere = false;
  // The mark is taken in this process before Build(), so the device finds another holder and does
  // not own the camera. The flag is not checked.
  auto foreign =
      zvc::platform::OwnershipLock::Acquire("ZVCAPI::qvCamera0", &elsewhere, zvc::platform::OwnershipScope::kProcess);
  ASSERT_NE(foreign, nullptr);
  CDevice* d = Build();
  EXPECT_FALSE(d->OwnsCamera());
  uint8_t reply[5];
  EXPECT_EQ(d->VendorCmd(0xC0, 0xC9, 0, 0, 5, reply), 1);
  EXPECT_EQ(d->VendorCmd(0xC0, 0xC2, 1, 0, 3, reply), 1);
  EXPECT_EQ(d->VendorCmd(0xC0, 0x2A, 0x85, 0, 3, reply), 1);
  EXPECT_EQ(d->VendorCmd(0xC0, 0xC0, 0x10, 0, 2, reply), 1);
  // Request 0xC4 carries the same type 0xC0 as the allowed reads above, yet it is refused.
  EXPECT_EQ(d->VendorCmd(0xC0, 0xC4, 0x10, 0, 2, reply), -17);  // whitelist goes by request, not type
  EXPECT_EQ(d->VendorCmd_WrSensor(1, 2), -17);
  EXPECT_EQ(d->UsbdCmd_ClearFeature(), -17);
  EXPECT_EQ(d->UsbdCmd_ResetPipe(), -17);
  EXPECT_EQ(d->UsbdCmd_ResetDevice(), -17);
  // Opening fails with -6 while the foreign mark is held; once the mark is released, open and
  // writes succeed.
  EXPECT_EQ(d->DeviceOpen(), -6);
  foreign.reset();
  EXPECT_EQ(d->DeviceOpen(), 1);
  EXPECT_EQ(d->VendorCmd_WrSensor(1, 2), 1);
}

TEST_F(VendorRequests, ClosedHandleAnswersDeviceClosed) {
  CDevice* d = Build();
  EXPECT_EQ(d->Close(1000), 1);
  // A second Close on a closed handle still returns 1.
  EXPECT_EQ(d->Close(1000), 1);
  // The driver path number is -1 while closed and 0 after reopening.
  EXPECT_EQ(d->DriverPathNumber(), -1);
  uint16_t value = 0;
  EXPECT_EQ(d->VendorCmd_RdSensor(1, &value), -17);
  EXPECT_EQ(d->UsbdCmd_ResetPipe(), -17);
  EXPECT_EQ(d->CancelIo(), -17);
  EXPECT_EQ(d->Open(), 1);
  EXPECT_EQ(d->DriverPathNumber(), 0);
  EXPECT_EQ(d->VendorCmd_RdSensor(1, &value), 1);
}

TEST_F(VendorRequests, DriverVersionDecidesStreamSupport) {
  CDevice* d = Build();
  for (uint32_t version : {0x07FFFFFFu, 0x08000000u}) {
    ASSERT_EQ(ZVCSim_SetDriverVersion(0, version), 1);
    // SupportsStream reflects the version read by this call, with streams starting at 0x08000000.
    EXPECT_EQ(d->UsbdCmd_GetDriveVersion(), 1);
    EXPECT_EQ(d->SupportsStream(), version > 0x07FFFFFFu);
  }
  // The loop left stream support on at 0x08000000; a failed version read (-8) turns it off again.
  ASSERT_EQ(ZVCSim_RefuseIoctl(0, 0x222004, 1), 1);
  EXPECT_EQ(d->UsbdCmd_GetDriveVersion(), -8);
  EXPECT_FALSE(d->SupportsStream());
}

}  // namespace
