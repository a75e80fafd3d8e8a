// What a setting and a capture ask of the owner of a camera's runs
// (RunControl, which RunOwner implements), and the scope objects that make each request
// and its end one pair that no early return can leave half done.
//
// A setting that needs the camera idle (a stream switch, 16-bit transfer,
// a trigger change, ...) holds a PreviewChangeScope around its work: a
// running preview stops first and starts again, with its engine, when the
// scope ends, unless the application stopped it meanwhile (an application's
// stop always wins). Changes are serialised with the preview's start, stop
// and pause; a change nested in another on the same thread joins it. On a
// library thread (from a callback of a preview or 3D thread, of this camera
// or another) no preview is stopped and no operation waited for: the change
// runs between two frames of a run, with its reading paused, and nothing
// in it may change the frames' size while a run exists or another thread
// starts or stops one (the setter answers -6).
//
// A setting that changes what a run reads without needing the camera idle
// (a trigger delay or period, a frame rate, the capture control, the input
// filter, flip and mirror) holds a SettingHoldScope around its test and its
// write: the owner's operation, without a restart, so the setting lands
// wholly before a run begins, or beside the 3D acquisition is refused (-6).
// On a library thread it takes the operation only when it is free (-6
// otherwise, as another thread starts, stops or changes a run).
//
// A capture holds a PreviewCaptureScope under the capture entry lock: a
// running preview stops reading for the capture and, when the scope ends
// (still under that lock), the sensor is back on the preview window and the
// preview reads again. A preview that cannot get its window back is started
// again on it once the entry lock is free (RepairAfterCapture), or stops
// with an error line when even that fails: it never reads frames of another
// window as its own.
//
// The owner knows the preview's run and the 3D acquisition's run, and one
// rule (CameraCall) answers what may happen beside each run. Beside a preview run a capture pauses it and a
// change restarts it; the 3D acquisition cannot share its frames. Beside
// the 3D acquisition, which reads every frame with the format, window and
// trigger it started with, a capture, a dark or flat frame, a preview
// start and every change of the frame format, the window, the trigger or
// the stream answer -6.
#pragma once

#include <cstdint>

namespace zvc {

// What a call would do beside the camera's runs.
enum class CameraCall : uint8_t {
  kCapture,           // read frames of its own (a capture, a dark or flat frame)
  kChange,            // change the frame format, the window, the trigger or the stream
  kPreviewStart,      // start a preview run
  kAcquisitionStart,  // start the 3D acquisition
};

struct PreviewChangeTicket {
  int code = 1;                 // 1, or -6 when a change may not be made beside the camera's runs
  bool held = false;            // it holds the preview's operation (its own, or joined when nested)
  bool owner = false;           // the outermost change of its thread
  bool restart = false;         // it stopped a running preview, to start it again at its end
  bool frameSizeFixed = false;  // a run goes on (or may start) whose frames keep their size
  bool pausedReading = false;   // it paused that run's reading
};

struct SettingHoldTicket {
  int code = 1;       // 1, or -6 when the setting may not be made beside the camera's runs
  bool held = false;  // it holds the preview's operation (its own, or joined when nested)
};

struct PreviewCaptureTicket {
  int code = 1;            // 1, or why the capture cannot go on (-8: the preview did not stop reading,
                           // -6: the 3D acquisition has the camera's frames)
  bool pausedRun = false;  // it paused a running preview
  uint64_t run = 0;        // which run it paused
};

class RunControl {
 public:
  // 1 when `call` may go on beside what runs on the camera now, else -6.
  // Decided again where the call acts (under the preview's operation or
  // the capture entry lock, which the 3D start takes too).
  virtual int Beside(CameraCall call) = 0;
  virtual PreviewChangeTicket BeginChange() = 0;
  virtual void EndChange(const PreviewChangeTicket& ticket) = 0;
  virtual SettingHoldTicket BeginSettingHold() = 0;
  virtual void EndSettingHold(const SettingHoldTicket& ticket) = 0;
  // Under the capture entry lock.
  virtual PreviewCaptureTicket HoldForCapture() = 0;
  virtual void ReleaseAfterCapture(const PreviewCaptureTicket& ticket) = 0;
  // With no camera lock held, after a capture.
  virtual void RepairAfterCapture() = 0;

 protected:
  ~RunControl() = default;
};

// One change of the camera with the preview stopped around it.
class PreviewChangeScope {
 public:
  explicit PreviewChangeScope(RunControl& owner) : m_Owner(owner), m_Ticket(owner.BeginChange()) {}
  ~PreviewChangeScope() { m_Owner.EndChange(m_Ticket); }
  PreviewChangeScope(const PreviewChangeScope&) = delete;
  PreviewChangeScope& operator=(const PreviewChangeScope&) = delete;

  // 1, or -6 when the change may not be made beside the camera's runs
  // (the 3D acquisition runs): a change of the frame format, the window,
  // the trigger or the stream answers it and changes nothing.
  int Code() const { return m_Ticket.code; }
  // The change runs beside a preview run it cannot stop (from a library
  // thread): nothing that changes the frames' size may happen in it.
  bool FrameSizeFixed() const { return m_Ticket.frameSizeFixed; }

 private:
  RunControl& m_Owner;
  const PreviewChangeTicket m_Ticket;
};

// One setting that lands wholly before a run begins or is refused beside it;
// no preview stops for it.
class SettingHoldScope {
 public:
  explicit SettingHoldScope(RunControl& owner) : m_Owner(owner), m_Ticket(owner.BeginSettingHold()) {}
  ~SettingHoldScope() { m_Owner.EndSettingHold(m_Ticket); }
  SettingHoldScope(const SettingHoldScope&) = delete;
  SettingHoldScope& operator=(const SettingHoldScope&) = delete;

  // 1, or -6: the setting answers it and changes nothing.
  int Code() const { return m_Ticket.code; }

 private:
  RunControl& m_Owner;
  const SettingHoldTicket m_Ticket;
};

// The preview kept from reading for one capture (under the capture entry lock).
class PreviewCaptureScope {
 public:
  explicit PreviewCaptureScope(RunControl& owner) : m_Owner(owner), m_Ticket(owner.HoldForCapture()) {}
  ~PreviewCaptureScope() {
    if (m_Ticket.code == 1) m_Owner.ReleaseAfterCapture(m_Ticket);
  }
  PreviewCaptureScope(const PreviewCaptureScope&) = delete;
  PreviewCaptureScope& operator=(const PreviewCaptureScope&) = delete;

  // 1 when the capture may read.
  int Code() const { return m_Ticket.code; }

 private:
  RunControl& m_Owner;
  const PreviewCaptureTicket m_Ticket;
};

}  // namespace zvc
