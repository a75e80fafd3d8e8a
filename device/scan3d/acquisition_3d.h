// 3D laser-profile acquisition of one camera: the set-up from the run
// parameters stored in the camera (through the 3D computation library), the
// 3D settings (region, start and data triggers, laser, Z range, Y step,
// profiles per cloud, callbacks) and the acquisition itself: a capture
// thread that fills a ring of raw frames and a processing thread that turns
// them into profiles and point clouds (ScanAssembler) and calls the
// application's callbacks.
//
// Life cycle: not set up -> set up (Init3D) -> acquiring (StartAcquisition)
// -> set up (StopAcquisition) -> not set up (UnInit3D). Most settings answer
// -6 while an acquisition runs or starts or stops; the Z range, Y step,
// threshold and obliterate flag may change at any time. The acquisition is
// a run of the camera's owner (the preview's, RunOwner): from its
// start to the end of its stop it has the camera's frames, reads them with
// the frame format and window it started with, and the owner refuses what
// may not happen beside it (captures, previews, changes of the format,
// window, trigger or stream). Neither thread is ever killed: every wait in
// them is bounded, and a stop ends a frame read they wait on with the
// packet-end request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "device/capability/capability.h"
#include "device/storage/eeprom_map.h"
#include "device/fpga/fpga_shadow.h"
#include "device/trigger/trigger_control.h"
#include "pipeline/capture/capture_road.h"
#include "pipeline/geometry/field_of_view.h"
#include "pipeline/scan3d/frame_ring.h"
#include "pipeline/scan3d/lib3d_linked.h"
#include "pipeline/preview/run_thread.h"
#include "pipeline/scan3d/run_parameters_3d.h"
#include "pipeline/scan3d/scan_assembler.h"
#include "platform/sync/sync.h"
#include "support/camera_log.h"

namespace zvc {

// What the 3D acquisition needs from the rest of the camera.
class Acquisition3DHost {
 public:
  virtual int DeviceIndex() const = 0;  // passed first to every callback
  virtual bool IsRowStartFromBottomOnFlip() const = 0;
  virtual FieldOfView FieldOfViewRecord(int index) const = 0;
  virtual int CaptureSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                                    int32_t colMode, int32_t rowMode, uint16_t multiFrames) = 0;
  // The window the sensor would program for the one asked for (1), without programming it.
  virtual int Sensor_CheckFieldOfView(int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                                      int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames) = 0;
  virtual int FlipSet(bool on) = 0;
  // The strobe that drives the laser in mode 2.
  virtual int FlashEnableSet(bool on) = 0;
  virtual int FlashInvertSet(bool on) = 0;
  virtual int FlashEnableGet(bool* on) = 0;
  virtual int FlashInvertGet(bool* on) = 0;
  virtual int Fpga_WriteRelateRegValue(uint8_t reg, uint16_t value, uint8_t* pResult) = 0;
  // The read-modify-write of bits of a shadowed register (the others kept).
  virtual int Fpga_UpdateRelateRegBits(uint8_t reg, uint16_t mask, uint16_t bits) = 0;
  virtual int TriggerModeFromShadow() const = 0;
  // The acquisition's run with the camera's owner (RunOwner): 1 with
  // the frame format its reads keep, or the owner's refusal (-6).
  virtual int BeginAcquisitionRun(bool mayWait, FrameFormat* run) = 0;
  virtual void EndAcquisitionRun() = 0;
  // The run's own stream switch, which nothing else may make meanwhile.
  virtual int SwitchRunStream(bool on) = 0;
  // Ends the frame read a thread waits on: the camera's packet end, and the
  // driver's cancel of the read that thread started, which needs neither
  // the camera's answer nor its ownership.
  virtual int VendorCmd_SendPktEnd() = 0;
  virtual void CancelReadOf(std::thread::id reader) = 0;
  // Frame reads wait this long (-1: without limit).
  virtual void SetCaptureTimeOutMs(int ms) = 0;

 protected:
  ~Acquisition3DHost() = default;
};

class Acquisition3D {
 public:
  struct Links {
    Acquisition3DHost& host;
    EepromMap& eeprom;
    TriggerControl& trigger;
    CaptureRoad& road;
    const DeviceCapability& cap;
    const FpgaRelateReg& shadow;
    const CameraLog& log;
  };
  explicit Acquisition3D(const Links& links);
  // Stops an acquisition and releases the set-up.
  ~Acquisition3D();
  Acquisition3D(const Acquisition3D&) = delete;
  Acquisition3D& operator=(const Acquisition3D&) = delete;

  // ---- state the exports read
  // Set up for 3D (the 2D field-of-view setters answer -23 meanwhile).
  bool IsSetUp() const { return m_b3DInited; }
  bool IsAcquiring() const { return m_b3DAcquiring; }
  // 0 off, 1 on (output line), 2 driven by the strobe.
  int LaserMode() const { return m_nLaserMode; }
  // Profiles per point cloud.
  int NumberOfProfiles() const { return m_nNumberOfProfiles; }
  // The count the camera's register holds, read with the FPGA shadow.
  void StoreNumberOfProfiles(int count) { m_nNumberOfProfiles = count; }
  // Z range, Y step, threshold and obliterate flag, as the processing
  // reads them.
  const Scan3DSettings& Settings() const { return m_Settings; }

  // ---- set-up (-22 without it, -6 while acquiring)
  // Reads the run parameters from the camera, makes the library's run
  // context, programs the camera's window and flip from them, takes the
  // laser state, switches the watermark on and lets frame reads wait
  // without limit. 1; -3 no 3D support; -9 a block the camera cannot hold
  // or not its own; the library's, the bind's or the camera's code.
  int Init3D();
  // Frees the block and the run context. 1; -6.
  int UnInit3D();
  // The capture window and flip from the run parameters.
  int Set3DCamera();
  // The 3D region, relative to the run parameters' window (cut to it, then
  // programmed as the nearest region the sensor takes inside the window).
  // 1; -22; -6; -8 empty or refused by the sensor.
  int Set3DRoi(int x, int y, int width, int height);
  // A parameter load's capture window, in sensor coordinates: on a camera
  // set up for 3D it is the 3D region. Whether the window can be one
  // (inside the run parameters' window, neither skipping nor binning, one
  // the sensor takes there), and programming it as the 3D region of camera
  // and library alike, the nearest the sensor takes inside the window (1,
  // or -8 with the region before kept). Used holding HoldOffRuns (or, by
  // Set3DRoi, SettingLock) with a 3D set-up.
  bool IsRegionWindow(const Region3D& window, int addressMode);
  int SetRegionWindow(Region3D window);
  // 1; -22; -9 while the capture field of view skips or bins.
  int Get3DRoi(int* x, int* y, int* width, int* height);
  // The window's size. 1; -22.
  int GetRoiMax(int* columns, int* rows);
  // The three range maxima stored with the run parameters. 1; -22.
  int GetMeasurementRangeMax(int* first, int* second, int* third);
  // X and Z (mm) the region covers, from the library. 1; -22.
  int GetMeasurementRange(float* xMin, float* xMax, float* zMin, float* zMax);
  // The 64 name bytes the camera stores (no terminator is added): 1, the
  // read's failure code, -1 for a null buffer. Untouched without a 3D
  // set-up on a type-1 EEPROM.
  int GetCameraName(char* name);
  // The run-parameter block of the set-up as read from the camera (which
  // the run context was made from) and its length; null without a set-up.
  // Used while holding SettingLock.
  uint8_t* RunParameterBlock(int* length) {
    *length = m_n3DParamLength;
    return m_p3DParam.get();
  }

  // ---- triggers, laser, profiles (-6 while acquiring)
  // Start trigger on register 65 (FPGA bit 49, else -3): mode 0 or 1.
  int SetStartTrigger(int source, bool enable, int mode);
  int GetStartTrigger(int* source, bool* enable, int* mode);
  // Start filter (register 66) and delay (67). 1; -8.
  int SetStartTriggerParameters(int filter, int delay);
  // The two shadows; -8 without FPGA bit 49 for each pointer given.
  int GetStartTriggerParameters(int* filter, int* delay);
  // 0 free run, 1 internal (fixed frame rate), 2 external trigger.
  int SetDataTriggerMode(int mode);
  int GetDataTriggerMode(int* mode);
  // Internal trigger frequency (the fixed frame rate, Hz).
  int SetDataTriggerInternalFrequency(int hz);
  int GetDataTriggerInternalFrequency(int* hz);
  // Trigger signals per frame (register 53), delay (3), filter (31), edge
  // (0 falling, 1 rising). 1; -8 when a value was refused.
  int SetDataTriggerExternalTriggerParameters(int divider, int delay, int filter, int edge);
  int GetDataTriggerExternalTriggerParameters(int* divider, int* delay, int* filter, int* edge);
  // 0 laser off, 1 on (through output line 1), 2 driven by the strobe.
  int LaserModeSet(int mode);
  // Profiles per cloud, 1..65535 (-1 otherwise), kept in register 68.
  int SetMaxNumberOfProfiles(int profiles);

  // ---- callbacks (-6 while acquiring; the old one stays)
  int RegisterLiveImageCB(ZVC3D_LIVE_IMAGE_CALLBACK callback, void* context);
  int RegisterProfileDataCB(ZVC3D_PROFILE_DATA_CALLBACK callback, void* context);
  int RegisterProfileImageCB(ZVC3D_PROFILE_IMAGE_CALLBACK callback, void* context);
  int RegisterPointCloudDataCB(ZVC3D_POINT_CLOUD_DATA_CALLBACK callback, void* context);
  int RegisterPointCloudImageCB(ZVC3D_POINT_CLOUD_IMAGE_CALLBACK callback, void* context);

  // ---- acquisition
  // 1 (also when running); -22 without set-up; -26 when the buffers cannot
  // be made (no profiles, an empty field of view, no memory) or the library
  // cannot convert the capture window's frames (ConvertsRunWindow); -8 when a
  // thread cannot be started; -6 while a preview runs (or is owed a
  // restart) on the camera, and from a 3D callback once a stop began.
  int StartAcquisition();
  // Ends both threads within bounded waits: 1; -6 from a 3D callback (on
  // its own thread). It waits for them: its export answers -6 on any other
  // library thread.
  int StopAcquisition();
  // A close of the camera, from an application's thread: a running
  // acquisition ends, then `giveUp` gives the camera up before any start
  // can begin again (a later start finds the camera given up).
  void StopForClose(const std::function<void()>& giveUp);
  float TransmissionRate() const { return m_Assembler.TransmissionRate(); }
  float ExternalTriggerRate() const { return m_Assembler.ExternalTriggerRate(); }

  // The 3D library set-ups use from now on (the default is the build's).
  void UseLibrary(Lib3DSource& source) { m_pLibSource = &source; }

  // Keeps an acquisition from starting while a change it could not follow
  // (the frame size) is made: *refusal is -6 when one runs, starts or
  // stops, else 1 and the answered lock holds starts off until released.
  std::unique_lock<platform::Mutex> SettingLock(int* refusal);
  // The same for a parameter load, which waits for a start or stop under
  // way (as a start does) unless it runs on a library thread; the set-up
  // and the region stay as they are until the lock is released.
  std::unique_lock<platform::Mutex> HoldOffRuns(int* refusal);

  // The Z range of the images and the Y step per trigger signal, checked
  // where they enter (Scan3DSettings): 1, or -1 for a value refused.
  int SetZMap(float zMin, float zMax);
  int SetYResolution(float step);
  // Taken as they are, also while acquiring.
  void SetObliterateInvalidData(bool obliterate) { m_Settings.obliterateInvalidData = obliterate; }
  void SetLaserLineThreshold(int threshold) { m_Settings.laserLineThreshold = threshold; }

 private:
  // Tests set a state up without the set-up and the setters' checks.
  friend class DevicePeer;

  std::atomic<bool> m_b3DInited{false};
  std::atomic<bool> m_b3DAcquiring{false};
  std::atomic<int> m_nLaserMode{2};
  int m_nProfileImageHeight = 256;
  int m_nNumberOfProfiles = 800;  // register 68 at construction
  int m_nRingSize = 64;           // raw frames in the ring
  Scan3DSettings m_Settings;

  int UnInit3DLocked();
  // Hands the library the region of a programmed capture window; the
  // library's answer (it refuses a region outside its window), or -8 for a
  // window that skips or bins or leaves the run parameters' window.
  int SyncLibraryRegion(const FieldOfView& window);
  // What the sensor makes of a window (it may move or resize it): false
  // when it refuses it or would skip or bin.
  SensorWindowFit3D SensorFit();
  // Programs the capture window nearest to `window` (sensor coordinates)
  // that the sensor takes as it is inside the stored window, for the set-up
  // and the region setter alike; `window` becomes the window asked of the
  // sensor. The field-of-view setter's code.
  int ProgramWindowInsideStored(Region3D* window);
  int ReadRunParameters();
  void TakeLaserState();
  int SetLaserMode(int mode);
  template <class Callback>
  int Register(Callback* slot, void** contextSlot, Callback callback, void* context);
  // Hands the library the region of the run's window (SyncLibraryRegion):
  // false when it cannot convert that window's frames, or a frame would
  // hold fewer bytes than the region's pixels.
  bool ConvertsRunWindow(const FieldOfView& window);
  bool AllocAcquisitionBuffers(const FieldOfView& window);
  void FreeAcquisitionBuffers();
  double TriggerSignalsPerFrame() const;
  void CaptureThreadX();
  void DealThreadX();
  // Waits for a thread, first within `boundMs`; then logs `error` and keeps
  // ending its frame read until it has gone.
  void WaitForThread(RunThread& worker, uint32_t boundMs, const char* error);
  // Ends the capture thread (its frame read ended by the packet end).
  void EndCaptureThread();
  // The stop itself, under the control lock.
  void StopLocked();
  // The end of a run once its threads have gone and its stream is off: the
  // buffers freed, the camera's frames back to its owner.
  void EndRun();

  Acquisition3DHost& m_Host;
  EepromMap& m_Eeprom;
  TriggerControl& m_Trigger;
  CaptureRoad& m_Road;
  const DeviceCapability& m_Cap;
  const FpgaRelateReg& m_FpgaReg;
  const CameraLog& m_Log;

  Lib3DSource* m_pLibSource;
  const Lib3DEntryPoints* m_pLib = nullptr;
  // Start, stop, set-up and settings are serialised here.
  platform::Mutex m_mtxControl{platform::LockId::kAcquisition3DControl};
  // The 3D library's run context is no thread-safe object: its region is
  // written (under m_mtxControl) while a getter may read its measurement
  // range without that lock, which the setters only try.
  platform::Mutex m_mtxLibRegion{platform::LockId::kLib3DRegion};
  std::unique_ptr<uint8_t[]> m_p3DParam;  // the block as read
  int m_n3DParamLength = 0;
  RunParameters3D m_RunParams;
  ZVC3DHANDLE m_h3DRunParam = nullptr;
  Scan3DCallbacks m_Callbacks;

  int m_nColSize = 0, m_nRowSize = 0;
  FrameFormat m_RunFormat;  // what the capture thread reads with, fixed at the start
  FrameRing m_Ring;
  ScanAssembler m_Assembler{m_Settings};
  // Set by a stop, cleared by a start (manual reset: the threads look at
  // them at every turn).
  platform::Event m_hCaptureStop{true, false};
  platform::Event m_hDealStop{true, false};
  RunThread m_CaptureThread{platform::LockId::kAcquisition3DThread, this};
  RunThread m_DealThread{platform::LockId::kAcquisition3DThread, this};
};

}  // namespace zvc
