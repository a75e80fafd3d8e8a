/*
 * Builds, identifies and tears down one camera slot. The constructor opens the driver, reads the
 * USB descriptor and device information, and falls back to a missing device when any step fails.
 * Otherwise it builds the base capabilities, reads the FPGA version, builds the FPGA capabilities
 * and, when the FPGA register snapshot reads, runs the set-up steps in a fixed order that ends
 * with the stored parameters. The per-device log is opened only once the identity is known,
 * because its file name carries type, serial and firmware. The destructor stops the 3D and preview
 * threads and writes the capabilities back before the driver closes.
 */
#include "device/device.h"

#include <cstdio>

#include "ZVCApi.h"

#include "support/library_state.h"
#include "device/capability/capability_model_names.h"
#include "device/transport/driver_paths.h"
#include "manager/device_manager.h"
#include "platform/clock.h"
#include "platform/files/files.h"
#include "support/build_profile.h"

namespace zvc {

namespace {
// Compared with the descriptor's vendor and product ids; a match makes the camera a missing
// device.
constexpr uint16_t kUnprogrammedVendorId = 0x04B4;
constexpr uint16_t kUnprogrammedProductId = 0x8613;
}  // namespace

CDevice::CDevice(CDeviceManager* manager, int slotIndex, bool* success)
    : m_nDeviceIndex(slotIndex), m_pDeviceManager(manager) {
  // success turns false only when Open fails: a missing device or a failed register snapshot still
  // keeps its slot.
  if (success != nullptr) *success = false;
  if (Open() != 1) {
    ZVCLOG_Print(UserCallLog(), 8, "CDevice:: --- %s Open device failed! ", "CDevice::CDevice");
    return;
  }
  if (success != nullptr) *success = true;

  // An 18-byte USB device descriptor, in which bytes 8-9 hold idVendor and bytes 10-11 hold
  // idProduct, little-endian.
  uint8_t descriptor[18] = {};
  if (UsbdCmd_GetDeviceDesriptor(descriptor) != 1) {
    BecomeMissingDevice(
        " ===== ERROR:  CDevice::CDevice UsbdCmd_GetDeviceDesriptor failed\xEF\xBC\x8C this device is a missing "
        "device!");
  } else if ((descriptor[8] | descriptor[9] << 8) == kUnprogrammedVendorId &&
             (descriptor[10] | descriptor[11] << 8) == kUnprogrammedProductId) {
    BecomeMissingDevice(
        " ===== ERROR:  CDevice::CDevice pid&vid is 0x8613/0x04b4\xEF\xBC\x8C this device is a missing device!");
  } else {
    m_bMissingDevice = false;
    // Starts as the missing type, so the type stays defined if the call fills nothing.
    int type = kMissingDeviceType;
    int serial = 0;
    if (VendorCmd_GetDeviceInformation(&type, &serial, &m_wFirmwareVersion) != 1) {
      BecomeMissingDevice(
          " ===== ERROR:  CDevice::CDevice GetDeviceInformation failed\xEF\xBC\x8C this device is a missing device!");
    } else {
      m_nDeviceType = type;
      m_nSerial = static_cast<uint32_t>(serial);
      // The firmware word splits into bytes: 0x0316 gives major 3 and minor 22.
      m_byFirmwareMajor = static_cast<uint8_t>(m_wFirmwareVersion >> 8);
      m_byFirmwareMinor = static_cast<uint8_t>(m_wFirmwareVersion & 0xFF);
      const std::string folder = LogFolderTheCallerGave();
      // The log is opened here, after type, serial and firmware are known, since the log file's
      // name is made from them.
      ZVCLOG_Init(Library().bLogEnable, folder.c_str());
      // Base capabilities come first: they decide whether the FPGA version
      // can be read at all.
      CapabilityBuildBase();
      ReadFpgaVersionAndLogBaseInformation();
      CapabilityBuildFpga(m_wFpgaVersion);
      const int snapshot = Fpga_ReadRelateRegValue();
      // RET_NOTSUPPORT also counts as success, so the set-up below still runs in that case.
      if (snapshot != RET_SUCCESS && snapshot != RET_NOTSUPPORT) {
        // The camera keeps its slot with the defaults set so far.
        LogPrint(9, " ===== ERROR:  CDevice::CDevice Fpga_ReadRelateRegValue failed!");
      } else {
        SetUpSensorDefaults();
        SetUpStream();
        // The bitmap header is initialised before the fields of view exist;
        // UpdatePreviewBitmapInfo then refreshes it once they do.
        m_Runs.InitBitmapInfo();
        SetUpFieldsOfView();
        m_Runs.UpdatePreviewBitmapInfo();  // the header takes the preview field of view
        SetUpCorrections();
        m_Luts.LoadStoredTables();
        m_AutoControls.Init();
        SetUpFlatFieldFieldOfView();
        RewriteRegistersAtSetUp();
        ResetCameraAndPipe();
        LineScan_AutoBlackLevel(false);
        ApplyStoredWorkingMode();
        ApplyStoredParam();  // last: the settings saved into the camera
      }
    }
  }
  if (success != nullptr) *success = true;
  LogPrint(8, "CDevice:: -- CDevice()");
}

CDevice::~CDevice() {
  LogPrint(8, "CDevice:: ++ ~CDevice()");
  m_3D.StopAcquisition();  // before anything the 3D threads use goes away
  // Runs before Close, so the capability write-back still has the live device record.
  CapabilityWriteBack();
  m_Runs.ClearCallbacks();
  // Before anything the preview threads use goes away (a paused preview's
  // thread ends at once: the stop wakes its wait).
  StopPreview(false);
  SwitchOffOutputPinAtClose();
  Close(100);
  m_Log.Replace(nullptr);
}

void CDevice::SwitchOffOutputPinAtClose() {
  const int type = m_nDeviceType;
  // Only these six device types get the output pin switched off; the others close with it as it
  // is.
  if (type != 96 && type != 97 && type != 102 && type != 103 && type != 122 && type != 123) return;
  constexpr uint16_t kOutputPinOff = 0x0300;  // output-pin mode 3
  // Mask and value are equal, so only the bits of 0x0300 are set and the rest of the IO_MODE
  // register is kept.
  Fpga_UpdateRelateRegBits(fpga::kIoMode, kOutputPinOff, kOutputPinOff);
}

void CDevice::BecomeMissingDevice(const char* reason) {
  // The identity is zeroed first, so the log opened below is named with type kMissingDeviceType,
  // serial 0 and firmware 0x0000.
  m_bMissingDevice = true;
  m_nDeviceType = kMissingDeviceType;
  m_nSerial = 0;
  m_wFirmwareVersion = 0;
  m_byFirmwareMajor = m_byFirmwareMinor = 0;
  const std::string folder = LogFolderTheCallerGave();
  ZVCLOG_Init(Library().bLogEnable, folder.c_str());
  // The handle closes; ownership and the path number stay as the open left them.
  const platform::DriverHandle handle = m_hDevice.exchange(platform::kInvalidDriverHandle);
  if (handle != platform::kInvalidDriverHandle) platform::DriverCloseHandle(handle);
  LogPrint(9, "%s", reason);
}

int CDevice::ZVCLOG_Init(bool enable, const char* folder) {
  // Disabling the log drops the current one; an already open log is kept as it is, with its name
  // unchanged.
  if (!enable) {
    m_Log.Replace(nullptr);
    return 1;
  }
  if (m_Log.IsOpen()) return 1;
  const platform::LocalTime t = platform::GetLocalTime();
  char name[96];
  // The time part is month, day, hour, minute and second as two digits each, then milliseconds as
  // four digits.
  std::snprintf(name, sizeof name, "ZVCLOG_%d_%u_0x%04x_%02d%02d%02d%02d%02d%04d.log", m_nDeviceType, m_nSerial,
                m_wFirmwareVersion, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
  const bool callerFolder = folder != nullptr && *folder != '\0';
  // Copied before use: the caller may pass the shared log folder itself.
  const std::string dir = callerFolder ? std::string(folder) : DefaultLogFolder();
  bool folderFailed = false;
  std::unique_ptr<CLog> log;
  // A folder longer than kMaxPath is not tried and counts as a failed folder, so the result is -8.
  if (dir.size() <= platform::kMaxPath) log = CreateLogInFolder(dir, name, &folderFailed);
  else folderFailed = true;
  if (callerFolder) {
    ZVCDBG_Output(false, 11,
                  folderFailed ? "ZVCAPI::Create Log Folder = %s Fail!" : "ZVCAPI::Create Log Folder = %s Success",
                  dir.c_str());
  }
  if (!log) return -8;
  // The folder is recorded only after a log was created in it.
  SetLogFolder(dir, callerFolder);
  ZVCDBG_Output(false, 11, "ZVCAPI::ZVCLOG_Init = %s Success", log->Path().c_str());
  m_Log.Replace(std::shared_ptr<CLog>(std::move(log)));
  return 1;
}

void CDevice::LogPrint(int level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  m_Log.VPrint(level, format, args);
  va_end(args);
}

void CDevice::ReadFpgaVersionAndLogBaseInformation() {
  uint16_t version = 0;
  // A failed read leaves version 0, and the FPGA stage then runs with that version.
  if (Fpga_GetVersion(&version) != RET_SUCCESS) version = 0;
  m_wFpgaVersion = version;
  m_byFpgaMajor = static_cast<uint8_t>(version >> 8);
  m_byFpgaMinor = static_cast<uint8_t>(version & 0xFF);
  LogPrint(8, "CDevice:: >> ++++Base Information++++.");
  LogPrint(8, "CDevice:: >> Api Version     = %d.%d.%d.%d", kBuild.version[0], kBuild.version[1], kBuild.version[2],
           kBuild.version[3]);
  LogPrint(8, "CDevice:: >> Device Type     = %s", DeviceModelName(m_nDeviceType).c_str());
  LogPrint(8, "CDevice:: >> Serial          = %u", m_nSerial);
  LogPrint(8, "CDevice:: >> FirmwareVersion = %d.%d", m_byFirmwareMajor, m_byFirmwareMinor);
  LogPrint(8, "CDevice:: >> FpgaVersion     = %d.%d", m_byFpgaMajor, m_byFpgaMinor);
  LogPrint(8, "CDevice:: >> ----Base Information----.");
}

void CDevice::SetUpStream() {
  // Stream reads need driver version 8.0 or later.
  UsbdCmd_GetDriveVersion();
  bool running = false;
  // When the status cannot be read, the stream is taken as stopped and a stop is sent, so the
  // camera matches m_bIsStreamStart.
  if (VendorCmd_GetStreamStatus(&running) == 1) {
    m_bIsStreamStart = running;
  } else {
    m_bIsStreamStart = false;
    VendorCmd_StopStream();
  }
}

void CDevice::RewriteRegistersAtSetUp() {
  // Only the device types that RewritesRegistersAtSetUp picks get their sensor registers written
  // again.
  if (RewritesRegistersAtSetUp(m_nDeviceType)) Sensor_RestoreRelatedRegValue();
}

void CDevice::ResetCameraAndPipe() {
  VendorCmd_ResetDevice(1);
  UsbdCmd_Reset();
}

void CDevice::SetUpSensorDefaults() {
  if (m_Sensor.SetUp() != RET_SUCCESS) LogPrint(9, " ===== ERROR:  CDevice::CDevice Allot_DeviceInit failed!");
  // Monochrome sensors get grey 8-bit output and have the flip switched on; colour sensors get BGR
  // 24-bit output.
  if (m_Cap.Has(CapField::bmMono)) {
    m_Capture.SetOutputDefaults(1, 0);  // grey, 8 bits; raw preview
    FlipSet(true);
  } else {
    m_Capture.SetOutputDefaults(2, 1);  // BGR, 24 bits; colour preview
  }
}

void CDevice::SetUpFieldsOfView() {
  // The capture and preview fields of view each come from the sensor, and both read the same
  // current window.
  for (int index : {kCaptureFov, kPreviewFov}) {
    FieldOfView fov;
    if (!Sensor_GetFieldOfView(&fov)) {
      // The camera held no usable window: it gets the one the record shows,
      // so that frames come as the record sizes them.
      ProgramSensorWindow(fov, nullptr);
    }
    m_Fov.Set(index, fov);
    ZVCLOG_OUTPUT_FOV(index, fov);
  }
  // Leaves the capture field of view as the current one once both are stored.
  m_nCurFov = kCaptureFov;
}

}  // namespace zvc
