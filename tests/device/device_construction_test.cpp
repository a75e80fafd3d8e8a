// The order in which a device object's construction reaches the camera, as
// the simulated camera's journal records it.
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "device/device_fixture.h"

namespace {

class DeviceConstruction : public DeviceTest {};

// Index of the last journal entry that matches, -1 when none does.
int LastOf(const std::vector<ZVCSimJournalEntry>& journal,
           const std::function<bool(const ZVCSimJournalEntry&)>& match) {
  for (int i = static_cast<int>(journal.size()) - 1; i >= 0; --i) {
    if (match(journal[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

std::function<bool(const ZVCSimJournalEntry&)> Request(uint8_t request, uint16_t value, int index = -1) {
  return [=](const ZVCSimJournalEntry& e) {
    return e.call == ZVCSIM_CALL_IOCTL && e.code == 0x222000 && e.request == request && e.value == value &&
           (index < 0 || e.index == index);
  };
}

TEST_F(DeviceConstruction, StepsReachTheCameraInTheirOrder) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  // The FPGA's white balance and colour matrix left on: their defaults read
  // the gains and the matrix back.
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 9, 0x0101), 1);
  ZVCSim_JournalClear();
  bool ok = false;
  m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
  ASSERT_NE(m_manager->GetDevice(0), nullptr);
  const std::vector<ZVCSimJournalEntry> journal = Journal();
  struct Step {
    const char* what;
    int at;
  };
  const Step steps[] = {
      {"driver version",
       LastOf(journal, [](const ZVCSimJournalEntry& e) { return e.call == ZVCSIM_CALL_IOCTL && e.code == 0x222004; })},
      {"calibration header", LastOf(journal, Request(0xD4, 0x0003, 0xF020))},
      {"stored LUT size", LastOf(journal, Request(0xD2, 0x0002, 0xFFF0))},
      {"white-balance gains", LastOf(journal, Request(0x2A, 0x0090))},
      {"colour matrix", LastOf(journal, Request(0x2A, 0x0093))},
      {"camera reset", LastOf(journal, Request(0xDB, 0x0001))},
      {"stored working mode", LastOf(journal, Request(0xD4, 0x0003, 0xFFF0))},
      {"parameter block", LastOf(journal, Request(0xD4, 0x0003, 0xF080))},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_GE(steps[i].at, 0) << steps[i].what << " was not sent";
    if (i > 0) {
      EXPECT_LT(steps[i - 1].at, steps[i].at) << steps[i - 1].what << " before " << steps[i].what;
    }
  }
}

}  // namespace
