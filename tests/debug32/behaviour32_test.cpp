// What the 32-bit library does differently, on the real library: the LUT
// read's answers, the parameter block's version, when the software AE gives
// up, the device-information forwarders' trace of a slot that cannot be
// built, the camera an index first used after a device close takes, the
// version in the camera log, the capture core's recovery-failure line, and
// the lines its debugger channel lets through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "debug32/library_copy32.h"
#include "debug32/process_lock_folder32.h"
#include "temporary_folders.h"

namespace {

constexpr int kImx174Colour = 86;
constexpr int kWidth = 128, kHeight = 96;

class Behaviour32 : public ::testing::Test {
 protected:
  void SetUp() override {
    UseThisProcesssLockFolder();
    ZVC_UnInit();
    ZVCSim_Reset();
  }
  void TearDown() override {
    ZVC_UnInit();
    ZVC_LogSet(false, nullptr);
    ZVCSim_Reset();
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  // An IMX174 colour camera at index 0 with a small capture window.
  void StartCamera() {
    ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 17, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kWidth, kHeight, 0, 0), 1);
  }
  // A folder of this test, removed at its end.
  const std::string& Folder() {
    if (m_folder.empty()) {
      m_folder = zvc_test::ProcessFile("behaviour32");
      std::filesystem::create_directories(m_folder);
    }
    return m_folder;
  }
  // The text of the camera logs written into Folder() (logging switched on
  // there before the camera's device object was built).
  std::string CameraLogs() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      if (entry.path().filename().string().rfind("ZVCLOG_", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream file;
      file << in.rdbuf();
      text += file.str();
    }
    return text;
  }

 private:
  std::string m_folder;
};

TEST_F(Behaviour32, TheLutReadAnswersMinusFiveWithoutAManagerElseMinusThree) {
  uint8_t data[4] = {};
  EXPECT_EQ(ZVC_ReadLUT(0, 0, 4, data), RET_DEVICENOTINIT);
  ASSERT_EQ(ZVC_Init(), 1);  // no camera: any index
  EXPECT_EQ(ZVC_ReadLUT(0, 0, 4, data), RET_NOTSUPPORT);
  EXPECT_EQ(ZVC_ReadLUT(5, 0, 4, data), RET_NOTSUPPORT);
  ZVC_UnInit();
  StartCamera();
  EXPECT_EQ(ZVC_ReadLUT(0, 0, 4, data), RET_NOTSUPPORT);
}

TEST_F(Behaviour32, TheParameterBlockIsWrittenAsVersion1_10AndTakenFrom1_3) {
  StartCamera();
  constexpr uint32_t kBlock = 0x3F080;  // the block's place on this EEPROM type
  ASSERT_EQ(ZVC_ParamProgram(0), 1);
  uint8_t head[4] = {};
  ASSERT_EQ(ZVCSim_EepromRead(0, kBlock, head, 4), 1);
  EXPECT_EQ((std::vector<int>(head, head + 4)), (std::vector<int>{'P', 'S', 10, 1}));  // minor, then major
  EXPECT_EQ(ZVC_LoadParamFromCamera(0), 1);
  struct Row {
    uint8_t minor, major;
    int ret;
  } rows[] = {{2, 1, RET_FATALERROR}, {0, 1, RET_FATALERROR}, {9, 0, RET_FATALERROR},
              {3, 1, RET_SUCCESS},    {11, 1, RET_SUCCESS},   {0, 2, RET_SUCCESS}};
  for (const Row& r : rows) {
    const uint8_t version[2] = {r.minor, r.major};
    ASSERT_EQ(ZVCSim_EepromWrite(0, kBlock + 2, version, 2), 1);
    EXPECT_EQ(ZVC_LoadParamFromCamera(0), r.ret) << int(r.major) << "." << int(r.minor);
  }
}

void OnAeStatus(int status, int, void* context) { static_cast<std::vector<int>*>(context)->push_back(status); }

TEST_F(Behaviour32, TheSoftwareAeGivesUpWhenItsCounterOverThreeReachesTheMaximumInEveryTriggerMode) {
  // A grey scene the exposure does not change: 107, never within 10 of 128.
  // An iteration runs on every 5th frame (every 2nd in trigger mode 2) and
  // the counter counts frames; with the maximum 1 x 5 the run gives up at
  // the first iteration whose counter is 15 or more.
  struct Row {
    enum ZVC_TRIGGER_MODE mode;
    int framesToGiveUp;
  } rows[] = {{ZVC_TRIGGER_INTERNAL, 16}, {ZVC_TRIGGER_SOFTWARE, 17}};
  StartCamera();
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x6B6B6B), 1);
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 2000), 1);
  ASSERT_EQ(ZVC_AESetExposureTimeRange(0, 0.1f, 1000.0f), 1);
  std::vector<int> statuses;
  ASSERT_EQ(ZVC_AESetCallbackEx(0, OnAeStatus, &statuses), 1);
  std::vector<uint8_t> raw(kWidth * kHeight);
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    ASSERT_EQ(ZVC_TriggerModeSet(0, row.mode), 1);
    statuses.clear();
    ASSERT_EQ(ZVC_AEStart(0, true, 1, 128), 1);
    int frames = 0;
    for (bool running = true; running && frames < 40; ++frames) {
      if (row.mode == ZVC_TRIGGER_SOFTWARE) {
        const ZVC_SETUP_PACKET trigger = {0xC0, 0xC8, 0, 0, 1};  // one frame
        uint8_t ack = 0xFF;
        ASSERT_EQ(ZVC_VendorCmd(0, &trigger, &ack), 1);
      }
      ASSERT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
      ASSERT_EQ(ZVC_AEGetStatusEx(0, &running, nullptr, nullptr), 1);
    }
    EXPECT_EQ(frames, row.framesToGiveUp);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), 1);  // the iteration limit
  }
}

TEST_F(Behaviour32, TheDeviceInformationForwardersTraceASlotThatCannotBeBuilt) {
  LibraryCopy32 copy("[Manage]\nLogEnable=1\n");
  const auto init = copy.Get<decltype(ZVC_Init)>("ZVC_Init");
  const auto unInit = copy.Get<decltype(ZVC_UnInit)>("ZVC_UnInit");
  const auto information = copy.Get<decltype(ZVC_DeviceGetInformation)>("ZVC_DeviceGetInformation");
  const auto informationEx = copy.Get<decltype(ZVC_DeviceGetInformationEx)>("ZVC_DeviceGetInformationEx");
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(init(), 1);  // counted; its device object is built on first use
  int type = 0, serial = 0;
  uint16_t firmware = 0, fpga = 0;
  ASSERT_EQ(ZVCSim_SetOpenError(0, 5), 1);  // access denied
  copy.NewMessages();
  EXPECT_EQ(information(0, &type, &serial, &firmware), RET_DEVICENOTINIT);
  EXPECT_EQ(informationEx(0, &type, &serial, &firmware, &fpga), RET_DEVICENOTINIT);
  std::vector<std::string> traces;
  for (const std::string& m : copy.NewMessages()) {
    if (m.find("MDeviceGetInformation") != std::string::npos) traces.push_back(m);
  }
  EXPECT_EQ(traces, (std::vector<std::string>{
                        "ZVCAPI::++MDeviceGetInformation(0)", "ZVCAPI::--MDeviceGetInformation OpenDevice Fail!",
                        "ZVCAPI::++MDeviceGetInformationEx(0)", "ZVCAPI::--MDeviceGetInformationEx OpenDevice Fail!"}));
  // The next call builds it.
  ASSERT_EQ(ZVCSim_SetOpenError(0, 0), 1);
  EXPECT_EQ(information(0, &type, &serial, &firmware), 1);
  EXPECT_EQ(type, kImx174Colour);
  const std::vector<std::string> messages = copy.NewMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "ZVCAPI::++MDeviceGetInformation(0)"), messages.end());
  for (const std::string& m : messages) EXPECT_EQ(m.find("OpenDevice Fail!"), std::string::npos) << m;
  EXPECT_EQ(unInit(), 1);  // frees the camera for the linked library
}

TEST_F(Behaviour32, TheCameraLogNamesTheVersionTheLibraryAnswers) {
  ASSERT_EQ(ZVC_LogSet(true, Folder().c_str()), 1);
  StartCamera();
  int version[4] = {};
  ASSERT_EQ(ZVC_GetVersion(&version[0], &version[1], &version[2], &version[3]), 1);
  char line[64];
  std::snprintf(line, sizeof line, "Api Version     = %d.%d.%d.%d", version[0], version[1], version[2], version[3]);
  const std::string logs = CameraLogs();
  EXPECT_NE(logs.find(line), std::string::npos) << line;
  EXPECT_EQ(logs.find("Api Version     = 6.0.122.71"), std::string::npos);
}

TEST_F(Behaviour32, AClosedCameraThatCannotBeFoundAgainEndsTheCaptureWithItsLine) {
  ASSERT_EQ(ZVC_LogSet(true, Folder().c_str()), 1);
  StartCamera();
  std::vector<uint8_t> raw(kWidth * kHeight);
  ASSERT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
  ASSERT_EQ(ZVC_Close(0), 1);
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), RET_RECOVERY_FAIL);
  EXPECT_NE(CameraLogs().find("ZVCAPI::--CatchOneFrame Error! (RET_RECOVERY_FAIL)"), std::string::npos);
}

// ZVC_DeviceClose gives up the ownership mark but keeps the camera open:
// an index first used afterwards takes the other camera, not the one index
// 0 still holds.
TEST_F(Behaviour32, AnIndexFirstUsedAfterADeviceCloseTakesAnotherCamera) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(1, kImx174Colour, 18, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  int type = 0, serial = 0;
  uint16_t firmware = 0;
  ASSERT_EQ(ZVC_DeviceGetInformation(0, &type, &serial, &firmware), 1);
  ASSERT_EQ(serial, 17);
  ASSERT_EQ(ZVC_DeviceClose(0), 1);
  ASSERT_EQ(ZVC_DeviceGetInformation(1, &type, &serial, &firmware), 1);
  EXPECT_EQ(serial, 18);
  int width = 0, height = 0;
  ASSERT_EQ(ZVC_CaptureGetSize(1, &width, &height), 1);
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
  const int delivered[2] = {ZVCSim_FramesDelivered(0), ZVCSim_FramesDelivered(1)};
  EXPECT_EQ(ZVC_CaptureRawData(1, raw.data()), 1);
  EXPECT_EQ(ZVCSim_FramesDelivered(0), delivered[0]);
  EXPECT_GT(ZVCSim_FramesDelivered(1), delivered[1]) << "the frame comes from camera 1";
}

// An identity calibration map of the capture window ("CM", 10 fraction bits).
std::string WriteIdentityMap(const std::string& folder) {
  const uint32_t pixels = kWidth * kHeight;
  std::vector<uint8_t> file(24 + 8 * pixels);
  const uint32_t header[6] = {0x01004D43u, kWidth, kHeight, 10, 2 * pixels, 2 * pixels};
  std::memcpy(file.data(), header, sizeof header);
  uint8_t* x = file.data() + 24;
  uint8_t* y = x + 4 * pixels;  // after the x table and its fractions
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint16_t column = static_cast<uint16_t>(i % kWidth), row = static_cast<uint16_t>(i / kWidth);
    std::memcpy(x + 2 * i, &column, 2);
    std::memcpy(y + 2 * i, &row, 2);
  }
  const std::string path = folder + "/identity.map";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return path;
}

TEST_F(Behaviour32, TheDebuggerChannelGetsTheCalibrationTimeAndTheUsbErrorLines) {
  // The descriptor read of the device object's set-up is refused: it keeps
  // its slot as a missing device.
  ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_RefuseIoctl(0, 0x22000C, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  int type = 0, serial = 0;
  uint16_t firmware = 0;
  {
    StandardErrorCapture debugger;
    ASSERT_EQ(ZVC_DeviceGetInformation(0, &type, &serial, &firmware), 1);
    EXPECT_NE(debugger.Text().find("ZVCAPI::--UsbdCmd_GetDeviceDesriptor Error! ( Request Fail )"), std::string::npos);
  }
  EXPECT_EQ(type, 85);
  ZVC_UnInit();
  ZVCSim_Reset();

  StartCamera();
  ASSERT_EQ(ZVC_LoadCalibrationMapFile(0, WriteIdentityMap(Folder()).c_str()), 1);
  ASSERT_EQ(ZVC_CaptureSetCalibration(0, true), 1);
  std::vector<uint8_t> rgb(kWidth * kHeight * 4);
  {
    StandardErrorCapture debugger;
    ASSERT_EQ(ZVC_CaptureRgbData(0, rgb.data()), 1);
    EXPECT_NE(debugger.Text().find("ZVCAPI::RgbData8_Do_Calibration Use "), std::string::npos);
  }
  ASSERT_EQ(ZVC_Close(0), 1);
  {
    StandardErrorCapture debugger;
    ZVC_ResetHost(0);  // the clear feature on the closed handle
    EXPECT_NE(debugger.Text().find("ZVCAPI::--UsbdCmd_ClearFeature Error! ( Invalid Handle )"), std::string::npos);
  }
}

}  // namespace
