// A running stream stopped around a change that needs the camera idle (a
// window, a trigger, the frame buffer emptied) and started again when the
// scope ends, however it ends. The camera is the device or a part's host:
// anything with the stream-stop and stream-start requests and the camera's
// locks.
//
// The whole bracket holds the camera's frame read lock: a stream read on
// another thread (a capture) waits for the stream to run again instead of
// failing against the stopped one, which would have the capture core reset
// the camera. Under it a change takes only the table and register locks
// and the I/O gate (docs/architecture.md), so a preview operation or the
// capture entry lock may be held around it.
#pragma once

#include "device/camera_locks.h"

namespace zvc {

template <class Camera>
class StreamStopScope {
 public:
  // `streaming`: the stream runs now (stream mode is on).
  StreamStopScope(Camera& camera, bool streaming)
      : m_Camera(camera), m_bStreaming(streaming), m_Reads(camera.Locks(), streaming) {
    if (m_bStreaming) m_Camera.VendorCmd_StopStream();
  }
  // The stream starts again before the reads may go on.
  ~StreamStopScope() {
    if (m_bStreaming) m_Camera.VendorCmd_StartStream();
  }
  StreamStopScope(const StreamStopScope&) = delete;
  StreamStopScope& operator=(const StreamStopScope&) = delete;

 private:
  Camera& m_Camera;
  const bool m_bStreaming;
  FrameReadScope m_Reads;  // held while the stream is stopped
};

}  // namespace zvc
