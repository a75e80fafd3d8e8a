// What the software corrections need of the camera: its capabilities and
// stored lens calibration at construction, the FPGA's bad-pixel switch, the
// flat field's window fitted to the sensor, and the raw captures that make
// dark and flat frames.
#include <cstring>
#include <new>
#include <vector>

#include "ZVCApi.h"
#include "device/device.h"
#include "pipeline/geometry/field_of_view_rules.h"

namespace zvc {

namespace {

constexpr uint16_t kBadPixelEnableBit = 0x0004;  // working mode
constexpr uint16_t kBadPixelLevelBit = 0x0008;

}  // namespace

void CDevice::SetUpCorrections() {
  m_Corrections.SetCameraTraits({m_Cap.Has(CapField::bmMono), m_Cap.Has(CapField::bmBadPixelCorrection)});
  uint8_t header[16] = {};
  float values[kCalibrationValues] = {};
  uint8_t stored[sizeof values] = {};
  // No calibration in the camera: no map, and no error.
  if (m_Eeprom.CalibrationReadout(header, stored) != RET_SUCCESS) return;
  std::memcpy(values, stored, sizeof values);
  m_Corrections.Calibration().InitCalibrationMap(header, values);
}

void CDevice::SetUpFlatFieldFieldOfView() { m_Corrections.FlatFieldCorrection().SetFieldOfView(m_Fov[m_nCurFov]); }

int CDevice::BadPixelCorrectionSet(bool enable, int level) {
  m_Corrections.BadPixelCorrectionStore(enable, level);
  if (!m_Cap.Has(CapField::bmBadPixelCorrection)) return RET_SUCCESS;
  const uint16_t bits =
      static_cast<uint16_t>((enable ? kBadPixelEnableBit : 0) | ((level & 1) ? kBadPixelLevelBit : 0));
  const int ret = Fpga_UpdateRelateRegBits(fpga::kWorkingMode, kBadPixelEnableBit | kBadPixelLevelBit, bits);
  return ret == RET_NOTSUPPORT ? RET_SUCCESS : ret;
}

int CDevice::BadPixelCorrectionGet(bool* enable, int* level) {
  if (!m_Cap.Has(CapField::bmBadPixelCorrection)) {
    m_Corrections.BadPixelCorrectionStored(enable, level);
    return RET_NOTSUPPORT;  // the values are the software ones
  }
  if (enable != nullptr) *enable = (m_FpgaReg.WorkingMode & kBadPixelEnableBit) != 0;
  if (level != nullptr) *level = (m_FpgaReg.WorkingMode & kBadPixelLevelBit) != 0 ? 1 : 0;
  return RET_SUCCESS;
}

int CDevice::SetFlatFieldCorrectionFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                                               int32_t colMode, int32_t rowMode, uint16_t multiFrames) {
  const int ret = Sensor_CheckFieldOfView(&colStart, &rowStart, &colSize, &rowSize, &colMode, &rowMode, &multiFrames);
  if (ret != RET_SUCCESS) return ret;
  const bool sixteenBit = (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0;
  m_Corrections.FlatFieldCorrection().SetFieldOfView(
      DeriveFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames, sixteenBit));
  return RET_SUCCESS;
}

int CDevice::MakeFlatFieldMean(int count, std::vector<uint8_t>* frame, int* restored) {
  if (m_Corrections.FlatFieldCorrection().SwitchedOn()) return RET_ILLEGALOPERATION;  // never on half-made data
  if (count < 1) return RET_PARAMERROR;
  int ret;
  {
    // One operation: other captures, the window setters and preview starts
    // wait at the capture entry lock, and a running preview stops reading
    // for the whole run. The frames are read on the flat field's own
    // window, so the capture window the application set is never switched:
    // no capture meanwhile reads another window's frame, and nothing is
    // put back over a window set meanwhile.
    const CaptureEntryScope api(m_Capture);
    PreviewCaptureScope preview(m_Runs);
    ret = preview.Code() == RET_SUCCESS ? ReadFlatFieldMean(count, frame, restored) : preview.Code();
  }
  // A preview that could not get its window back starts again on it.
  m_Runs.RepairAfterCapture();
  return ret;
}

int CDevice::ReadFlatFieldMean(int count, std::vector<uint8_t>* frame, int* restored) {
  const FieldOfView stored = m_Corrections.FlatFieldCorrection().GetFieldOfView();
  // The window as the camera sends it now: with 16-bit transfer switched
  // since it was set, its frames are not of the flat field's size.
  const FieldOfView window =
      DeriveFieldOfView(stored.nColStart, stored.nRowStart, stored.nColSize, stored.nRowSize, stored.AmCol,
                        stored.AmRow, stored.usMultiFrameNum, (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0);
  const size_t bytes = window.ulTotalBytes;
  if (bytes != stored.ulTotalBytes || bytes == 0) return RET_FAIL;
  if (!TakesMultiFrameCount(window.usMultiFrameNum)) return RET_NOTSUPPORT;
  // Frame by frame into one read buffer, which then takes the mean: the
  // memory is that of one frame and its sums, whatever the count.
  FrameMean mean;
  try {
    frame->resize(bytes);
  } catch (const std::bad_alloc&) {
    return RET_MALLOCFAIL;
  }
  if (!mean.Start(bytes)) return RET_MALLOCFAIL;
  const FieldOfView inUse = m_Fov[m_nCurFov];
  bool selected = false;
  int ret = SelectFieldOfView(window, inUse, &selected);
  if (!selected) return ret;
  const FrameChoice choice = m_Capture.Choice();
  // A failed read would put a stale or empty frame into the mean.
  for (int k = 0; k < count && ret == RET_SUCCESS; ++k) {
    ret = m_Capture.CatchRawData(choice, frame->data(), window, false);
    if (ret == RET_SUCCESS) mean.Add(frame->data());
  }
  if (ret == RET_SUCCESS) mean.Result(frame->data());
  *restored = SelectFieldOfView(inUse, window, &selected);
  // Not back on the window in use (a write-back gave it the flat field's):
  // the next switch programs it.
  if (!selected) m_bFovUnsettled = true;
  return ret;
}

int CDevice::MakeFlatFieldFrameOf(int count, void (FlatField::*store)(std::vector<uint8_t>)) {
  std::vector<uint8_t> frame;
  int restored = RET_SUCCESS;
  const int ret = MakeFlatFieldMean(count, &frame, &restored);
  if (ret != RET_SUCCESS) return ret;
  (m_Corrections.FlatFieldCorrection().*store)(std::move(frame));
  return restored;
}

// A new dark frame drops the gains; both kinds make them again when the
// other frame is there.
int CDevice::MakeDarkFrame(int count) { return MakeFlatFieldFrameOf(count, &FlatField::SetDarkFrame); }

int CDevice::MakeFlatFieldFrame(int count) { return MakeFlatFieldFrameOf(count, &FlatField::SetFlatFrame); }

}  // namespace zvc
