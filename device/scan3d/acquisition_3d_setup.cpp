// 3D set-up: the run parameters from the camera, the library's run context,
// the camera's window and flip, the 3D region and the measurement range.
#include <algorithm>
#include <cstring>
#include <new>

#include "ZVCApi.h"
#include "device/scan3d/acquisition_3d.h"
#include "device/storage/eeprom_layout.h"
#include "support/call_gate.h"

namespace zvc {

namespace {
constexpr int kEepromTypeWith3D = 1;
constexpr int kInfiniteTimeOut = -1;
constexpr uint16_t kWaterMarkOn = 0x0001;
constexpr uint16_t kWaterMarkModeBits = 0x0006;
}  // namespace

Acquisition3D::Acquisition3D(const Links& links)
    : m_Host(links.host),
      m_Eeprom(links.eeprom),
      m_Trigger(links.trigger),
      m_Road(links.road),
      m_Cap(links.cap),
      m_FpgaReg(links.shadow),
      m_Log(links.log),
      m_pLibSource(&DefaultLib3DSource()) {}

Acquisition3D::~Acquisition3D() {
  StopAcquisition();
  UnInit3D();
}

std::unique_lock<platform::Mutex> Acquisition3D::SettingLock(int* refusal) {
  // Never waits: a start or stop in progress (which may be waiting for a
  // thread that is calling in from a callback) refuses like a running one.
  std::unique_lock<platform::Mutex> lock(m_mtxControl, std::try_to_lock);
  *refusal = (!lock.owns_lock() || m_b3DAcquiring) ? RET_ILLEGALOPERATION : RET_SUCCESS;
  return lock;
}

std::unique_lock<platform::Mutex> Acquisition3D::HoldOffRuns(int* refusal) {
  std::unique_lock<platform::Mutex> lock(m_mtxControl, std::defer_lock);
  // A library thread waits for no start or stop: one may wait for it.
  if (MayWaitFor(CallWait::kLibraryThreads)) {
    lock.lock();
  } else {
    lock.try_lock();
  }
  *refusal = (!lock.owns_lock() || m_b3DAcquiring) ? RET_ILLEGALOPERATION : RET_SUCCESS;
  return lock;
}

int Acquisition3D::SetZMap(float zMin, float zMax) {
  return m_Settings.SetZMap(zMin, zMax) ? RET_SUCCESS : RET_PARAMERROR;
}

int Acquisition3D::SetYResolution(float step) { return m_Settings.SetYResolution(step) ? RET_SUCCESS : RET_PARAMERROR; }

int Acquisition3D::Init3D() {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (m_b3DInited) return RET_SUCCESS;
  if (ret != RET_SUCCESS) return ret;
  UnInit3DLocked();

  ret = m_pLibSource->Acquire(&m_pLib);
  if (ret != RET_SUCCESS) {
    m_Log.Print(9, " ===== ERROR:  bind 3d library error %d! ===== %s", ret, m_pLibSource->Describe().c_str());
    return ret;
  }
  if (m_pLib->GetParamLength == nullptr || m_pLib->InitRunParam == nullptr) return RET_FAIL;
  m_n3DParamLength = m_pLib->GetParamLength();
  if (m_n3DParamLength < 1) return RET_NOTSUPPORT;

  ret = ReadRunParameters();
  if (ret != RET_SUCCESS) {
    UnInit3DLocked();
    m_Log.Print(9, " ===== ERROR:  read 3d param error! =====");
    return ret;
  }
  ZVC3DHANDLE context = nullptr;
  ret = m_pLib->InitRunParam(m_p3DParam.get(), &context);
  if (ret == RET_SUCCESS) {
    const std::lock_guard<platform::Mutex> contextLock(m_mtxLibRegion);
    m_h3DRunParam = context;
  } else {
    UnInit3DLocked();
    m_Log.Print(9, " ===== ERROR:  init 3d run param error! =====");
    return ret;
  }
  ret = Set3DCamera();
  // The sensor may have adjusted the window: frames are converted as they come.
  if (ret == RET_SUCCESS) ret = SyncLibraryRegion(m_Host.FieldOfViewRecord(kCaptureFov));
  if (ret != RET_SUCCESS) {
    UnInit3DLocked();
    m_Log.Print(9, " ===== ERROR:  3d set camera error! =====");
    return ret;
  }
  m_b3DInited = true;
  TakeLaserState();
  // Every frame carries its id and time stamp from now on: plain watermark mode.
  m_Host.Fpga_UpdateRelateRegBits(fpga::kWaterMark, kWaterMarkModeBits, 0);
  m_Host.Fpga_UpdateRelateRegBits(fpga::kWaterMark, kWaterMarkOn, kWaterMarkOn);
  // A 3D camera sends a frame when its object passes: reads wait for it.
  m_Host.SetCaptureTimeOutMs(kInfiniteTimeOut);
  return RET_SUCCESS;
}

int Acquisition3D::ReadRunParameters() {
  if (m_n3DParamLength > kRunParameters3DMaxLength) return RET_FATALERROR;
  // Room for the fields read here even when the library keeps a shorter block.
  const size_t size = static_cast<size_t>(std::max(m_n3DParamLength, kRunParameters3DReadBytes));
  m_p3DParam.reset(new (std::nothrow) uint8_t[size]());
  if (!m_p3DParam) return RET_MALLOCFAIL;
  if (m_Eeprom.EepromType() != kEepromTypeWith3D) return RET_NOTSUPPORT;
  const uint32_t address = eeprom::RegionOf(kEepromTypeWith3D, eeprom::Item::kParams3D).first;
  const int ret = m_Eeprom.ReadLargeData(address, m_n3DParamLength, m_p3DParam.get());
  if (ret != RET_SUCCESS) return ret;
  m_RunParams = ReadRunParameters3D(m_p3DParam.get());
  // Every region and offset is computed inside the window: one off the
  // scale of a sensor is none of the camera's.
  return m_RunParams.tagged && WindowInRange3D(m_RunParams) ? RET_SUCCESS : RET_FATALERROR;
}

int Acquisition3D::UnInit3D() {
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  return UnInit3DLocked();
}

int Acquisition3D::UnInit3DLocked() {
  {
    const std::lock_guard<platform::Mutex> context(m_mtxLibRegion);
    if (m_h3DRunParam != nullptr && m_pLib != nullptr && m_pLib->UninitRunParam != nullptr) {
      m_pLib->UninitRunParam(m_h3DRunParam);
    }
    m_h3DRunParam = nullptr;
  }
  m_p3DParam.reset();
  m_n3DParamLength = 0;
  m_RunParams = RunParameters3D{};
  m_b3DInited = false;
  return RET_SUCCESS;
}

int Acquisition3D::Set3DCamera() {
  if (m_b3DAcquiring) return RET_ILLEGALOPERATION;
  const RunParameters3D& p = m_RunParams;
  if (!p.tagged) return RET_FATALERROR;
  Region3D window{p.colStart, p.rowStart, p.width, p.height};
  int ret = ProgramWindowInsideStored(&window);
  if (ret != RET_SUCCESS) {
    m_Log.Print(9, " ===== ERROR:  3d set camera fov to %d-%d-%d-%d error!", window.x, window.y, window.width,
                window.height);
    return ret;
  }
  ret = m_Host.FlipSet(p.flip);
  if (ret != RET_SUCCESS) {
    m_Log.Print(9, " ===== ERROR:  3d set camera flip error!");
    return ret;
  }
  return RET_SUCCESS;
}

SensorWindowFit3D Acquisition3D::SensorFit() {
  return [this](Region3D* w) {
    int32_t colMode = 0, rowMode = 0;
    uint16_t frames = 1;
    return m_Host.Sensor_CheckFieldOfView(&w->x, &w->y, &w->width, &w->height, &colMode, &rowMode, &frames) ==
               RET_SUCCESS &&
           colMode == 0 && rowMode == 0;
  };
}

int Acquisition3D::ProgramWindowInsideStored(Region3D* window) {
  // A sensor that cannot program the window exactly (its steps) gets the
  // nearest one it can inside the stored window; the library is then handed
  // the region as programmed. Without such a window the one asked for is
  // programmed as the sensor takes it.
  FitSensorWindowInside(m_RunParams, SensorFit(), window);
  return m_Host.CaptureSetFieldOfView(window->x, window->y, window->width, window->height, 0, 0, 1);
}

void Acquisition3D::TakeLaserState() {
  constexpr int kOutputLines = 1;
  if (((m_FpgaReg.IoMode >> 8) & 3) == kOutputLines) {
    uint8_t levels = 0;
    if (m_Trigger.GpioGetStatus(&levels) == RET_SUCCESS) {
      m_nLaserMode = (levels >> 1) & 1;
    } else {
      SetLaserMode(m_nLaserMode);
    }
    return;
  }
  m_nLaserMode = 2;
  bool enabled = false, inverted = false;
  m_Host.FlashEnableGet(&enabled);
  m_Host.FlashInvertGet(&inverted);
  if (!(enabled && inverted)) SetLaserMode(2);
}

int Acquisition3D::Set3DRoi(int x, int y, int width, int height) {
  if (!m_b3DInited) return RET_3DNOTINIT;
  int ret = RET_SUCCESS;
  auto lock = SettingLock(&ret);
  if (ret != RET_SUCCESS) return ret;
  if (!m_b3DInited) return RET_3DNOTINIT;
  const RunParameters3D& p = m_RunParams;
  Region3D r{x, y, width, height};
  if (!FitRegion3D(p, &r)) return RET_FAIL;
  return SetRegionWindow(Region3D{p.colStart + r.x, p.rowStart + r.y, r.width, r.height});
}

bool Acquisition3D::IsRegionWindow(const Region3D& window, int addressMode) {
  if (!m_b3DInited || addressMode != 0 || !InsideWindow3D(m_RunParams, window)) return false;
  Region3D fitted = window;
  return FitSensorWindowInside(m_RunParams, SensorFit(), &fitted);
}

int Acquisition3D::SetRegionWindow(Region3D window) {
  const FieldOfView before = m_Host.FieldOfViewRecord(kCaptureFov);
  if (ProgramWindowInsideStored(&window) != RET_SUCCESS) return RET_FAIL;
  if (SyncLibraryRegion(m_Host.FieldOfViewRecord(kCaptureFov)) != RET_SUCCESS) {
    // The sensor grew the region out of the window: the library could not
    // read such frames, so the region before stays.
    m_Host.CaptureSetFieldOfView(before.nColStart, before.nRowStart, before.nColSize, before.nRowSize, 0, 0, 1);
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

int Acquisition3D::SyncLibraryRegion(const FieldOfView& window) {
  const RunParameters3D& p = m_RunParams;
  const Region3D programmed{window.nColStart, window.nRowStart, window.nColSize, window.nRowSize};
  // A window that skips or bins sends frames of another size than its
  // columns and rows: the library never gets one.
  if (window.AmCol != 0 || window.AmRow != 0 || !InsideWindow3D(p, programmed)) return RET_FAIL;
  const int rowOffset = LibraryRowOffset3D(p, window.nRowStart, window.nRowSize, m_Host.IsRowStartFromBottomOnFlip());
  const std::lock_guard<platform::Mutex> context(m_mtxLibRegion);
  return m_pLib->SetRoi(m_h3DRunParam, window.nColStart - p.colStart, rowOffset, window.nColSize, window.nRowSize);
}

int Acquisition3D::Get3DRoi(int* x, int* y, int* width, int* height) {
  if (!m_b3DInited) return RET_3DNOTINIT;
  const FieldOfView& fov = m_Host.FieldOfViewRecord(kCaptureFov);
  if (fov.AmCol != 0 || fov.AmRow != 0) return RET_FATALERROR;
  if (x != nullptr) *x = fov.nColStart - m_RunParams.colStart;
  if (y != nullptr) *y = fov.nRowStart - m_RunParams.rowStart;
  if (width != nullptr) *width = fov.nColSize;
  if (height != nullptr) *height = fov.nRowSize;
  return RET_SUCCESS;
}

int Acquisition3D::GetRoiMax(int* columns, int* rows) {
  if (!m_b3DInited) return RET_3DNOTINIT;
  if (columns != nullptr) *columns = m_RunParams.width;
  if (rows != nullptr) *rows = m_RunParams.height;
  return RET_SUCCESS;
}

int Acquisition3D::GetMeasurementRangeMax(int* first, int* second, int* third) {
  if (!m_b3DInited) return RET_3DNOTINIT;
  int* out[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    if (out[i] != nullptr) *out[i] = m_RunParams.rangeMax[i];
  }
  return RET_SUCCESS;
}

int Acquisition3D::GetMeasurementRange(float* xMin, float* xMax, float* zMin, float* zMax) {
  if (!m_b3DInited) return RET_3DNOTINIT;
  const std::lock_guard<platform::Mutex> context(m_mtxLibRegion);
  if (m_h3DRunParam == nullptr) return RET_3DNOTINIT;
  m_pLib->GetMeasurementRange(m_h3DRunParam, xMin, xMax, zMin, zMax);
  return RET_SUCCESS;
}

int Acquisition3D::GetCameraName(char* name) {
  if (name == nullptr) return RET_PARAMERROR;
  if (!m_b3DInited || m_Eeprom.EepromType() != kEepromTypeWith3D) return RET_SUCCESS;
  const eeprom::Region place = eeprom::RegionOf(kEepromTypeWith3D, eeprom::Item::kCameraName3D);
  return m_Eeprom.ReadLargeData(place.first, static_cast<int>(place.size), reinterpret_cast<uint8_t*>(name));
}

}  // namespace zvc
