// The camera's capture and preview fields of view: storing a record, the
// setters, the switch of the sensor between the two records, the frame
// dropped after a re-program, and the log dump. (Device code: it links
// with the device object; the record rules live in the pipeline.)
#include <memory>
#include <new>
#include <vector>

#include "ZVCApi.h"
#include "device/device.h"
#include "device/fpga/fpga_shadow.h"
#include "device/transport/stream_stop_scope.h"
#include "pipeline/geometry/field_of_view_rules.h"

namespace zvc {

namespace {
bool ValidIndex(int index) { return index == kCaptureFov || index == kPreviewFov; }
bool Has16BitSamples(const FpgaRelateReg& shadow) { return (shadow.WorkingMode & fpga::k16BitTransferBit) != 0; }
// The sensor fits a window to its steps and limits; a window with no size,
// or one starting before the sensor, is no window at all.
bool IsWindow(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize) {
  return colStart >= 0 && rowStart >= 0 && colSize > 0 && rowSize > 0;
}
}  // namespace

void CDevice::StoreFieldOfView(int index, int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                               int32_t colMode, int32_t rowMode, uint16_t multiFrames) {
  if (!ValidIndex(index)) return;
  const FieldOfView fov = DeriveFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames,
                                            Has16BitSamples(m_FpgaReg));
  m_Fov.Set(index, fov);
  ZVCLOG_OUTPUT_FOV(index, fov);
}

bool CDevice::TakesMultiFrameCount(uint16_t count) const {
  if (count == m_FpgaReg.wMultiFrameNum) return true;  // nothing to write
  const FpgaRegisterRule& rule = FpgaRuleOf(fpga::kMultiFrameNum);
  return FpgaGateOpen(rule.writeGate, rule.writeCap);
}

int CDevice::ProgramSensorWindow(const FieldOfView& f, uint8_t* reprogrammed) {
  StreamStopScope<CDevice> stream(*this, m_bIsStreamStart);
  return Sensor_SetFieldOfView(f.nColStart, f.nRowStart, f.nColSize, f.nRowSize, f.AmCol, f.AmRow, reprogrammed);
}

int CDevice::ProgramFieldOfView(const FieldOfView& next, const FieldOfView& inUse) {
  int ret = ProgramSensorWindow(next, nullptr);
  if (ret == RET_SUCCESS) ret = Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, next.usMultiFrameNum, nullptr);
  // A refused window leaves the camera as it was: the reads that follow
  // expect the frames of the record in use.
  m_bFovUnsettled = ret != RET_SUCCESS && !WriteBackFieldOfView(inUse);
  return ret;
}

bool CDevice::WriteBackFieldOfView(const FieldOfView& inUse) {
  // -3: a sensor whose window is not programmed (nothing was written), or
  // a camera without the count register (it keeps the count it has).
  const auto written = [](int ret) { return ret == RET_SUCCESS || ret == RET_NOTSUPPORT; };
  return written(ProgramSensorWindow(inUse, nullptr)) &&
         written(Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, inUse.usMultiFrameNum, nullptr));
}

int CDevice::CaptureSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                                   int32_t colMode, int32_t rowMode, uint16_t multiFrames) {
  if (!IsWindow(colStart, rowStart, colSize, rowSize)) return RET_PARAMERROR;
  int ret = Sensor_CheckFieldOfView(&colStart, &rowStart, &colSize, &rowSize, &colMode, &rowMode, &multiFrames);
  if (ret != RET_SUCCESS) return ret;
  // A count the camera cannot take would fail every capture later on.
  if (!TakesMultiFrameCount(multiFrames)) return RET_NOTSUPPORT;
  const CaptureEntryScope api(m_Capture);
  // The 3D acquisition reads the capture window it started with; it starts
  // under this lock too.
  if (const int refused = m_Runs.Beside(CameraCall::kChange); refused != RET_SUCCESS) return refused;
  if (m_nCurFov == kCaptureFov) {
    const FieldOfView next = DeriveFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames,
                                               Has16BitSamples(m_FpgaReg));
    ret = ProgramFieldOfView(next, m_Fov[kCaptureFov]);
    if (ret != RET_SUCCESS) return ret;
  }
  StoreFieldOfView(kCaptureFov, colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
  return RET_SUCCESS;
}

int CDevice::FitPreviewWindow(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                              int32_t rowMode, uint16_t multiFrames, FieldOfView* fitted) {
  if (!IsWindow(colStart, rowStart, colSize, rowSize)) return RET_PARAMERROR;
  const int ret = Sensor_CheckFieldOfView(&colStart, &rowStart, &colSize, &rowSize, &colMode, &rowMode, &multiFrames);
  if (ret != RET_SUCCESS) return ret;
  if (!TakesMultiFrameCount(multiFrames)) return RET_NOTSUPPORT;
  *fitted = DeriveFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames,
                              Has16BitSamples(m_FpgaReg));
  return RET_SUCCESS;
}

int CDevice::PreviewSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                                   int32_t colMode, int32_t rowMode, uint16_t multiFrames) {
  FieldOfView next;
  const int ret = FitPreviewWindow(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames, &next);
  if (ret != RET_SUCCESS) return ret;
  // The preview's owner decides: a store, a re-program under a paused
  // preview, or a new run of the preview on the new window.
  return m_Runs.SetWindow(next);
}

int CDevice::MoveFieldOfView(int index, bool column, int32_t start) {
  if (index == kCaptureFov) {
    const CaptureEntryScope api(m_Capture);
    const FieldOfView f = m_Fov[kCaptureFov];
    return CaptureSetFieldOfView(column ? start : f.nColStart, column ? f.nRowStart : start, f.nColSize, f.nRowSize,
                                 f.AmCol, f.AmRow, f.usMultiFrameNum);
  }
  if (index != kPreviewFov) return RET_PARAMERROR;
  return m_Runs.SetWindow([&](FieldOfView* next) {
    const FieldOfView f = m_Fov[kPreviewFov];
    return FitPreviewWindow(column ? start : f.nColStart, column ? f.nRowStart : start, f.nColSize, f.nRowSize, f.AmCol,
                            f.AmRow, f.usMultiFrameNum, next);
  });
}

bool CDevice::PreviewWindowNeedsRestart(const FieldOfView& next) {
  const FieldOfView current = m_Fov[kPreviewFov];
  // A run's buffers and callbacks have its frames' size: any other size is
  // a new run, whatever the sensor needs.
  const bool otherSize =
      next.nWidth != current.nWidth || next.nHeight != current.nHeight || next.ulTotalBytes != current.ulTotalBytes;
  return otherSize || Sensor_IsFieldOfViewChanged(&next, &current);
}

int CDevice::ProgramPreviewWindow(const FieldOfView& next) { return ProgramFieldOfView(next, m_Fov[kPreviewFov]); }

void CDevice::StorePreviewWindow(const FieldOfView& next) {
  StoreFieldOfView(kPreviewFov, next.nColStart, next.nRowStart, next.nColSize, next.nRowSize, next.AmCol, next.AmRow,
                   next.usMultiFrameNum);
}

int CDevice::GetFieldOfView(int index, int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                            int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames) {
  if (!ValidIndex(index)) return RET_PARAMERROR;
  const FieldOfView f = m_Fov[index];
  if (colStart) *colStart = f.nColStart;
  if (rowStart) *rowStart = f.nRowStart;
  if (colSize) *colSize = f.nColSize;
  if (rowSize) *rowSize = f.nRowSize;
  if (colMode) *colMode = f.AmCol;
  if (rowMode) *rowMode = f.AmRow;
  if (multiFrames) *multiFrames = f.usMultiFrameNum;
  return RET_SUCCESS;
}

int CDevice::FieldOfViewGetSize(int index, int32_t* width, int32_t* height, uint32_t* bytes) const {
  if (!ValidIndex(index)) return RET_PARAMERROR;
  const FieldOfView f = m_Fov[index];
  if (width) *width = f.nWidth;
  if (height) *height = f.nHeight;
  if (bytes) *bytes = f.ulTotalBytes;
  return RET_SUCCESS;
}

int CDevice::SwitchFieldOfView(int target) {
  if (!ValidIndex(target)) return RET_PARAMERROR;
  if (target == m_nCurFov && !m_bFovUnsettled) return RET_SUCCESS;
  bool selected = false;
  const int ret = SelectFieldOfView(m_Fov[target], m_Fov[m_nCurFov], &selected);
  if (selected) m_nCurFov = target;
  return ret;
}

int CDevice::SelectFieldOfView(const FieldOfView& next, const FieldOfView& inUse, bool* selected) {
  uint8_t reprogrammed = 0;
  // An unsettled sensor gets its window whatever the records say.
  const bool otherWindow = m_bFovUnsettled || !SameWindow(next, inUse);
  int ret = otherWindow ? ProgramSensorWindow(next, &reprogrammed) : RET_SUCCESS;
  *selected = ret == RET_SUCCESS;
  if (*selected) {
    ret = Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, next.usMultiFrameNum, nullptr);
    // A camera without the count register keeps its count: the window is selected all the same.
    *selected = ret == RET_SUCCESS || ret == RET_NOTSUPPORT;
  }
  if (!*selected) {
    // Part of `next` may have reached the sensor before the failure.
    if (otherWindow) m_bFovUnsettled = !WriteBackFieldOfView(inUse);
    return ret;
  }
  m_bFovUnsettled = false;
  if (reprogrammed) DropOneFrame(next);
  return ret;
}

int CDevice::DropOneFrame(const FieldOfView& fov) {
  // In a trigger mode the camera sends no frame of its own to drop.
  if (m_FpgaReg.WorkingMode & (0x1000 | 0x0001)) return RET_SUCCESS;
  LogPrint(4, "ZVCAPI::++DropOneFrame.");
  const uint32_t bytes = fov.ulTotalBytes;
  std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
  int ret = RET_MALLOCFAIL;
  if (frame && bytes > 0) {
    // The capture core's read, with its reset or recovery after a failure.
    ret = CatchOneFrame(frame.get(), bytes);
  } else if (bytes == 0) {
    ret = RET_PARAMERROR;
  }
  LogPrint(4, "ZVCAPI::--DropOneFrame. ( Return = %d)", ret);
  return ret;
}

void CDevice::ZVCLOG_OUTPUT_FOV(int index, const FieldOfView& fov) {
  LogPrint(4, "ZVCAPI::++++ZVCLOG_OUTPUT_FOV++++");
  if (index == kCaptureFov) LogPrint(4, "ZVCAPI::Capture Fov");
  if (index == kPreviewFov) LogPrint(4, "ZVCAPI::Preview Fov");
  LogPrint(4, "ZVCAPI::nColStart:        %d", fov.nColStart);
  LogPrint(4, "ZVCAPI::nRowStart:        %d", fov.nRowStart);
  LogPrint(4, "ZVCAPI::nColSize:         %d", fov.nColSize);
  LogPrint(4, "ZVCAPI::nRowSize:         %d", fov.nRowSize);
  LogPrint(4, "ZVCAPI::AmCol:            %d", fov.AmCol);
  LogPrint(4, "ZVCAPI::AmRow:            %d", fov.AmRow);
  LogPrint(4, "ZVCAPI::nWidth:           %d", fov.nWidth);
  LogPrint(4, "ZVCAPI::nHeight:          %d", fov.nHeight);
  LogPrint(4, "ZVCAPI::ulTotalPixels:    %d", static_cast<int>(fov.ulTotalPixels));
  LogPrint(4, "ZVCAPI::ulTotalBytes:     %d", static_cast<int>(fov.ulTotalBytes));
  LogPrint(4, "ZVCAPI::usMultiFrameNum:  %d", fov.usMultiFrameNum);
  LogPrint(4, "ZVCAPI::----ZVCLOG_OUTPUT_FOV----");
}

int CDevice::CheckFieldOfView(int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode) {
  int values[6] = {colStart, rowStart, colSize, rowSize, colMode, rowMode};
  const int original[6] = {colStart, rowStart, colSize, rowSize, colMode, rowMode};
  uint16_t frames = 1;
  const int ret =
      Sensor_CheckFieldOfView(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &frames);
  if (ret != RET_SUCCESS) return ret;
  for (int i = 0; i < 6; ++i) {
    if (values[i] != original[i]) return RET_FAIL;
  }
  return RET_SUCCESS;
}

}  // namespace zvc
