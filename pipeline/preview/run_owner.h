// The owner of every run on one camera (RunOwner): the live preview, which
// it runs, and the 3D acquisition, whose run begins and ends here too; one
// rule (RunState::Beside) answers what may happen beside each run. Two
// engines run the preview: the serial one (one thread reads, converts and
// shows each frame in turn) and the parallel one (a capture thread fills a
// ring of frame slots, a show thread converts and shows the newest). This
// object owns the preview's state (stopped, running,
// paused, stopping, restarting) and its window: every start, stop, pause,
// resume, a setting's restart and a change of the preview window is an
// operation on it, and operations run one at a time.
// An application's stop always wins: once it answered, the preview is
// stopped and no callback runs, whatever restart was pending.
//
// A run (from a start to its stop) has its geometry fixed when it starts:
// the window record, 16-bit samples or not, the buffers and the frame size
// the callbacks see. A window or sample width of another size is a stop and
// a start of a new run, never a change under a running one.
//
// The application's callbacks run under no lock of the camera: a show in
// flight is marked, and whoever must not overlap it (a stop's parking of
// the callbacks, a callback setter, an application's pause) waits for the
// mark, never for a lock the callback might need. A library thread (a
// preview or 3D thread of any camera, on which callbacks run) never waits
// for another such thread: what would need that answers -6 there.
//
// Locks of the run owner, outermost first (the library's whole order, with
// the levels, is in docs/architecture.md and platform/sync/lock_levels.h):
// - an operation (one at a time, m_OperationThread): taken with no camera
//   lock held, since it waits for the preview threads, which may be inside
//   a callback; a library thread takes it only when it is free.
// - m_mtxCallbacks: the callback pointers, the show in flight, the paused
//   picture.
// - m_mtxState: the owner's state (inside the capture entry lock, which a
//   start holds to program the sensor), then the read gate's lock.
// - m_csDisplay: the window, the bitmap header, drawing a frame; the
//   Bayer and preview mode setters hold it around the conversion lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pipeline/capture/capture_road.h"
#include "pipeline/geometry/field_of_view.h"
#include "pipeline/preview/run_control.h"
#include "pipeline/preview/preview_read_gate.h"
#include "pipeline/preview/preview_slot_ring.h"
#include "pipeline/preview/run_state.h"
#include "pipeline/preview/run_thread.h"
#include "platform/sync/application_call.h"
#include "platform/bitmap_info.h"
#include "platform/periodic_timer.h"
#include "platform/sync/sync.h"
#include "support/camera_log.h"

namespace zvc {

// What the preview needs from the rest of the camera.
class PreviewHost {
 public:
  // Only the process that owns the camera runs a preview.
  virtual bool OwnsCamera() const = 0;
  // Gives the camera up (a device close, once its preview has stopped).
  virtual void ReleaseOwnership() = 0;
  virtual FieldOfView FieldOfViewRecord(int index) const = 0;
  virtual int CurrentFieldOfViewIndex() const = 0;
  // Programs the target record into the sensor (under the capture entry lock).
  virtual int SwitchFieldOfView(int target) = 0;
  // The preview window: whether `next` needs the sensor re-programmed with
  // the preview stopped, its programming into the sensor (under the capture
  // entry lock; a refusal leaves the sensor on the window it had) and its
  // store as the preview record.
  virtual bool PreviewWindowNeedsRestart(const FieldOfView& next) = 0;
  virtual int ProgramPreviewWindow(const FieldOfView& next) = 0;
  virtual void StorePreviewWindow(const FieldOfView& next) = 0;
  virtual int Device_EmptyFrameBuffer() = 0;
  virtual SensorOrientation Orientation() const = 0;
  // How long a capture or the application waits for the preview to stop
  // reading (ms, -1 forever).
  virtual int CaptureTimeOutMs() const = 0;
  // What a stop uses to end a frame read the thread still waits on: the
  // camera's packet end by the family's rule, and after the bounded waits
  // the driver's cancel of the read that thread started.
  virtual int DeviceType() const = 0;
  virtual int TriggerModeFromShadow() const = 0;
  virtual int VendorCmd_SendPktEnd() = 0;
  virtual int UsbdCmd_Reset() = 0;
  virtual void CancelReadOf(std::thread::id reader) = 0;
  // The software auto controls, whose regions the display may mark.
  virtual AutoControls& Auto() = 0;
  // AVI recording: each frame shown while the preview runs unpaused, and
  // the end of the recording when the preview stops.
  virtual void WriteRecordingFrame(const uint8_t* frame, uint32_t bytes) = 0;
  virtual int RecordStop() = 0;

 protected:
  ~PreviewHost() = default;
};

class RunOwner : public RunControl {
 public:
  using PreviewCallback = void (*)(unsigned char* image, int width, int height, int bitCount, void* context);
  using PreviewCallbackEx = void (*)(void* hdc, unsigned char* image, int width, int height, int bitCount,
                                     void* context);

  RunOwner(PreviewHost& host, CaptureRoad& road, const CameraLog& log) : m_Host(host), m_Road(road), m_Log(log) {}
  RunOwner(const RunOwner&) = delete;
  RunOwner& operator=(const RunOwner&) = delete;

  // ---- what the getters report (published by the owner, read by anyone)
  int Status() const { return m_nPreviewStatus; }       // 0 stopped, 1 running, 2 paused
  bool Parallel() const { return m_bPreviewParallel; }  // the running (or last started) engine
  int BufferCount() const { return m_nBufferCount; }    // ring size of the parallel engine
  // Frame counts since the start, and the rates of the last timer period.
  int CapturedTotal() const { return m_nCapturedTotal; }
  int ShownTotal() const { return m_nShownTotal; }
  float CaptureFrameRate() const { return m_fCaptureFrameRate; }
  float ShowFrameRate() const { return m_fShowFrameRate; }

  // ---- the application's requests. Start, stop, pause and the ring size
  // wait for the preview's operation, which no library thread (a preview or
  // 3D thread, where the callbacks run) does: their exports answer -6
  // there, for any camera (support/call_gate.h).
  // Start of the engine asked for: 1; -17 without ownership; -8 when a
  // preview exists or a thread cannot be made; -6 while the 3D acquisition
  // runs; -2 without memory; the switch's code when the preview window
  // cannot be programmed.
  int StartPreview(bool parallel);
  // Stop of the engine that runs, whichever it is, back to the capture
  // window when asked: 1 once the preview threads have ended.
  int StopPreview(bool switchBack);
  // A device close, as one operation: when this process owns the camera,
  // the preview stops (the sensor stays on its window) and the host gives
  // the camera up. A start beside it (which asks for ownership under the
  // operation) finds the preview running or the camera given up.
  void GiveUpCamera();
  // Pause (up to the read time-out until the preview stops reading: 1, -6
  // no preview, -8 no answer) and resume (1, -6 unless paused).
  int PreviewPause(bool pause);
  // The frame shown last before the application paused the preview (kept
  // over a setting's restart): -8 unless the application has it paused, -1
  // null buffer.
  int PreviewGetPausedData(uint8_t* buffer);
  // The ring size of the next parallel start (limited to 1..4096, 0 or
  // less the default). -6 while a preview exists.
  int SetBufferCount(int count);
  // The same without the refusal, as the 32-bit library's older setter
  // knew it: a running ring keeps its size until the next start.
  void SetNextBufferCount(int count);
  // A new preview window, fitted by the caller. Stored when the preview
  // window is not the one programmed; programmed into the sensor, with the
  // preview paused around it, when the size stays; with the preview
  // stopped and started again (a new run) when it needs that. -3 while the
  // application has the preview paused; -6 from a library thread when a
  // restart would be needed (a run exists, running or stopping, or another
  // thread is starting or stopping one); else the sensor's or the
  // register's answer (the record is stored only on success).
  int SetWindow(const FieldOfView& next);
  // The same with the window chosen once no other change of it can come
  // between (from the record as it is then): `choose` answers 1 with the
  // window, or the code to answer.
  int SetWindow(const std::function<int(FieldOfView* next)>& choose);
  // Forgets both preview callbacks, also for later starts.
  void ClearCallbacks();

  // ---- the 3D acquisition's run
  // The camera's frames for the acquisition, from its start to the end of
  // its stop: 1, -17 when this process does not own the camera, or -6
  // while a preview run exists or is owed a restart (and, when the caller
  // may not wait, while another operation is under way). A capture or a
  // dark frame under way ends first; from then on they answer -6, as do a
  // preview start and the changes of the frame format, window, trigger,
  // flip and mirror and stream. The sensor is on the capture window and
  // *run is the frame format the acquisition reads with; else the switch's
  // code.
  int BeginAcquisitionRun(bool mayWait, FrameFormat* run);
  void EndAcquisitionRun();

  // ---- RunControl: what runs beside, settings' changes and captures
  int Beside(CameraCall call) override;
  PreviewChangeTicket BeginChange() override;
  void EndChange(const PreviewChangeTicket& ticket) override;
  SettingHoldTicket BeginSettingHold() override;
  void EndSettingHold(const SettingHoldTicket& ticket) override;
  PreviewCaptureTicket HoldForCapture() override;
  void ReleaseAfterCapture(const PreviewCaptureTicket& ticket) override;
  void RepairAfterCapture() override;

  // ---- display
  // The window rectangle, callbacks, the preview bitmap header.
  void PreviewSetPos(void* window, int x, int y, int width, int height);
  void PreviewGetPos(int* x, int* y, int* width, int* height);
  // A new callback: once set from an application's thread, the old one no
  // longer runs (a show that uses it has ended). Set from a library thread
  // (a callback of another camera) it does not wait for that show.
  int PreviewSetCallback(PreviewCallback callback, void* context);
  int PreviewSetCallbackEx(PreviewCallbackEx callback, void* context);
  int PreviewSetMode(int mode);
  int InitBitmapInfo();
  int UpdatePreviewBitmapInfo();
  int PreviewBitCount();  // bit count of the preview bitmap header
  // A copy of the header with its palette. It takes no display lock, so
  // callers that hold other locks (a record start) may ask for it.
  platform::BitmapInfo PreviewBitmapInfo();

 private:
  friend class DisplayScope;

  // ---- operations: one at a time; nested on the thread that holds one
  void AcquireOperation(std::unique_lock<platform::Mutex>& state);
  bool TryAcquireOperation(std::unique_lock<platform::Mutex>& state);
  void ReleaseOperation();
  // Holds the preview for one operation's scope: waiting for it, or (on a
  // library thread, which never waits) only when it is free.
  class Operation {
   public:
    enum Wait { kWait, kIfFree };
    explicit Operation(RunOwner& owner, Wait wait = kWait) : m_Owner(owner) {
      if (wait == kWait) owner.m_OperationOrder.CheckBeforeWait(true);
      std::unique_lock<platform::Mutex> state(owner.m_mtxState);
      if (wait == kWait) {
        owner.AcquireOperation(state);
        m_bHeld = true;
      } else {
        m_bHeld = owner.TryAcquireOperation(state);
      }
    }
    ~Operation() {
      if (m_bHeld) m_Owner.ReleaseOperation();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    bool Held() const { return m_bHeld; }

   private:
    RunOwner& m_Owner;
    bool m_bHeld = false;
  };

  // ---- a run: its start, its stop, and what both engines share
  // With the operation held: buffers of the preview record's size, the
  // preview window, the callbacks back, the threads. `paused` keeps the
  // application's pause over a restart (and its picture, when the size stays).
  int StartRun(bool parallel, bool paused);
  void StopRun(bool switchBack);
  // An application's stop (a stop export, a close): a pending restart will
  // not start the preview again; then, with the operation held, the run
  // ends, back to the capture window when asked.
  void LetApplicationStopWin();
  void StopForApplication(bool switchBack);
  int AllocateRun(bool parallel, bool paused);
  void ReleaseRun();
  // The sensor back on the capture window after a stop (under the capture
  // entry lock); a refusal is logged and left to the next capture.
  void SelectCaptureWindow();
  // Waits for a thread that reads frames, by the camera family's rule: a
  // read it still waits on is ended by the packet-end request (only a read
  // it is inside, decided and sent as one step: a stop never ends another
  // thread's read). When it misses those bounded waits the error line is
  // logged and its read is cancelled through the driver until the thread
  // has ended.
  void WaitForReadingThread(RunThread& worker, const char* errorLine);
  // The end of a change that stopped the running preview: it starts again
  // with its engine (paused when the application had paused it), unless an
  // application stop came meanwhile or the camera is no longer owned.
  void RestartAfterChange();
  // Saves and clears the live callbacks and waits for a show still in
  // flight: none is called and no frame is recorded after this.
  void ParkCallbacks();
  void RestoreCallbacks();
  // The status the getters report, from the owner's state (under m_mtxState).
  void PublishStatusLocked();
  // Pauses the reading of a run for a caller that keeps it (a capture, a
  // change from a library thread): false when there is no run or it did
  // not stop reading within the read time-out.
  bool PauseReading();
  uint32_t ReadTimeOutMs() const;

  // ---- callbacks: their pointers under m_mtxCallbacks; a show in flight
  // (conversion into the display buffer, overlays, callbacks, recording) is
  // marked, not locked, so the application's callbacks run under no lock.
  struct CallbackSet {
    PreviewCallback callback = nullptr;
    void* context = nullptr;
    PreviewCallbackEx callbackEx = nullptr;
    void* contextEx = nullptr;
  };
  // One show of the display buffer by the show thread: it does not begin
  // once the callbacks are parked (a stop), nor as a redraw unless the
  // application has the preview paused and there is a picture to show.
  class ShowInFlight {
   public:
    ShowInFlight(RunOwner& owner, bool redraw);
    ~ShowInFlight();
    ShowInFlight(const ShowInFlight&) = delete;
    ShowInFlight& operator=(const ShowInFlight&) = delete;
    bool Begun() const { return m_bBegun; }
    const CallbackSet& Callbacks() const { return m_Callbacks; }

   private:
    RunOwner& m_Owner;
    bool m_bBegun = false;
    CallbackSet m_Callbacks;
  };
  // Until no show is in flight on another thread (under m_mtxCallbacks);
  // false after timeoutMs.
  bool WaitNoShowLocked(std::unique_lock<platform::Mutex>& callbacks, uint32_t timeoutMs);
  // Whether a setter on this thread may wait for a show: never on a
  // library thread (another camera's show may wait for it in turn).
  static bool MayWaitForShow();

  // ---- the engines' threads
  void PreviewThreadBody();
  void PreviewEx_CaptureThreadX();
  void PreviewEx_ShowThreadX();
  int PreviewEx_ShowOneFrame(uint8_t* slot, platform::ApplicationCallDeferral& reports);
  // The output choices as they are now, with the run's sample width.
  FrameChoice RunChoice() const;
  // One raw frame of the run's window and format, with the reads the gate allows.
  int ReadPreviewFrame(uint8_t* buffer);
  // Converts a raw frame of the run into the display buffer; its bit count.
  int ConvertToDisplay(uint8_t* raw);
  // Shows the display buffer: overlays, callbacks and, for a new frame (not
  // a paused redraw), the recording, then the window (under m_csDisplay).
  // On the reading thread the callbacks count as holding it up.
  void ShowData_For_Preview(int bitCount, bool newFrame, const CallbackSet& callbacks, bool onReadingThread);
  // The serial thread's show step: the reports of the frame's steps, then
  // the show; it counts the frame shown.
  void ShowOnReadingThread(int bitCount, bool newFrame, platform::ApplicationCallDeferral& reports);
  // The reports of the frame the reading thread read, held up while it
  // delivers any.
  void DeliverOnReadingThread(platform::ApplicationCallDeferral& reports);
  void ShowData_DrawRegions(const platform::BitmapInfo& header);
  void CountCaptured();
  void CountShown();
  void OnFrameRateTimer();
  // Copies the header for PreviewBitmapInfo (under the display lock).
  void PublishBitmapInfo();
  // The header of a frame of the run: the preview header's palette with the
  // run's width and height and the frame's bit count.
  platform::BitmapInfo FrameHeader(int bitCount);
  // The picture of an application's pause: taken from the display buffer
  // as the pause begins, dropped at the resume or an application's stop.
  void KeepPausedPictureLocked();

  PreviewHost& m_Host;
  CaptureRoad& m_Road;
  const CameraLog& m_Log;

  // ---- published for the getters
  std::atomic<int> m_nPreviewStatus{0};
  std::atomic<bool> m_bPreviewParallel{false};
  std::atomic<int> m_nBufferCount{PreviewSlotRing::kDefaultSlots};
  std::atomic<int> m_nCapturedTotal{0}, m_nShownTotal{0};
  std::atomic<float> m_fCaptureFrameRate{0.0f}, m_fShowFrameRate{0.0f};

  // ---- the owner's state, under m_mtxState
  platform::Mutex m_mtxState{platform::LockId::kRunState};
  std::condition_variable_any m_cvState;
  std::thread::id m_OperationThread;  // the thread whose operation holds the preview; none when idle
  int m_nOperationDepth = 0;
  // An operation waits for the preview's threads: it orders like a lock.
  [[no_unique_address]] platform::LockOrderEntry m_OperationOrder{platform::LockId::kRunOperation};
  RunState m_State;

  // ---- the run: set up by StartRun before its threads start, released by
  // StopRun after they ended; the threads read it without a lock.
  FieldOfView m_RunWindow;
  bool m_bRunSixteenBit = false;  // the run's frames come with 16-bit samples
  PreviewReadGate m_Gate;
  platform::Event m_hPreviewStop{true, false};                                      // serial thread
  platform::Event m_hEventStopCapture{true, false}, m_hEventStopShow{true, false};  // parallel threads
  std::unique_ptr<uint8_t[]> m_pRawBuffer, m_pDisplayBuffer;
  size_t m_nRawBufferBytes = 0, m_nDisplayBufferBytes = 0;
  PreviewSlotRing m_Slots;
  std::atomic<int> m_nLastFilledSlot{-1};     // the parallel engine's newest filled slot
  std::atomic<int> m_nShownBitCount{8};       // of the frame in the display buffer
  std::atomic<bool> m_bRunHasPicture{false};  // the display buffer holds a frame of the run
  std::vector<uint8_t> m_vecPaddedRows;       // the display buffer with DIB row padding, when it needs it
  // Frame-rate state: counts since the last tick, the tick's start time.
  std::atomic<int> m_nCapturedCount{0}, m_nShownCount{0};
  std::atomic<uint32_t> m_dwRateStartTime{0};

  // ---- callbacks and the show in flight, under m_mtxCallbacks
  platform::Mutex m_mtxCallbacks{platform::LockId::kPreviewCallbacks};
  std::condition_variable_any m_cvCallbacks;
  CallbackSet m_Callbacks, m_CallbacksSaved;
  bool m_bCallbacksParked = false;
  std::thread::id m_ShowThread;  // the thread whose show is in flight; none when idle
  // The application's pause's picture and its bit count (kept over a restart).
  std::vector<uint8_t> m_vecPausedPicture;
  int m_nPausedPictureBits = 0;

  // ---- display, under m_csDisplay
  platform::CriticalSection m_csDisplay{platform::LockId::kPreviewDisplay};
  platform::BitmapInfo m_BitmapInfo{};
  platform::Mutex m_mtxBitmapInfoCopy{platform::LockId::kBitmapInfoCopy};  // taken inside m_csDisplay, never around it
  platform::BitmapInfo m_BitmapInfoCopy{};
  void* m_hPreviewWnd = nullptr;
  int m_nPreviewX = 0, m_nPreviewY = 0, m_nPreviewWidth = 0, m_nPreviewHeight = 0;

  // Last, so the threads have ended before anything above goes away.
  platform::PeriodicTimer m_FrameRateTimer;
  RunThread m_PreviewWorker{platform::LockId::kPreviewThread, this};
  RunThread m_CaptureWorker{platform::LockId::kPreviewThread, this};
  RunThread m_ShowWorker{platform::LockId::kPreviewThread, this};
};

// The run owner's display lock, held for the scope's life: the preview
// window, its bitmap header and the drawing (a Bayer mode setter holds it
// around the conversion lock).
class DisplayScope {
 public:
  explicit DisplayScope(RunOwner& owner) : m_lock(owner.m_csDisplay) {}
  DisplayScope(const DisplayScope&) = delete;
  DisplayScope& operator=(const DisplayScope&) = delete;

 private:
  platform::CriticalSectionLock m_lock;
};

}  // namespace zvc
