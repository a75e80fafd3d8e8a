// The fixture of the recording tests: a colour camera with a 320 x 240
// preview window, and a temporary folder for the files and the compressor
// options.
#pragma once

#include <string>

#include "api/library_fixture.h"
#include "temporary_config_home.h"

namespace recording_fixture {

constexpr int kColourCamera = 86;  // IMX174 colour
constexpr int kWidth = 320, kHeight = 240;

}  // namespace recording_fixture

class RecordingCameraTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    using namespace recording_fixture;
    ASSERT_EQ(ZVCSim_PlugCamera(0, kColourCamera, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, kWidth, kHeight, 0, 0), 1);
  }
  // The files and compressor options of each test live in a temporary folder.
  std::string Path(const std::string& name) const { return m_home.Path(name); }

  TemporaryConfigHome m_home;
};
