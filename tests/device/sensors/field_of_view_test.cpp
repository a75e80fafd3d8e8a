// Fields of view: derived sizes, the setters, the switch with its stream
// bracket, the frame dropped after a re-program, and the records built at
// construction.
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"
#include "pipeline/geometry/field_of_view_rules.h"

namespace {

using zvc::CapField;
using zvc::CDevice;
using zvc::FieldOfView;

// The record is packed: its members are read by value, never bound to a reference.
template <class T>
T Copy(T value) {
  return value;
}

TEST(FieldOfViewRecord, SizesFollowModesFramesAndSampleWidth) {
  const struct {
    int colMode, rowMode;
    uint16_t frames;
    bool sixteen;
    int width, height;
    uint32_t bytes;
  } cases[] = {
      {0, 0, 1, false, 480, 240, 480 * 240},
      {1, 2, 1, false, 240, 80, 240 * 80},
      {3, 3, 1, false, 120, 60, 120 * 60},
      {4, 5, 1, false, 60, 40, 60 * 40},  // mode 4 divides by 8, 5 by 6
      {0, 0, 3, false, 480, 720, 480 * 720},
      {0, 0, 3, true, 480, 720, 2 * 480 * 720},
      {6, -1, 1, false, 0, 0, 0},  // no mode outside the table is ever indexed
  };
  for (const auto& c : cases) {
    const FieldOfView f = zvc::DeriveFieldOfView(8, 4, 480, 240, c.colMode, c.rowMode, c.frames, c.sixteen);
    EXPECT_EQ(Copy(f.nWidth), c.width) << c.colMode << c.rowMode << c.frames;
    EXPECT_EQ(Copy(f.nHeight), c.height) << c.colMode << c.rowMode << c.frames;
    EXPECT_EQ(Copy(f.ulTotalPixels), static_cast<uint32_t>(c.width * c.height));
    EXPECT_EQ(Copy(f.ulTotalBytes), c.bytes);
  }
}

class FieldsOfView : public SensorTest {
 protected:
  CDevice* BuildCamera() {
    CDevice* d = BuildWith(92);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSetMultiFramesNum, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmGetMultiFramesNum, 1);
    zvc::DevicePeer::Cap(*d).m_FpgaCap |= zvc::kFpgaCapStreamMode;
    ZVCSim_JournalClear();
    return d;
  }
  // The requests sent, as bRequest codes, without the sensor's own traffic
  // collapsed: what brackets what.
  static std::vector<uint8_t> RequestCodes() {
    std::vector<uint8_t> codes;
    for (const auto& e : Requests()) {
      if (codes.empty() || codes.back() != e.request || e.request != 0xC3) codes.push_back(e.request);
    }
    return codes;
  }
  static int Reads() {
    int reads = 0;
    for (const auto& e : Journal()) reads += e.call == ZVCSIM_CALL_READ;
    return reads;
  }
};

TEST_F(FieldsOfView, ConstructionFillsBothRecordsFromTheSensorWindow) {
  CDevice* d = BuildCamera();
  for (int index : {0, 1}) {
    int32_t width = 0, height = 0;
    uint32_t bytes = 0;
    EXPECT_EQ(d->FieldOfViewGetSize(index, &width, &height, &bytes), 1);
    EXPECT_EQ(width, 1936);
    EXPECT_EQ(height, 1216);
    EXPECT_EQ(bytes, 1936u * 1216u);
    EXPECT_EQ(Copy(d->FieldsOfView()[index].usMultiFrameNum), 1);
  }
  EXPECT_EQ(d->CurrentFieldOfViewIndex(), 0);
  EXPECT_EQ(d->FieldOfViewGetSize(2, nullptr, nullptr, nullptr), -1);
}

TEST_F(FieldsOfView, AWindowTheCameraCannotHaveGivesWayToTheFullWindow) {
  // The camera powers on with window registers that give no window on the
  // sensor: both records become the sensor's full window, and the camera is
  // programmed with it (its window registers afterwards).
  const struct {
    const char* what;
    int type;
    Registers powerOn, programmed;
  } cases[] = {
      {"AR0130: last column before the first",
       17,
       {{0x3004, 50}, {0x3008, 0}},
       {{0x3004, 0}, {0x3008, 1279}, {0x3002, 2}, {0x3006, 961}}},
      {"CMOS4608: last row before the first",
       27,
       {{0x3006, 10}},
       {{0x3004, 8}, {0x3008, 4615}, {0x3002, 32}, {0x3006, 3319}}},
      {"MT9M001: wider than the sensor", 0, {{4, 2047}}, {{2, 20}, {4, 1279}, {1, 12}, {3, 1023}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDevice* d = BuildWith(c.type, c.powerOn);
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    for (int index : {0, 1}) {
      int32_t v[6] = {-1, -1, -1, -1, -1, -1};
      uint16_t frames = 0;
      EXPECT_EQ(d->GetFieldOfView(index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), 1);
      EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{0, 0, g.maxWidth, g.maxHeight, 0, 0}));
      uint32_t bytes = 0;
      EXPECT_EQ(d->FieldOfViewGetSize(index, nullptr, nullptr, &bytes), 1);
      EXPECT_EQ(bytes, static_cast<uint32_t>(g.maxWidth) * static_cast<uint32_t>(g.maxHeight));
    }
    for (const auto& [address, value] : c.programmed) EXPECT_EQ(Held(address), value) << address;
  }
}

TEST_F(FieldsOfView, CaptureSetterProgramsTheCurrentWindowInsideTheStreamBracket) {
  CDevice* d = BuildCamera();
  zvc::DevicePeer::StreamStarted(*d) = true;
  EXPECT_EQ(d->CaptureSetFieldOfView(13, 5, 100, 3, 0, 0, 2), 1);
  EXPECT_EQ(RequestCodes(), (std::vector<uint8_t>{0xED, 0xC3, 0xEC, 0x2B, 0xCE}));  // ... frames, buffer emptied
  int32_t v[6] = {};
  uint16_t frames = 0;
  EXPECT_EQ(d->GetFieldOfView(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), 1);
  EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{8, 4, 104, 4, 0, 0}));
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(Copy(d->FieldsOfView()[0].nHeight), 8);
  uint16_t reg8 = 0;
  ZVCSim_GetFpgaRegister(0, 8, &reg8);
  EXPECT_EQ(reg8, 2);

  // A refused check stores nothing and sends nothing.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, 96, 2, 7, 0, 1), -1);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Copy(d->FieldsOfView()[0].nColStart), 8);
}

TEST_F(FieldsOfView, SetterOfTheRecordNotInUseOnlyStores) {
  CDevice* d = BuildCamera();
  EXPECT_EQ(d->PreviewSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
  zvc::DevicePeer::CurrentFieldOfView(*d) = 1;
  EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, 320, 240, 0, 0, 1), 1);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Copy(d->FieldsOfView()[0].nWidth), 320);
  EXPECT_EQ(Copy(d->FieldsOfView()[1].nWidth), 640);
  // Paused by the application, a running preview's window cannot change now.
  zvc::DevicePeer::CurrentFieldOfView(*d) = 0;
  ASSERT_EQ(d->StartPreview(false), 1);
  ASSERT_EQ(d->Runs().PreviewPause(true), 1);
  EXPECT_EQ(d->PreviewSetFieldOfView(0, 0, 320, 240, 0, 0, 1), -3);
  EXPECT_EQ(Copy(d->FieldsOfView()[1].nWidth), 640);
  EXPECT_EQ(d->StopPreview(true), 1);
}

// Without the multi-frame register the camera keeps the count it has: a
// setter asked for another count refuses it before anything is sent,
// whichever record it sets and whether or not that record is in use, so the
// sensor and the records still agree and captures go on.
TEST_F(FieldsOfView, ACountTheCameraCannotTakeIsRefusedBeforeAnythingIsSent) {
  const struct {
    const char* what;
    int index, curFov;
  } cases[] = {
      {"capture window in use", 0, 0},
      {"capture window not in use", 0, 1},
      {"preview window in use", 1, 1},
      {"preview window not in use", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDevice* d = BuildCamera();
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSetMultiFramesNum, 0);
    zvc::DevicePeer::StreamStarted(*d) = false;
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);  // the count the camera has
    zvc::DevicePeer::CurrentFieldOfView(*d) = c.curFov;
    ZVCSim_JournalClear();
    const FieldOfView before = d->FieldsOfView()[c.index];
    EXPECT_EQ(c.index == 0 ? d->CaptureSetFieldOfView(0, 0, 320, 240, 0, 0, 2)
                           : d->PreviewSetFieldOfView(0, 0, 320, 240, 0, 0, 2),
              -3);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Copy(d->FieldsOfView()[c.index].nColSize), Copy(before.nColSize));
    EXPECT_EQ(Copy(d->FieldsOfView()[c.index].usMultiFrameNum), Copy(before.usMultiFrameNum));
    zvc::DevicePeer::CurrentFieldOfView(*d) = 0;
    std::vector<uint8_t> raw(640 * 480);
    EXPECT_EQ(d->Capture().CaptureRawData(raw.data()), 1);
  }
}

// A count whose register write fails after the sensor took the new window:
// the sensor gets the window in use back, so it still sends the frames its
// record describes.
TEST_F(FieldsOfView, ASetterWhoseCountFailsPutsTheWindowInUseBack) {
  CDevice* d = BuildCamera();
  zvc::DevicePeer::StreamStarted(*d) = false;
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
  ASSERT_EQ(ZVCSim_FailRequest(0, 0x2B, 1), 1);  // the FPGA write
  EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, 320, 240, 0, 0, 2), -8);
  EXPECT_EQ(Copy(d->FieldsOfView()[0].nColSize), 640);
  EXPECT_EQ(Copy(d->FieldsOfView()[0].usMultiFrameNum), 1);
  std::vector<uint8_t> raw(640 * 480);
  EXPECT_EQ(d->Capture().CaptureRawData(raw.data()), 1);
}

TEST_F(FieldsOfView, SwitchReprogramsOnlyADifferentWindowAndDropsOneFrameInFreeRun) {
  const struct {
    const char* what;
    int colStart, width;
    uint16_t workingMode;
    bool programmed;
    int dropped;
  } cases[] = {
      {"same window", 0, 1872, 0, false, 0},
      {"moved only", 64, 1872, 0, true, 0},
      {"resized", 0, 640, 0, true, 1},
      {"resized in trigger mode", 0, 640, 0x0001, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CDevice* d = BuildCamera();
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 1872, 1216, 0, 0, 1), 1);
    d->StoreFieldOfView(1, c.colStart, 0, c.width, 1216, 0, 0, 1);
    zvc::DevicePeer::FpgaShadow(*d).WorkingMode = c.workingMode;
    ZVCSim_SetFpgaRegister(0, 0, c.workingMode);
    zvc::DevicePeer::StreamStarted(*d) = false;
    ZVCSim_JournalClear();
    const int framesBefore = ZVCSim_FramesDelivered(0);
    EXPECT_EQ(d->SwitchFieldOfView(1), 1);
    EXPECT_EQ(d->CurrentFieldOfViewIndex(), 1);
    EXPECT_EQ(!SensorWrites().empty(), c.programmed);
    EXPECT_EQ(Reads(), c.dropped);
    EXPECT_EQ(ZVCSim_FramesDelivered(0) - framesBefore, c.dropped);
    if (c.dropped) {
      // The frame the camera sent is the size the record expects.
      for (const auto& e : Journal()) {
        if (e.call == ZVCSIM_CALL_READ) {
          EXPECT_EQ(e.dataLength, Copy(d->FieldsOfView()[1].ulTotalBytes));
        }
      }
    }
    EXPECT_EQ(d->SwitchFieldOfView(1), 1);  // already in use: nothing more
  }
}

// The frame dropped after a window change is read as captures read: a
// failed read is followed by the camera's reset.
TEST_F(FieldsOfView, ADroppedFrameThatFailsResetsTheCamera) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 1872, 1216, 0, 0, 1), 1);
  d->StoreFieldOfView(1, 0, 0, 640, 1216, 0, 0, 1);
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode = 0;
  ZVCSim_SetFpgaRegister(0, 0, 0);
  zvc::DevicePeer::StreamStarted(*d) = false;
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ERROR, 1, 31), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->SwitchFieldOfView(1), 1);
  EXPECT_EQ(d->CurrentFieldOfViewIndex(), 1);
  bool read = false, resetAfterRead = false;
  for (const auto& e : Journal()) {
    read = read || e.call == ZVCSIM_CALL_READ;
    resetAfterRead = resetAfterRead || (read && e.call == ZVCSIM_CALL_IOCTL && e.request == 0xDB);
  }
  EXPECT_TRUE(resetAfterRead);
}

// A switch that fails after the sensor took the other window gives the
// camera the window in use back: it still sends the frames of the record
// the index names. When even that fails, the sensor's window is unknown and
// the next switch programs it, also to the record already in use.
TEST_F(FieldsOfView, ASwitchThatFailsMidwayLeavesTheCameraOnTheRecordInUse) {
  const struct {
    const char* what;
    bool writeBackFails;
  } cases[] = {{"written back", false}, {"write-back refused", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CDevice* d = BuildCamera();
    zvc::DevicePeer::StreamStarted(*d) = false;
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
    d->StoreFieldOfView(1, 0, 0, 320, 240, 0, 0, 2);
    // The sensor writes of the switch, counted on a switch that works.
    ZVCSim_JournalClear();
    ASSERT_EQ(d->SwitchFieldOfView(1), 1);
    const int sensorWrites = static_cast<int>(SensorWrites().size());
    ASSERT_GT(sensorWrites, 0);
    ASSERT_EQ(d->SwitchFieldOfView(0), 1);

    ASSERT_EQ(ZVCSim_FailRequest(0, 0x2B, 1), 1);  // the count, after the sensor took the window
    if (c.writeBackFails) {
      ASSERT_EQ(ZVCSim_FailRequestEx(0, 0xC3, sensorWrites, 1), 1);
    }
    EXPECT_EQ(d->SwitchFieldOfView(1), -8);
    EXPECT_EQ(d->CurrentFieldOfViewIndex(), 0);
    std::vector<uint8_t> raw(640 * 480);
    EXPECT_EQ(d->Capture().CaptureRawData(raw.data()), 1);
    EXPECT_EQ(d->SwitchFieldOfView(1), 1);
    std::vector<uint8_t> preview(320 * 480);
    EXPECT_EQ(d->Capture().CatchRawData(preview.data(), false), 1) << "frames of the preview record";
  }
}

TEST_F(FieldsOfView, SwitchBracketsTheSensorWithTheStreamAndKeepsTheRecordOnFailure) {
  CDevice* d = BuildCamera();
  d->StoreFieldOfView(1, 0, 0, 640, 480, 0, 0, 1);
  zvc::DevicePeer::StreamStarted(*d) = true;
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode = 0x1000;  // no frame dropped in this case
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->SwitchFieldOfView(1), -8);
  EXPECT_EQ(d->CurrentFieldOfViewIndex(), 0);
  const std::vector<uint8_t> codes = RequestCodes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), 0xED);
  EXPECT_EQ(codes.back(), 0xEC);

  // Without the multi-frame register a differing count answers -3, switched.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSetMultiFramesNum, 0);
  zvc::FieldOfView preview = d->FieldsOfView()[1];
  preview.usMultiFrameNum = 2;
  zvc::DevicePeer::FieldsOfView(*d).Set(1, preview);
  EXPECT_EQ(d->SwitchFieldOfView(1), -3);
  EXPECT_EQ(d->CurrentFieldOfViewIndex(), 1);
}

}  // namespace
