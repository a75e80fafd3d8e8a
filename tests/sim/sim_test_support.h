// Helpers for tests that talk to the simulated driver directly.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/driver/ZVCDriver.h"
#include "ZVCSim.h"

namespace simtest {

inline std::string Path(int i) { return std::string("\\\\.\\qvusbimager-") + static_cast<char>('0' + i); }

constexpr uint8_t kIn = 0xC0;
constexpr uint8_t kOut = 0x40;

// A vendor request and what came back.
struct Exchange {
  uint32_t error;
  std::vector<uint8_t> data;  // OUT data as sent, or the IN buffer afterwards
};

// Sends one request through control code 0x222000. IN buffers are
// prefilled with `prefill`, as the library does.
inline Exchange Send(ZVCDrvHandle h, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                     std::vector<uint8_t> data, uint16_t inLength = 0, uint8_t prefill = 0xFF) {
  if (type & 0x80) data.assign(inLength, prefill);
  IO_BLOCK_EX block{};
  block.uOffset = value;
  block.uIndex = index;
  block.uLength = static_cast<uint32_t>(data.size());
  block.bRequest = request;
  block.bmRequestType = type;
  block.fTransferDirectionIn = type & 0x80;
  block.pbyData = data.empty() ? nullptr : data.data();
  uint32_t returned = 0;
  const uint32_t error =
      ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_CONTROL_REQUEST, &block, sizeof block, block.pbyData, block.uLength, &returned);
  return Exchange{error, data};
}

inline Exchange In(ZVCDrvHandle h, uint8_t request, uint16_t value, uint16_t index, uint16_t length) {
  return Send(h, kIn, request, value, index, {}, length);
}

inline ZVCSimJournalEntry LastEntry() {
  ZVCSimJournalEntry e{};
  EXPECT_EQ(ZVCSim_JournalGet(ZVCSim_JournalCount() - 1, &e), 1);
  return e;
}

// Polls until `done` holds; the bound only ends a hang (a state that never
// comes), far beyond what the busiest machine takes to reach it.
template <typename F>
bool Eventually(F&& done, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Records what a read's completion reported.
struct ReadResult {
  std::atomic<int> calls{0};
  std::atomic<uint32_t> bytes{0};
  std::atomic<uint32_t> error{0};
  bool Done() const { return calls.load() > 0; }
};

inline void OnReadDone(void* context, uint32_t bytes, uint32_t error) {
  auto* r = static_cast<ReadResult*>(context);
  r->bytes = bytes;
  r->error = error;
  ++r->calls;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { ZVCSim_Reset(); }
  void TearDown() override {
    for (ZVCDrvHandle h : m_handles) ZVCDrv_Close(h);
    ZVCSim_Reset();
  }

  ZVCDrvHandle Open(int path) {
    ZVCDrvHandle h = 0;
    EXPECT_EQ(ZVCDrv_Open(Path(path).c_str(), 0xC0000000u, 3, &h), 0u);
    m_handles.push_back(h);
    return h;
  }
  // Plugs a camera (type 64, firmware 8.24, FPGA 24.3) on the 8 KiB EEPROM
  // chip and opens it.
  ZVCDrvHandle PlugAndOpen(int path, int serial = 1) {
    EXPECT_EQ(ZVCSim_PlugCamera(path, 64, serial, 0x0818, 0x1803), 1);
    EXPECT_EQ(ZVCSim_SetEepromType(path, 0), 1);
    return Open(path);
  }
  uint32_t StartRead(ZVCDrvHandle h, std::vector<uint8_t>& buffer, ReadResult& result, uint64_t* request = nullptr,
                     uint32_t code = ZVCDRV_READ_FILE) {
    uint64_t id = 0;
    return ZVCDrv_StartRead(h, code, buffer.data(), static_cast<uint32_t>(buffer.size()), OnReadDone, &result,
                            request != nullptr ? request : &id);
  }
  static uint16_t Fpga(int path, int reg) {
    uint16_t v = 0xDEAD;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(path, reg, &v), 1);
    return v;
  }

  std::vector<ZVCDrvHandle> m_handles;
};

}  // namespace simtest
