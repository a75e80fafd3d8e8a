// The parallel preview engine: a capture thread reads raw frames into a
// ring of slots and a show thread converts and draws only the newest filled
// slot, releasing every slot it passes, so a slow display or callback never
// holds up the camera. Both threads wait in 50 ms steps, so a stop always
// reaches them.
#include "ZVCApi.h"
#include "pipeline/preview/run_owner.h"

namespace zvc {

namespace {
constexpr uint32_t kSlotWaitMs = 50;
constexpr uint32_t kRetryAfterFailureMs = 10;
// Between two redraws of a paused preview, so a setter waiting for the
// display lock gets it.
constexpr uint32_t kPausedRedrawGapMs = 1;
}  // namespace

void RunOwner::PreviewEx_CaptureThreadX() {
  while (!m_hEventStopCapture.IsSet()) {
    // The auto exposure's and focus's reports of the frame, once the read
    // has left the camera's locks.
    platform::ApplicationCallDeferral reports;
    const int slot = m_Slots.Next(m_nLastFilledSlot);  // slot 0 after none
    {
      // The show thread frees slots; it may be in a callback that waits for
      // whoever pauses the preview meanwhile.
      PreviewReadGate::HeldUp ring(m_Gate);
      if (!m_Slots.WaitEmpty(slot, kSlotWaitMs)) continue;  // the same slot is tried again
    }
    if (!m_Gate.BeginRead(kSlotWaitMs)) continue;  // paused: nothing is read
    const int ret = ReadPreviewFrame(m_Slots.Buffer(slot));
    m_Gate.EndRead();
    if (ret != RET_SUCCESS) {
      m_Log.Print(3, "CDevice:: >> PreviewEx_CaptureThreadX() -> Capture Fail! nRet=%d", ret);
      m_hEventStopCapture.Wait(kRetryAfterFailureMs);
      continue;
    }
    m_nLastFilledSlot = slot;
    m_Slots.MarkFull(slot);
    CountCaptured();
    DeliverOnReadingThread(reports);
  }
  // No read follows: a capture still waiting for the preview may go on.
  m_Gate.End();
  m_Log.Print(3, "CDevice:: >> PreviewEx_CaptureThreadX() -> Exit!");
}

void RunOwner::PreviewEx_ShowThreadX() {
  int showSlot = 0;
  while (!m_hEventStopShow.IsSet()) {
    platform::ApplicationCallDeferral reports;
    if (m_Gate.Paused()) {
      // While paused the last frame is drawn again and again, waiting for no
      // frame; before the run's first frame there is none to draw.
      {
        ShowInFlight show(*this, true);
        if (show.Begun()) {
          ShowData_For_Preview(m_nShownBitCount, false, show.Callbacks(), false);
          CountShown();
        }
      }
      m_hEventStopShow.Wait(kPausedRedrawGapMs);
      continue;
    }
    if (!m_Slots.WaitFull(showSlot, kSlotWaitMs)) continue;
    // Only the newest frame is shown; older slots are passed over.
    if (showSlot == m_nLastFilledSlot) {
      PreviewEx_ShowOneFrame(m_Slots.Buffer(showSlot), reports);
    }
    m_Slots.MarkEmpty(showSlot);
    showSlot = m_Slots.Next(showSlot);
  }
  m_Log.Print(3, "CDevice:: >> PreviewEx_ShowThreadX() -> Exit!");
}

int RunOwner::PreviewEx_ShowOneFrame(uint8_t* slot, platform::ApplicationCallDeferral& reports) {
  ShowInFlight show(*this, false);
  if (!show.Begun()) return RET_SUCCESS;
  const int bits = ConvertToDisplay(slot);
  reports.Deliver();
  ShowData_For_Preview(bits, true, show.Callbacks(), false);
  CountShown();
  return RET_SUCCESS;
}

}  // namespace zvc
