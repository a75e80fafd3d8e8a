// The live preview of one camera: its two engines, the serial one (one
// thread reads, converts and shows each frame in turn) and the parallel one
// (a capture thread fills a ring of frame slots, a show thread converts and
// shows the newest), their starts and bounded stops, the pause handshake
// with captures and the application, the frame counts and the 2 s
// frame-rate timer, and the display: the preview bitmap header, the window
// rectangle, the preview callbacks and the drawing into the window.
//
// Start, stop and pause are serialised on a control lock; threads are never
// killed (a stop asks them to end, then waits for them). Drawing, preview
// callbacks and the header take the display lock (m_csDisplay). Locks, when
// nested, are taken in this order: capture entry, control, display,
// conversion; so a callback (which runs under the display lock) may not
// start, stop or pause the preview.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pipeline/capture_road.h"
#include "pipeline/field_of_view.h"
#include "pipeline/pause_handshake.h"
#include "pipeline/preview_slot_ring.h"
#include "pipeline/preview_worker.h"
#include "platform/bitmap_info.h"
#include "platform/periodic_timer.h"
#include "platform/sync.h"
#include "support/camera_log.h"

namespace zvc {

// What the preview needs from the rest of the camera.
class PreviewHost {
 public:
  // Only the process that owns the camera runs a preview.
  virtual bool OwnsCamera() const = 0;
  virtual const FieldOfView& FieldOfViewRecord(int index) const = 0;
  virtual int CurrentFieldOfViewIndex() const = 0;
  virtual int SwitchFieldOfView(int target) = 0;
  virtual int Device_EmptyFrameBuffer() = 0;
  virtual SensorOrientation Orientation() const = 0;
  // How long a capture waits for the pause acknowledgement (ms, -1 forever).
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

class PreviewEngine {
 public:
  using PreviewCallback = void (*)(unsigned char* image, int width, int height, int bitCount, void* context);
  using PreviewCallbackEx = void (*)(void* hdc, unsigned char* image, int width, int height, int bitCount,
                                     void* context);

  PreviewEngine(PreviewHost& host, CaptureRoad& road, const CameraLog& log)
      : m_Host(host), m_Road(road), m_Log(log) {}
  PreviewEngine(const PreviewEngine&) = delete;
  PreviewEngine& operator=(const PreviewEngine&) = delete;

  // ---- state the exports and the device read
  std::atomic<int> m_nPreviewStatus{0};         // 0 stopped, 1 running, 2 paused
  std::atomic<bool> m_bPreviewParallel{false};  // the running (or last started) engine is the parallel one
  std::atomic<int> m_nBufferCount{PreviewSlotRing::kDefaultSlots};  // ring size of the parallel engine
  // Frame counts since the start, and the rates of the last timer period.
  std::atomic<int> m_nCapturedTotal{0}, m_nShownTotal{0};
  std::atomic<float> m_fCaptureFrameRate{0.0f}, m_fShowFrameRate{0.0f};
  // The parallel engine's newest filled slot (-1 none yet).
  std::atomic<int> m_nLastFilledSlot{-1};

  // ---- engines
  // Start of the engine asked for (-17 without ownership) and stop of the
  // engine that runs, whichever it is; a stop switches back to the capture
  // field of view when asked to. Both answer -6 on a preview thread.
  int StartPreview(bool parallel);
  int StopPreview(bool switchBack);
  // 1; -8 when a preview exists or a thread cannot be made; -2 without memory.
  int StartPreviewSerial();
  int StartPreviewParallel();
  // Stops a running preview before a change that needs the camera idle and
  // answers whether one ran; the resume starts it again when it ran and this
  // process owns the camera. The two make one change (below).
  bool PauseForChange();
  void ResumeAfterChange(bool wasRunning);
  // A change of the camera that a preview must not meet half done. It
  // begins once no capture holds the preview paused (a capture leaves the
  // preview as it found it); until it ends, a capture that finds the
  // preview's window programmed waits for it rather than meeting a preview
  // stopped for the change. False, with nothing begun, when no preview
  // exists, or on a preview thread (whose preview a change cannot stop).
  bool BeginChange();
  void EndChange();
  // For a capture, under the capture entry lock: a change is under way.
  bool ChangePending();
  // For a capture, outside that lock (a restart takes it): waits until no
  // change is under way. 1; -8 when one still is after the read time-out;
  // -6 on a preview thread.
  int WaitForChange();
  // The ring size of the next parallel start (limited to 1..4096, 0 or
  // less the default). -6 while a preview exists.
  int SetBufferCount(int count);
  // Forgets both preview callbacks, also for later starts.
  void ClearCallbacks();

  // ---- pause handshake
  // Pauses a running preview and waits (up to the read time-out) until its
  // thread acknowledges: 1, -6 when no preview runs, -8 without an answer.
  int PreviewPauseAndWait();
  // After a capture: back to the preview field of view, and the preview
  // running again when it ran before.
  void ResumePreviewAfterCapture(int statusBefore);
  // Application pause (true) and resume (false); resume answers -6 unless paused.
  int PreviewPause(bool pause);
  int PreviewResume();
  // The last shown frame while paused: -8 unless paused, -1 null buffer.
  int PreviewGetPausedData(uint8_t* buffer);

  // ---- display
  // The window rectangle, callbacks, the preview bitmap header.
  void PreviewSetPos(void* window, int x, int y, int width, int height);
  void PreviewGetPos(int* x, int* y, int* width, int* height);
  int PreviewSetCallback(PreviewCallback callback, void* context);
  int PreviewSetCallbackEx(PreviewCallbackEx callback, void* context);
  int PreviewSetMode(int mode);
  int InitBitmapInfo();
  int UpdatePreviewBitmapInfo();
  int PreviewBitCount();  // bit count of the preview bitmap header
  // A copy of the header with its palette. It takes no display lock, so
  // callers that hold other locks (a record start) may ask for it.
  platform::BitmapInfo PreviewBitmapInfo();
  // Draws the display buffer: overlays, callbacks, the window.
  void ShowData_For_Preview();
  // True on a thread of either engine (a callback runs on one).
  bool OnPreviewThread() const {
    return m_PreviewWorker.IsWorkerThread() || m_CaptureWorker.IsWorkerThread() || m_ShowWorker.IsWorkerThread();
  }
  platform::CriticalSection& DisplayLock() { return m_csDisplay; }

 private:
  // The engines' stops, once StopPreview has marked the preview as stopping.
  int StopPreviewSerial(bool switchBack);
  int StopPreviewParallel(bool switchBack);
  // Serial engine.
  void PreviewThreadBody();
  // Parallel engine: the capture thread fills slots, the show thread shows
  // the newest; PreviewEx_ShowOneFrame converts a slot and draws it.
  void PreviewEx_CaptureThreadX();
  void PreviewEx_ShowThreadX();
  int PreviewEx_ShowOneFrame(uint8_t* slot);
  // What both starts do once their buffers exist (under the capture entry
  // and control locks): the preview field of view, the callbacks back, the
  // bitmap header, an empty frame buffer, counters and the frame-rate timer.
  // 1, or the code of a switch to the preview field of view that failed
  // (nothing else done then).
  int PrepareStart(bool parallel);
  // Saves and clears the live callbacks: none runs after this.
  void ParkCallbacks();
  // Waits for a thread that reads frames, by the camera family's rule: a
  // read it still waits on is ended by the packet-end request. When it
  // misses those bounded waits the error line is logged and its read is
  // cancelled through the driver until the thread has ended.
  void WaitForReadingThread(PreviewWorker& worker, const char* errorLine);
  bool AnyWorkerExists() const { return m_PreviewWorker.Exists() || m_CaptureWorker.Exists() || m_ShowWorker.Exists(); }
  // Frees what a start made; the Locked form runs under the capture entry
  // lock and the control lock.
  void ReleasePreviewResources(bool switchBack);
  void ReleasePreviewResourcesLocked(bool switchBack);
  // Counting and the 2 s timer that turns counts into rates.
  void CountCaptured();
  void CountShown();
  void OnFrameRateTimer();
  // Hook for the software AE, AF and AWB region overlays.
  void ShowData_DrawRegions();
  // Copies the header for PreviewBitmapInfo (under the display lock).
  void PublishBitmapInfo();

  PreviewHost& m_Host;
  CaptureRoad& m_Road;
  const CameraLog& m_Log;

  PauseHandshake m_Handshake;
  platform::Event m_hPreviewStop{true, false};  // serial thread
  platform::Event m_hEventStopCapture{true, false}, m_hEventStopShow{true, false};  // parallel threads
  // Start, stop and pause are serialised here; waits happen outside it.
  std::mutex m_mtxPreviewControl;
  std::condition_variable m_cvPreviewStopped;
  std::atomic<bool> m_bPreviewStopping{false};  // written under the control lock
  int m_nChangesPending = 0;                    // under the control lock
  std::condition_variable m_cvChangeEnded;
  std::unique_ptr<uint8_t[]> m_pRawBuffer, m_pDisplayBuffer;
  size_t m_nRawBufferBytes = 0, m_nDisplayBufferBytes = 0;
  PreviewSlotRing m_Slots;
  std::vector<uint8_t> m_vecPaddedRows;  // the display buffer with DIB row padding, when it needs it
  // Frame-rate state: counts since the last tick, the tick's start time.
  std::atomic<int> m_nCapturedCount{0}, m_nShownCount{0};
  uint32_t m_dwRateStartTime = 0;
  // Under m_csDisplay.
  platform::CriticalSection m_csDisplay;
  platform::BitmapInfo m_BitmapInfo{};
  std::mutex m_mtxBitmapInfoCopy;  // taken inside m_csDisplay, never around it
  platform::BitmapInfo m_BitmapInfoCopy{};
  void* m_hPreviewWnd = nullptr;
  int m_nPreviewX = 0, m_nPreviewY = 0, m_nPreviewWidth = 0, m_nPreviewHeight = 0;
  PreviewCallback m_pfPreviewCallback = nullptr, m_pfPreviewCallbackSaved = nullptr;
  PreviewCallbackEx m_pfPreviewCallbackEx = nullptr, m_pfPreviewCallbackExSaved = nullptr;
  void* m_lpPreviewContext = nullptr;
  void* m_lpPreviewContextEx = nullptr;
  // Last, so the threads have ended before anything above goes away.
  platform::PeriodicTimer m_FrameRateTimer;
  PreviewWorker m_PreviewWorker;
  PreviewWorker m_CaptureWorker, m_ShowWorker;
};

// One change of the camera for the span of a scope (PreviewEngine::BeginChange).
class PreviewChangeScope {
 public:
  explicit PreviewChangeScope(PreviewEngine& preview) : m_Preview(preview), m_bBegun(preview.BeginChange()) {}
  ~PreviewChangeScope() {
    if (m_bBegun) m_Preview.EndChange();
  }
  PreviewChangeScope(const PreviewChangeScope&) = delete;
  PreviewChangeScope& operator=(const PreviewChangeScope&) = delete;

 private:
  PreviewEngine& m_Preview;
  const bool m_bBegun;
};

}  // namespace zvc
