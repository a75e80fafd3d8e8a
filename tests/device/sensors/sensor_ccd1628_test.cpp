// The CCD1628 group: the front-end parameters sent at initialisation and
// restore, the split of an exposure into frames and lines with its worked
// numbers, the cached gains, the fixed frame and the strobe bits.
#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

uint32_t FrontEnd(int id) {
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ZVCSim_GetFrontEndRegister(0, id, &value), 1);
  return value;
}

// Front-end writes (request 0x27): parameter id and value, as sent.
using Parameters = std::vector<std::pair<uint16_t, uint32_t>>;

class Ccd1628 : public SensorTest {
 protected:
  static Parameters FrontEndWrites() {
    Parameters writes;
    for (const auto& e : Requests()) {
      if (e.request != 0x27) continue;
      EXPECT_EQ(e.requestType, 0x40);
      EXPECT_EQ(e.dataLength, 6u);
      writes.emplace_back(
          static_cast<uint16_t>(e.data[0] | e.data[1] << 8),
          uint32_t{e.data[2]} | uint32_t{e.data[3]} << 8 | uint32_t{e.data[4]} << 16 | uint32_t{e.data[5]} << 24);
    }
    return writes;
  }

  // One line in ms: line length x the pixel clock's period.
  static double LineMs(const CDevice* d, int lineClocks) { return lineClocks * double{d->Capability().m_fClkPeriodMs}; }
};

TEST_F(Ccd1628, InitialisationSendsTheFrontEndDefaultsAndGivesOneLineLessThanAFrame) {
  const struct {
    int type;
    bool remainingLines;  // the firmware wants parameter 100 as the lines that remain
    Parameters sent;
    int32_t lines, width, height;
    float clockMHz;
  } cases[] = {
      {46, true, {{5, 180}, {6, 0}, {4, 1}, {99, 4096}, {100, 1067}}, 1067, 1360, 1024, 15.0f},
      {48, true, {{5, 180}, {6, 0}, {4, 1}, {99, 4096}, {100, 1492}}, 1492, 1628, 1236, 36.0f},
      {90, false, {{5, 180}, {6, 0}, {4, 1}, {99, 4096}, {100, 4096}}, 2135, 1360, 1024, 15.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Capability().Has(CapField::bmSubCkNumInvert), c.remainingLines);
    EXPECT_EQ(d->Capability().m_fPixClkMHz, c.clockMHz);
    EXPECT_EQ(FrontEndWrites(), c.sent);
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, c.lines);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * LineMs(d, c.type == 48 ? 1920 : 1790), 1e-3);
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
    EXPECT_EQ(d->Sensor().Geometry().maxWidth, c.width);
    EXPECT_EQ(d->Sensor().Geometry().minHeight, c.height);
    EXPECT_EQ(int32_t{d->FieldsOfView()[zvc::kCaptureFov].nColSize}, c.width);  // a copy: the record is packed
    EXPECT_EQ(int32_t{d->FieldsOfView()[zvc::kPreviewFov].nRowSize}, c.height);
  }
}

TEST_F(Ccd1628, ExposureLinesSplitIntoWholeFramesAndLinesTakenOffTheLast) {
  const struct {
    uint32_t asked;
    bool remainingLines;
    uint32_t line100, frame99;  // as sent
    int32_t readBack;
  } cases[] = {
      {2000, true, 932, 1, 2000},
      {2000, false, 0x88000, 1, 2000},
      {2136, true, 0, 2, 2136},  // a multiple of the frame: no line taken off
      {2136, false, 1068u << 12, 2, 2136},
      {4374527, true, 1067, 4095, 4374527},  // the longest the two fields hold
      {4374528, true, 1067, 4095, 4374527},  // the range's end does not fit: the longest instead
      {0xFFFFFFFF, false, 1u << 12, 4095, 4374527},
      {1, true, 1, 0, 1},
  };
  CDevice* d = BuildWith(46);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.asked << (c.remainingLines ? " remaining" : ""));
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSubCkNumInvert, c.remainingLines ? 1 : 0);
    ASSERT_EQ(d->ExposureLinesSet(3 * 1068 + 5), 1);  // a different exposure first: both parameters change
    ZVCSim_JournalClear();
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(FrontEndWrites(), (Parameters{{100, c.line100}, {99, c.frame99}}));
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, c.readBack);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.readBack * LineMs(d, 1790), 1e-6 * c.readBack + 1e-3);
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
  }
  // The same exposure again sends nothing.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureLinesSet(1), 1);
  EXPECT_TRUE(FrontEndWrites().empty());
}

TEST_F(Ccd1628, ExposureTimeRoundsToLinesAndKeepsItsRange) {
  CDevice* d = BuildWith(48);
  const double line = LineMs(d, 1920);
  const struct {
    float ms;
    int32_t lines;
  } cases[] = {
      {static_cast<float>(2000.4 * line), 2000},
      {static_cast<float>(2000.6 * line), 2001},
      {static_cast<float>(0.4 * line), 0},  // rounds to 0 lines, which the front end takes
      {-5.0f, 1},                           // a negative time is the shortest exposure of the type
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(d->Sensor().ExposureMs(), c.ms);
    int32_t lines = 0;
    d->ExposureLinesGet(&lines);
    EXPECT_EQ(lines, c.lines);
  }
  float low = -1, high = -1;
  EXPECT_EQ(d->ExposureTimeGetRange(&low, &high), 1);
  EXPECT_NEAR(low, line, 1e-6);  // types 48-51 start at one line
  EXPECT_NEAR(high, 1493.0 * 4096 * line, 1.0);
  int32_t first = -1, last = -1;
  EXPECT_EQ(d->ExposureLinesGetRange(&first, &last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 0x5D5000);

  TearDown();
  SetUp();
  d = BuildWith(90);
  EXPECT_EQ(d->ExposureTimeGetRange(&low, &high), 1);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(d->ExposureLinesGetRange(&first, &last), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0x858000);
}

TEST_F(Ccd1628, GainsAreTheFrontEndsClampedIntoTheirBitsAndSentOnlyWhenChanged) {
  CDevice* d = BuildWith(47);
  const struct {
    int colour;  // 0 red (VGA), 1 green (clamp level), 2 blue (CDS)
    int32_t asked, kept;
    uint16_t id;
  } cases[] = {
      {0, 0, 1, 5},       {0, 5000, 1023, 5}, {0, 300, 300, 5}, {1, -4, 0, 6},
      {1, 1024, 1023, 6}, {1, 77, 77, 6},     {2, 7, 3, 4},     {2, -1, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.colour << " " << c.asked);
    const int ret = c.colour == 0   ? d->GainSetRed(c.asked)
                    : c.colour == 1 ? d->GainSetGreen(c.asked)
                                    : d->GainSetBlue(c.asked);
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(FrontEnd(c.id), static_cast<uint32_t>(c.kept));
    int32_t value = -1;
    EXPECT_EQ(c.colour == 0   ? d->GainGetRed(&value)
              : c.colour == 1 ? d->GainGetGreen(&value)
                              : d->GainGetBlue(&value),
              1);
    EXPECT_EQ(value, c.kept);
    const int kind = c.colour == 0 ? ZVC_VGAGAIN : c.colour == 1 ? ZVC_CLAMPLEVEL : ZVC_CDSGAIN;
    EXPECT_EQ(d->GetParam(kind, &value), 1);
    EXPECT_EQ(value, c.kept);
  }
  ZVCSim_JournalClear();
  EXPECT_EQ(d->SetParam(ZVC_CDSGAIN, 0), 1);  // the front end's own ids reach the same gains
  EXPECT_EQ(d->SetParam(ZVC_VGAGAIN, 300), 1);
  EXPECT_EQ(FrontEndWrites(), (Parameters{}));  // both unchanged: nothing sent

  // A refused write keeps the cache, so the same value is sent again.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0x27, 1), 1);
  EXPECT_EQ(d->SetParam(ZVC_VGAGAIN, 400), -8);
  int32_t vga = 0;
  EXPECT_EQ(d->VgaGainGet(&vga), 1);
  EXPECT_EQ(vga, 300);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->SetParam(ZVC_VGAGAIN, 400), 1);
  EXPECT_EQ(FrontEndWrites(), (Parameters{{5, 400}}));

  const struct {
    int param;
    int32_t min, max;
  } ranges[] = {{ZVC_RED, 1, 1023},     {ZVC_GREEN, 0, 1023},      {ZVC_BLUE, 0, 3},
                {ZVC_VGAGAIN, 1, 1023}, {ZVC_CLAMPLEVEL, 0, 1023}, {ZVC_CDSGAIN, 0, 3}};
  for (const auto& r : ranges) {
    int32_t min = -1, max = -1;
    EXPECT_EQ(d->GetParamRange(r.param, &min, &max), 1) << r.param;
    EXPECT_EQ(min, r.min) << r.param;
    EXPECT_EQ(max, r.max) << r.param;
  }
}

TEST_F(Ccd1628, RestoreSendsEveryParameterInItsOrder) {
  CDevice* d = BuildWith(46);
  ASSERT_EQ(d->ExposureLinesSet(2000), 1);
  ASSERT_EQ(d->GainSetRed(333), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  EXPECT_EQ(FrontEndWrites(), (Parameters{{5, 333}, {6, 0}, {4, 1}, {100, 932}, {99, 1}}));

  ASSERT_EQ(ZVCSim_FailRequest(0, 0x27, 1), 1);
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -11);
}

TEST_F(Ccd1628, FrameIsFixedAndOnlyTypes46And47HaveAStrobe) {
  CDevice* d = BuildWith(46);
  int32_t v[6] = {100, 50, 64, 32, 0, 0};
  EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr), 1);
  EXPECT_EQ(v[2], 64);  // accepted as asked ...
  uint8_t reprogrammed = 7;
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 64, 32, 0, 0, &reprogrammed), -3);  // ... and never programmed
  EXPECT_EQ(reprogrammed, 0);
  std::vector<uint8_t> frame(1360 * 1024);
  EXPECT_EQ(d->Capture().CaptureRawData(frame.data()), 1);

  const uint16_t before = d->FpgaShadow().WorkingMode;
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(d->FpgaShadow().WorkingMode, before | 0x2000);
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode |= 0x8000;
  EXPECT_EQ(d->FlashInvertSet(true), 1);  // bit 15 goes with it
  EXPECT_EQ(d->FpgaShadow().WorkingMode, (before | 0x6000) & 0x7FFF);
  bool on = false;
  EXPECT_EQ(d->FlashInvertGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);

  TearDown();
  SetUp();
  d = BuildWith(48);
  EXPECT_EQ(d->FlashEnableSet(true), -3);
  EXPECT_EQ(d->FlashInvertGet(&on), -3);
}

}  // namespace
