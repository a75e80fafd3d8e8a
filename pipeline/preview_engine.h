// The live preview of one camera: the serial engine (one thread reads,
// converts and shows each frame in turn), its start and its bounded stop,
// the pause handshake with captures and the application, the frame counts
// and rates, and the display: the preview bitmap header, the window
// rectangle, the preview callbacks and the drawing into the window.
//
// Start, stop and pause are serialised on a control lock; the thread is
// never killed (a stop asks it to end, then waits for it). Drawing, preview
// callbacks and the header take the display lock (m_csDisplay).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pipeline/capture_road.h"
#include "pipeline/field_of_view.h"
#include "pipeline/pause_handshake.h"
#include "pipeline/preview_worker.h"
#include "platform/bitmap_info.h"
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
  // What a stop uses to end a frame read the thread still waits on.
  virtual int DeviceType() const = 0;
  virtual int TriggerModeFromShadow() const = 0;
  virtual int VendorCmd_SendPktEnd() = 0;
  virtual int UsbdCmd_Reset() = 0;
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
  std::atomic<bool> m_bPreviewParallel{false};  // only the serial engine exists so far
  int m_nBufferCount = 5;                       // ring size of the parallel engine
  // Frame counts since the start, and the rates of the last 2 s window.
  std::atomic<int> m_nCapturedTotal{0}, m_nShownTotal{0};
  std::atomic<float> m_fCaptureFrameRate{0.0f}, m_fShowFrameRate{0.0f};

  // ---- engines
  // Start (-17 without ownership) and stop of the engine in use.
  int StartPreview(bool parallel);
  int StopPreview(bool switchBack);
  int StartPreviewSerial();
  int StopPreviewSerial(bool switchBack);
  // Stops a running preview before a change that needs the camera idle and
  // answers whether one ran; the resume starts it again when it ran and this
  // process owns the camera.
  bool PauseForChange();
  void ResumeAfterChange(bool wasRunning);
  int SetBufferCount(int count);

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
  // True on the preview thread itself (a callback).
  bool OnPreviewThread() const { return m_PreviewWorker.IsWorkerThread(); }
  platform::CriticalSection& DisplayLock() { return m_csDisplay; }

 private:
  void PreviewThreadBody();
  bool WaitForPreviewThread(uint32_t timeoutMs) { return m_PreviewWorker.WaitFor(timeoutMs); }
  void WaitForPreviewThreadToEnd();
  // Frees what a start made; the Locked form runs under the capture entry
  // lock and the control lock.
  void ReleasePreviewResources(bool switchBack);
  void ReleasePreviewResourcesLocked(bool switchBack);
  void UpdatePreviewFrameRates(uint32_t now);
  // Hook for the software AE, AF and AWB region overlays.
  void ShowData_DrawRegions();
  // Copies the header for PreviewBitmapInfo (under the display lock).
  void PublishBitmapInfo();

  PreviewHost& m_Host;
  CaptureRoad& m_Road;
  const CameraLog& m_Log;

  PauseHandshake m_Handshake;
  platform::Event m_hPreviewStop{true, false};
  // Start, stop and pause are serialised here; waits happen outside it.
  std::mutex m_mtxPreviewControl;
  std::condition_variable m_cvPreviewStopped;
  bool m_bPreviewStopping = false;
  std::unique_ptr<uint8_t[]> m_pRawBuffer, m_pDisplayBuffer;
  size_t m_nRawBufferBytes = 0, m_nDisplayBufferBytes = 0;
  std::vector<uint8_t> m_vecPaddedRows;  // the display buffer with DIB row padding, when it needs it
  uint32_t m_dwRateStamp = 0;
  int m_nRateCaptured = 0, m_nRateShown = 0;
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
  // Last, so the thread has ended before anything above it goes away.
  PreviewWorker m_PreviewWorker;
};

}  // namespace zvc
