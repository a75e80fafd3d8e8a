// A camera for the auto controls without hardware: a scene whose mean
// brightness is a function of the exposure lines, sensor gains that the
// gain loop steps, an optional sensor AE control, and an FPGA whose colour
// calls answer as a test sets them and are counted.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/auto/auto_control_host.h"

class FakeAutoControlHost : public zvc::AutoControlHost {
 public:
  // DeviceType answers this value, so a test can change the sensor type mid-run, as setting 28
  // does to have the AE target refused.
  int type = 86;
  int captureWidth = 64, captureHeight = 32;
  int triggerMode = 0;
  // ExposureLinesGet reads these lines and AEExposureLinesSet overwrites them, so a scripted scene
  // sees each new exposure on the next frame; linesWritten keeps every write in order.
  int32_t lines = 100;
  std::vector<uint32_t> linesWritten;
  // Indexed directly by the colour argument of GainGet and GainSet, so a colour must be 0, 1 or 2.
  int32_t gains[3] = {20, 20, 20};
  // The sensor's own AE: -3 when it has none.
  int aecAnswer = RET_NOTSUPPORT;
  bool aecOn = false;
  // Answers only AECSetTarget; AECGetTarget answers aecAnswer instead.
  int aecTargetAnswer = RET_NOTSUPPORT;
  // FPGA answers.
  int awbDisable = RET_SUCCESS, awbPreset = RET_SUCCESS, awbMatrixSet = RET_SUCCESS, awbMatrixGet = RET_SUCCESS;
  int ccmDisable = RET_SUCCESS, ccmPreset = RET_SUCCESS, ccmMatrixSet = RET_SUCCESS, ccmMatrixGet = RET_SUCCESS;
  int colorModeAnswer = RET_SUCCESS;
  // Copied out by Fpga_AwbMatrixGet only while awbMatrixGet is success, yet fpgaGainReads counts
  // every call, failed ones too.
  float fpgaGains[3] = {1.5f, 1.0f, 2.0f};
  float fpgaMatrix[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  // Each ColorModeUpdate records bits masked by mask: mask 0x3 with bits 0x6 records 0x2.
  std::vector<uint16_t> colorModeWrites;
  int fpgaGainReads = 0;

  int DeviceType() const override { return type; }
  void CaptureSize(int* w, int* h) const override { *w = captureWidth, *h = captureHeight; }
  int TriggerModeFromShadow() const override { return triggerMode; }
  int ExposureLinesGet(int32_t* out) override { return *out = lines, RET_SUCCESS; }
  // Integer division truncates: 105 lines read as 10 ms.
  int ExposureMsGet(int32_t* ms) override { return *ms = lines / 10, RET_SUCCESS; }
  int AEExposureLinesSet(uint32_t value) override {
    linesWritten.push_back(value);
    lines = static_cast<int32_t>(value);
    return RET_SUCCESS;
  }
  float sensorMaxMs = 100.0f;
  int ExposureTimeGetRange(float* minMs, float* maxMs) override {
    return *minMs = 0.1f, *maxMs = sensorMaxMs, RET_SUCCESS;
  }
  // Truncates toward zero: 0.15 ms gives 1 line.
  uint32_t ExposureTimeToLines(float ms) override { return static_cast<uint32_t>(ms * 10); }
  float ExposureLinesToTime(uint32_t l) override { return static_cast<float>(l) / 10; }
  int GainGet(int colour, int32_t* gain) override { return *gain = gains[colour], RET_SUCCESS; }
  int GainSet(int colour, int32_t gain) override { return gains[colour] = gain, RET_SUCCESS; }
  // The enable flag changes only when the call succeeds, so a sensor without AE keeps aecOn as the
  // test set it.
  int AECSetEnable(bool on) override {
    if (aecAnswer == RET_SUCCESS) aecOn = on;
    return aecAnswer;
  }
  // Writes aecOn even when the answer is a failure.
  int AECGetEnable(bool* on) override {
    *on = aecOn;
    return aecAnswer;
  }
  int AECSetRange(uint16_t, uint16_t) override { return aecAnswer; }
  // The range 2 .. 600 is written only on success; on failure the outputs are left as the caller
  // had them.
  int AECGetRange(uint16_t* minLines, uint16_t* maxLines) override {
    if (aecAnswer == RET_SUCCESS) *minLines = 2, *maxLines = 600;
    return aecAnswer;
  }
  int AECSetTarget(int32_t) override { return aecTargetAnswer; }
  int AECGetTarget(int32_t* target) override { return *target = 70, aecAnswer; }
  // The sensor's AE window: kept while aecAnswer is 1.
  int32_t sensorRegion[4] = {2, 4, 40, 20};
  int SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h) override {
    if (aecAnswer == RET_SUCCESS) sensorRegion[0] = x, sensorRegion[1] = y, sensorRegion[2] = w, sensorRegion[3] = h;
    return aecAnswer;
  }
  // Reads the stored window back, so a test that edits sensorRegion directly sees its edit in what
  // the region reads back.
  int SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h) override {
    if (aecAnswer == RET_SUCCESS)
      *x = sensorRegion[0], *y = sensorRegion[1], *w = sensorRegion[2], *h = sensorRegion[3];
    return aecAnswer;
  }
  int ColorModeUpdate(uint16_t mask, uint16_t bits) override {
    colorModeWrites.push_back(static_cast<uint16_t>(bits & mask));
    return colorModeAnswer;
  }
  int Fpga_AwbDisable() override { return awbDisable; }
  int Fpga_AwbPresettingSet(int) override { return awbPreset; }
  int Fpga_AwbMatrixSet(const float*) override { return awbMatrixSet; }
  int Fpga_AwbMatrixGet(float g[3]) override {
    ++fpgaGainReads;
    if (awbMatrixGet == RET_SUCCESS) std::copy(fpgaGains, fpgaGains + 3, g);
    return awbMatrixGet;
  }
  int Fpga_CcmDisable() override { return ccmDisable; }
  int Fpga_CcmPresettingSet(int) override { return ccmPreset; }
  int Fpga_CcmMatrixSet(const float*) override { return ccmMatrixSet; }
  int Fpga_CcmMatrixGet(float m[9]) override {
    if (ccmMatrixGet == RET_SUCCESS) std::copy(fpgaMatrix, fpgaMatrix + 9, m);
    return ccmMatrixGet;
  }
};
