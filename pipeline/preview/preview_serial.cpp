// The serial preview engine: one thread that reads, converts and shows each
// frame in turn; and the read and conversion of a frame that both engines
// share.
#include "ZVCApi.h"
#include "pipeline/preview/run_owner.h"

namespace zvc {

namespace {
constexpr uint32_t kPausedRedrawMs = 1000;  // a paused serial preview redraws this often
constexpr uint32_t kRetryAfterFailureMs = 10;
}  // namespace

FrameChoice RunOwner::RunChoice() const {
  FrameChoice choice = m_Road.Choice();
  choice.sixteenBit = m_bRunSixteenBit;
  return choice;
}

int RunOwner::ReadPreviewFrame(uint8_t* buffer) {
  // Only the preview window's frames are the run's: the gate keeps the
  // preview from reading while a capture has the sensor on another.
  if (m_Host.CurrentFieldOfViewIndex() != kPreviewFov) return RET_ILLEGALOPERATION;
  return m_Road.CatchRawData(RunChoice(), buffer, m_RunWindow, true);
}

int RunOwner::ConvertToDisplay(uint8_t* raw) {
  const int bits = PreviewBitCount();
  m_Road.RawDataToRgbData(RunChoice(), raw, m_RunWindow.nWidth, m_RunWindow.nHeight, bits, m_pDisplayBuffer.get(),
                          true);
  m_nShownBitCount = bits;
  m_bRunHasPicture = true;
  return bits;
}

void RunOwner::ShowOnReadingThread(int bitCount, bool newFrame, platform::ApplicationCallDeferral& reports) {
  ShowInFlight show(*this, !newFrame);
  if (!show.Begun()) return;
  if (newFrame) {
    bitCount = ConvertToDisplay(m_pRawBuffer.get());
    CountCaptured();
  }
  // Only the application's calls hold the thread up: the rest of the show
  // waits for no one, so a pause asked meanwhile waits for the frame the
  // preview is owed.
  DeliverOnReadingThread(reports);
  ShowData_For_Preview(bitCount, newFrame, show.Callbacks(), true);
  CountShown();
}

void RunOwner::DeliverOnReadingThread(platform::ApplicationCallDeferral& reports) {
  // The reports' callbacks may wait for whoever pauses the preview meanwhile.
  PreviewReadGate::HeldUp held(m_Gate, reports.Pending());
  reports.Deliver();
}

void RunOwner::PreviewThreadBody() {
  while (!m_hPreviewStop.IsSet()) {
    // The reports of the frame's steps (auto exposure, white balance, ...)
    // go to the application with the frame, under no lock.
    platform::ApplicationCallDeferral reports;
    if (!m_Gate.BeginRead(kPausedRedrawMs)) {
      // Paused: the last frame is shown again about once a second.
      if (!m_hPreviewStop.IsSet()) ShowOnReadingThread(m_nShownBitCount, false, reports);
      continue;
    }
    const int read = ReadPreviewFrame(m_pRawBuffer.get());
    if (read != RET_SUCCESS) {
      m_Gate.EndRead();
      m_hPreviewStop.Wait(kRetryAfterFailureMs);
      continue;
    }
    // A frame read is shown before an application's pause answers.
    PreviewReadGate::Showing showing(m_Gate);
    m_Gate.EndRead();
    ShowOnReadingThread(0, true, reports);
  }
  // No read follows: a capture still waiting for the preview may go on.
  m_Gate.End();
}

}  // namespace zvc
