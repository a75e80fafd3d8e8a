// The gate between a preview's reading thread and everyone who needs the
// camera's frames to stop for a while: captures, the application's pause,
// a setting's change from a preview callback. A pause is granted as soon as
// the thread is outside a frame read (it need not reach the top of its
// loop, so a pause asked while the thread runs a callback is granted at
// once); the thread then starts no read until every pause is resumed.
//
// The application's pause waits, besides, until the frame read last has
// been shown (its callbacks done), so that the frames after its answer are
// only redraws of that one.
//
// After the last resume the thread is owed one frame: a new pause waits for
// that read, so the preview goes on between back-to-back captures. Only
// while the thread is held up by others (in an application's callback, or
// waiting for the ring) is the frame not waited for: that wait could be on
// the very caller that asks for the pause. A pause granted so forfeits it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sync/sync.h"

namespace zvc {

class PreviewReadGate {
 public:
  // ---- the run's life: a new run with `pauses` pauses standing (the
  // application's, kept over a restart), and its end.
  void Reset(int pauses);
  // The run is stopping: every wait returns, and no read starts any more.
  void Stop();
  // The reading thread has ended: every pause counts as granted.
  void End();

  // ---- the side that needs the frames stopped
  void Pause();
  // Until the reading thread is outside a read (at once on that thread
  // itself, or once it ended), and with `shown` until the frame it read last
  // has been shown too. False after timeoutMs (kInfinite: no bound).
  bool WaitStopped(uint32_t timeoutMs, bool shown = false);
  void Resume();

  // ---- the reading thread
  // Waits while a pause stands (up to timeoutMs); true, and the thread is
  // inside a read, when it may read now. False while paused or stopping.
  bool BeginRead(uint32_t timeoutMs);
  void EndRead();
  // Runs `act` (a stop's packet end) only while the thread is inside a
  // read, decided and done as one step: the read cannot end, nor another
  // thread's read begin after it, until `act` has returned.
  template <class Act>
  void WhileReading(Act&& act) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (m_bReading) act();
  }
  // Pauses stand and the thread is outside its reads: what a paused
  // preview shows is its last frame.
  bool Paused() const;

 private:
  void SetHeldUp(bool held);
  void SetShowing(bool showing);

 public:
  // The reading thread marks, for a scope, that it shows the frame it read
  // (not a redraw), and where others may hold it up; a mark made with
  // `when` false marks nothing.
  template <void (PreviewReadGate::*Set)(bool)>
  class Mark {
   public:
    explicit Mark(PreviewReadGate& gate, bool when = true) : m_Gate(gate), m_bMarked(when) {
      if (m_bMarked) (m_Gate.*Set)(true);
    }
    ~Mark() {
      if (m_bMarked) (m_Gate.*Set)(false);
    }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

   private:
    PreviewReadGate& m_Gate;
    const bool m_bMarked;
  };
  using Showing = Mark<&PreviewReadGate::SetShowing>;
  using HeldUp = Mark<&PreviewReadGate::SetHeldUp>;

 private:
  bool StoppedLocked(bool shown) const {
    return m_bEnded || (!m_bReading && (!m_bFrameOwed || m_bHeldUp) && !(shown && m_bShowing));
  }

  mutable platform::Mutex m_mtx{platform::LockId::kPreviewReadGate};
  std::condition_variable_any m_cv;
  // Waiting for the reading thread orders like a lock: it holds the read
  // from BeginRead to EndRead, and the frame it shows while Showing.
  [[no_unique_address]] platform::LockOrderEntry m_ReadOrder{platform::LockId::kPreviewRead};
  [[no_unique_address]] platform::LockOrderEntry m_ShowOrder{platform::LockId::kPreviewShow};
  int m_nPauses = 0;
  bool m_bReading = false;
  bool m_bFrameOwed = false;  // the last resume's one frame, not read yet
  bool m_bHeldUp = false;     // the thread waits for others
  bool m_bShowing = false;    // the thread shows the frame it read
  bool m_bStopping = false;
  bool m_bEnded = false;
  std::thread::id m_Reader;  // the thread that reads, once it has asked to
};

}  // namespace zvc
