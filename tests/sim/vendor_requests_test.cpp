// The simulated camera answers each vendor request with the layout, byte
// order and acknowledge byte of the camera protocol, and changes its state.
#include <functional>

#include "sim_test_support.h"

namespace {

using namespace simtest;

// Every path-indexed simulator call below uses this path, so it must match the path the camera is
// plugged on before the table runs.
constexpr int kPath = 3;

// One row of the request table. All rows run in order against one camera and share its state, so a
// row may rely on what an earlier row left, for example the status read after stream on, or the
// memory read after the memory write.
struct RequestCase {
  const char* what;
  std::function<void()> arrange;  // camera state before the request
  uint8_t type;
  uint8_t request;
  uint16_t value;
  uint16_t index;
  std::vector<uint8_t> outData;  // OUT data stage
  uint16_t inLength;             // IN wLength
  // Compared only as a prefix of the IN buffer, so bytes past it are not checked. In every row its
  // first byte is the 0 acknowledge.
  std::vector<uint8_t> reply;    // IN bytes expected (prefix of the buffer)
  std::function<void()> check;   // camera state after
};

// The 0xDEAD preset lets a failed getter show up as a wrong value as well as a failed check.
uint16_t Sensor(int address) {
  uint16_t v = 0xDEAD;
  EXPECT_EQ(ZVCSim_GetSensorRegister(kPath, address, &v), 1);
  return v;
}

// The fixture's SetUp resets the simulator, so each test starts with no cameras plugged.
class SimRequests : public SimTest {};

TEST_F(SimRequests, EachRequestAnswersItsLayoutAndChangesTheCamera) {
  const auto fpga = [](int reg) { return Fpga(kPath, reg); };
  // Returns a closure rather than acting at once, so the result can sit in a row's arrange slot
  // and run just before that row's request.
  const auto setFpga = [](int reg, uint16_t v) { return [=] { ASSERT_EQ(ZVCSim_SetFpgaRegister(kPath, reg, v), 1); }; };
  const auto nothing = [] {};
  // 64 bytes is the largest LUT piece the table accepts, since the 65-byte piece stalls in the
  // malformed-request test.
  std::vector<uint8_t> lutPiece(64);
  // Bytes count down from 200 to 137, all nonzero, so they stand apart from the zeroed table
  // around them.
  for (size_t i = 0; i < lutPiece.size(); ++i) lutPiece[i] = static_cast<uint8_t>(200 - i);

  const RequestCase cases[] = {
      {"identity: type, serial, firmware minor then major",
       nothing,
       kIn,
       0xC9,
       0,
       0,
       {},
       5,
       {0, 64, 9, 0x18, 0x08},
       nothing},
      {"FPGA write takes the value from wIndex",
       nothing,
       kIn,
       0x2B,
       9,
       0x1234,
       {},
       3,
       {0},
       [&] { EXPECT_EQ(fpga(9), 0x1234); }},
      {"FPGA read of register 9 at 0x89 is big-endian",
       setFpga(9, 0xBEEF),
       kIn,
       0x2A,
       0x89,
       0,
       {},
       3,
       {0, 0xBE, 0xEF},
       nothing},
      {"FPGA read address 0xFF is the working mode",
       setFpga(0, 0x1011),
       kIn,
       0x2A,
       0xFF,
       0,
       {},
       3,
       {0, 0x10, 0x11},
       nothing},
      {"FPGA read address 0x9E is register 30",
       setFpga(30, 0x0101),
       kIn,
       0x2A,
       0x9E,
       0,
       {},
       3,
       {0, 0x01, 0x01},
       nothing},
      {"FPGA read address 0xC1 is register 65",
       setFpga(65, 0x00A2),
       kIn,
       0x2A,
       0xC1,
       0,
       {},
       3,
       {0, 0x00, 0xA2},
       nothing},
      {"FPGA registers from 0x70 read at their number",
       setFpga(0x75, 0x0102),
       kIn,
       0x2A,
       0x75,
       0,
       {},
       3,
       {0, 0x01, 0x02},
       nothing},
      {"FPGA write of register 0 keeps the empty-buffer bit out",
       nothing,
       kIn,
       0x2B,
       0,
       0x1111,
       {},
       3,
       {0},
       [&] { EXPECT_EQ(fpga(0), 0x1011); }},
      {"FPGA write leaves the version register alone",
       nothing,
       kIn,
       0x2B,
       128,
       0x1234,
       {},
       3,
       {0},
       [&] { EXPECT_EQ(fpga(128), 0xEC00); }},
      {"FPGA write keeps the input pin of register 30",
       setFpga(30, 0x0001),
       kIn,
       0x2B,
       30,
       0x0100,
       {},
       3,
       {0},
       [&] { EXPECT_EQ(fpga(30), 0x0101); }},
      {"FPGA reset loads power-on values",
       setFpga(9, 0x0042),
       kOut,
       0x29,
       0,
       1,
       {},
       0,
       {},
       [&] {
         // The arrange step set 0x0042, so 0 here shows that the reset reloaded the register
         // rather than leaving it alone.
         EXPECT_EQ(fpga(9), 0);
         // 0x1803 is the FPGA version given to ZVCSim_PlugCamera, and the reset restores it.
         EXPECT_EQ(fpga(241), 0x1803);
       }},
      {"set working mode: bit 8 is a pulse",
       nothing,
       kIn,
       0xCE,
       0x1111,
       0,
       {},
       1,
       {0},
       [&] { EXPECT_EQ(fpga(0), 0x1011); }},
      {"get working mode is little-endian", setFpga(0, 0x0A12), kIn, 0xCF, 0, 0, {}, 3, {0, 0x12, 0x0A}, nothing},
      {"sensor write takes the value from wIndex",
       nothing,
       kIn,
       0xC3,
       0x3012,
       0xABCD,
       {},
       3,
       {0},
       [&] { EXPECT_EQ(Sensor(0x3012), 0xABCD); }},
      {"sensor read is big-endian",
       [] { ZVCSim_SetSensorRegister(kPath, 0x05, 0x0102); },
       kIn,
       0xC2,
       0x05,
       0,
       {},
       3,
       {0, 0x01, 0x02},
       nothing},
      {"trigger delay set goes to register 3",
       nothing,
       kIn,
       0xD6,
       500,
       0,
       {},
       1,
       {0},
       [&] { EXPECT_EQ(fpga(3), 500); }},
      {"trigger delay get is little-endian", setFpga(3, 0x01F4), kIn, 0xD8, 0, 0, {}, 3, {0, 0xF4, 0x01}, nothing},
      {"stream on", nothing, kIn, 0xEC, 0, 0, {}, 1, {0}, [] { EXPECT_EQ(ZVCSim_IsStreaming(kPath), 1); }},
      {"stream status while on", nothing, kIn, 0xF4, 0, 0, {}, 2, {0, 1}, nothing},
      {"stream off", nothing, kIn, 0xED, 0, 0, {}, 1, {0}, [] { EXPECT_EQ(ZVCSim_IsStreaming(kPath), 0); }},
      {"stream status while off", nothing, kIn, 0xF4, 0, 0, {}, 2, {0, 0}, nothing},
      {"USB state", [] { ZVCSim_SetUsbState(kPath, 2); }, kIn, 0xEE, 0, 0, {}, 2, {0, 2}, nothing},
      {"reset acknowledges and keeps registers",
       setFpga(9, 0x0077),
       kIn,
       0xDB,
       1,
       0,
       {},
       1,
       {0},
       [&] { EXPECT_EQ(fpga(9), 0x0077); }},
      {"reconnect", nothing, kIn, 0xE8, 0, 0, {}, 1, {0}, nothing},
      {"packet end", nothing, kIn, 0xE2, 0, 0, {}, 1, {0}, nothing},
      {"software trigger", nothing, kIn, 0xC8, 0, 0, {}, 1, {0}, nothing},
      {"arm CCD frame", nothing, kIn, 0xDA, 0, 0, {}, 1, {0}, nothing},
      {"controller SFR write",
       nothing,
       kIn,
       0xCB,
       0xB5,
       0x0F,
       {},
       1,
       {0},
       [] {
         // v starts at 0, so reading 0x0F back can only come from the write.
         uint8_t v = 0;
         ASSERT_EQ(ZVCSim_GetControllerSfr(kPath, 0xB5, &v), 1);
         EXPECT_EQ(v, 0x0F);
       }},
      {"controller port: latch on output pins, lines elsewhere",
       [] {
         // The external lines give 0xA0 and the latch gives 0x05 on the output pins 0 to 3, so the
         // expected read is 0xA5.
         ZVCSim_SetPortLines(kPath, 0xB0, 0xA0);
         // Port D latch 0x05 with pins 0-3 as outputs.
       },
       kIn,
       0xCA,
       0xB0,
       0,
       {},
       2,
       {0, 0xA5},
       nothing},
      {"controller memory write",
       nothing,
       kIn,
       0xC1,
       0x1234,
       0x56,
       {},
       1,
       {0},
       [] {
         // The next row, the memory read, expects this 0x56 to still be at 0x1234.
         uint8_t v = 0;
         ASSERT_EQ(ZVCSim_GetControllerXdata(kPath, 0x1234, &v), 1);
         EXPECT_EQ(v, 0x56);
       }},
      {"controller memory read", nothing, kIn, 0xC0, 0x1234, 0, {}, 2, {0, 0x56}, nothing},
      {"front end: address then value, little-endian",
       nothing,
       kOut,
       0x27,
       0,
       0,
       {0x34, 0x12, 0x78, 0x56, 0x34, 0x12},
       0,
       {},
       [] {
         // The OUT data is address 0x1234 as 34 12, then value 0x12345678 as 78 56 34 12.
         uint32_t v = 0;
         ASSERT_EQ(ZVCSim_GetFrontEndRegister(kPath, 0x1234, &v), 1);
         EXPECT_EQ(v, 0x12345678u);
       }},
      {"LUT piece at a byte offset",
       nothing,
       kOut,
       0xDD,
       64,
       0,
       lutPiece,
       0,
       {},
       [&] {
         // Reading 65 bytes from offset 63 takes one byte before the piece, which must still be 0
         // so that nothing spilled backward, then the 64 piece bytes at offsets 64 to 127.
         std::vector<uint8_t> lut(65);
         ASSERT_EQ(ZVCSim_ReadLut(kPath, 63, lut.data(), 65), 1);
         EXPECT_EQ(lut[0], 0);
         EXPECT_EQ(std::vector<uint8_t>(lut.begin() + 1, lut.end()), lutPiece);
       }},
      {"gamma piece at an entry offset, little-endian entries",
       nothing,
       kOut,
       0xE9,
       32,
       0,
       {0x34, 0x12, 0xCD, 0xAB},
       0,
       {},
       [] {
         // The value is an entry offset, so 34 12 CD AB land as entries 32 and 33 and read back as
         // 0x1234 and 0xABCD.
         uint16_t g[2] = {};
         ASSERT_EQ(ZVCSim_ReadGammaLut(kPath, 32, g, 2), 1);
         EXPECT_EQ(g[0], 0x1234);
         EXPECT_EQ(g[1], 0xABCD);
       }},
  };

  // Serial 9 and firmware 0x0818 are what the identity row expects back as bytes 9, 0x18 and 0x08.
  ASSERT_EQ(ZVCSim_PlugCamera(kPath, 64, 9, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(kPath);
  // Port D latch and direction for the port case (its request is in the table).
  ASSERT_EQ(In(h, 0xCB, 0xB0, 0x05, 1).error, 0u);
  // Each row runs arrange, then the request, then the reply prefix, then check, then the journal.
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    const Exchange x = Send(h, c.type, c.request, c.value, c.index, c.outData, c.inLength);
    ASSERT_EQ(x.error, 0u);
    // This guard keeps the prefix comparison below from running past the end of the buffer.
    ASSERT_GE(x.data.size(), c.reply.size());
    EXPECT_EQ(std::vector<uint8_t>(x.data.begin(), x.data.begin() + static_cast<long>(c.reply.size())), c.reply);
    c.check();
    // The journal holds the setup packet and the data stage as it went.
    const ZVCSimJournalEntry e = LastEntry();
    EXPECT_EQ(e.requestType, c.type);
    EXPECT_EQ(e.request, c.request);
    EXPECT_EQ(e.value, c.value);
    EXPECT_EQ(e.index, c.index);
    EXPECT_EQ(e.result, 0u);
    // For IN requests the journal holds what the camera answered, so it is compared with the
    // expected reply. For OUT requests it holds what was sent.
    const std::vector<uint8_t>& stage = (c.type & 0x80) ? c.reply : c.outData;
    ASSERT_GE(e.dataLength, stage.size());
    // Only up to the first 64 bytes are compared, so the 64-byte LUT piece is compared in full.
    EXPECT_EQ(
        std::vector<uint8_t>(e.data, e.data + std::min<size_t>(stage.size(), 64)),
        std::vector<uint8_t>(stage.begin(), stage.begin() + static_cast<long>(std::min<size_t>(stage.size(), 64))));
  }
}

TEST_F(SimRequests, VersionRegisterPacksSmallVersionsAndPointsToRegister241ForOthers) {
  // Read back the way a host decodes it: bits 15-13 major and 12-10 minor,
  // unless bits 15-13 are all set; then register 241 holds the version.
  const int versions[] = {0x0000, 0x0203, 0x0607, 0x0608, 0x0700, 0x0704, 0x0818, 0x1C2A};
  // Each version gets its own path and serial, from 0 to 7, with no reset between them, so the
  // camera with 0x0704 stays on path 5 for the final check.
  int path = 0;
  for (int version : versions) {
    SCOPED_TRACE(version);
    ASSERT_EQ(ZVCSim_PlugCamera(path, 64, path, 0x0818, version), 1);
    const ZVCDrvHandle h = Open(path);
    // Byte 1 of the reply is the high byte, as in the other big-endian FPGA reads. Address 0xF1
    // reads register 241.
    const Exchange status = In(h, 0x2A, 0x80, 0, 3);
    const Exchange statusEx = In(h, 0x2A, 0xF1, 0, 3);
    ASSERT_EQ(status.error, 0u);
    ASSERT_EQ(statusEx.error, 0u);
    const int high = status.data[1];
    const int decoded =
        high < 0xE0 ? ((high >> 5) << 8 | ((high >> 2) & 7)) : (statusEx.data[1] << 8 | statusEx.data[2]);
    EXPECT_EQ(decoded, version);
    ++path;
  }
  // 7.4 keeps its minor in the field, so its high byte is 0xF0.
  EXPECT_EQ(Fpga(5, 128), 0xF000);
}

TEST_F(SimRequests, TestCameraReportsItsLargestFrame) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 110, 1, 0x0818, 0x0100), 1);
  const ZVCDrvHandle h = Open(0);
  // Both replies are big-endian after the acknowledge byte, giving 2048 x 2040.
  const Exchange width = In(h, 0x2A, 0x81, 0, 3);
  const Exchange height = In(h, 0x2A, 0x82, 0, 3);
  EXPECT_EQ(width.data[1] << 8 | width.data[2], 2048);
  EXPECT_EQ(height.data[1] << 8 | height.data[2], 2040);
}

TEST_F(SimRequests, MalformedOrRefusedRequestsStall) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  struct Stall {
    const char* what;
    uint8_t type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    std::vector<uint8_t> outData;
    uint16_t inLength;
  };
  // Each row breaks exactly one rule. For instance, the identity reply is 5 bytes, so a wLength of
  // 4 is too short, and offset 4090 plus 8 bytes runs past the end of the table.
  const Stall stalls[] = {
      {"unknown request", kIn, 0x01, 0, 0, {}, 1},
      {"IN request sent as OUT", kOut, 0xC9, 0, 0, {0, 0, 0, 0, 0}, 0},
      {"OUT request sent as IN", kIn, 0x27, 0, 0, {}, 6},
      {"standard request type", 0x80, 0xC9, 0, 0, {}, 5},
      {"reply longer than wLength", kIn, 0xC9, 0, 0, {}, 4},
      {"FPGA read address below 0x70", kIn, 0x2A, 0x05, 0, {}, 3},
      {"FPGA write beyond register 255", kIn, 0x2B, 256, 0, {}, 3},
      {"front end with 5 bytes", kOut, 0x27, 0, 0, {1, 2, 3, 4, 5}, 0},
      {"LUT piece of 65 bytes", kOut, 0xDD, 0, 0, std::vector<uint8_t>(65), 0},
      {"LUT piece past the table", kOut, 0xDD, 4090, 0, std::vector<uint8_t>(8), 0},
      {"gamma piece of an odd length", kOut, 0xE9, 0, 0, std::vector<uint8_t>(3), 0},
      {"gamma piece of 33 entries", kOut, 0xE9, 0, 0, std::vector<uint8_t>(66), 0},
      {"SFR beyond 0xFF", kIn, 0xCA, 0x100, 0, {}, 2},
  };
  for (const Stall& s : stalls) {
    // A stall shows both in the error the driver returns and in the journal's result for the same
    // request.
    EXPECT_EQ(Send(h, s.type, s.request, s.value, s.index, s.outData, s.inLength).error, 31u) << s.what;
    EXPECT_EQ(LastEntry().result, 31u) << s.what;
  }
  // Nothing of the refused LUT piece landed.
  uint8_t lut[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZVCSim_ReadLut(0, 4088, lut, 8), 1);
  for (uint8_t b : lut) EXPECT_EQ(b, 0);
}

TEST_F(SimRequests, ControllerHeldInResetAnswersOnlyItsLoadRequest) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  // Writing 1 to 0xE600 holds the controller in reset, and from then on the identity request
  // stalls.
  ASSERT_EQ(Send(h, kOut, 0xA0, 0xE600, 0, {1}).error, 0u);
  EXPECT_EQ(In(h, 0xC9, 0, 0, 5).error, 31u);
  std::vector<uint8_t> frame(16);
  ReadResult r;
  // 997 means the read is pending, and no completion arrives while the controller is held.
  EXPECT_EQ(StartRead(h, frame, r), 997u);  // no frames while held
  ASSERT_EQ(Send(h, kOut, 0xA0, 0xE600, 0, {0}).error, 0u);
  // This is checked straight after the release with no polling, so the completion must already
  // have run by the time the release request returns.
  EXPECT_EQ(r.calls.load(), 1);  // released: the camera runs and sends its frame
  EXPECT_EQ(r.bytes.load(), 16u);
  EXPECT_EQ(In(h, 0xC9, 0, 0, 5).error, 0u);
}

}  // namespace
