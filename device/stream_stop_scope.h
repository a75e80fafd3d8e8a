// A running stream stopped around a change that needs the camera idle (a
// window, a trigger, the frame buffer emptied) and started again when the
// scope ends, however it ends. The camera is the device or a part's host:
// anything with the stream-stop and stream-start requests.
#pragma once

namespace zvc {

template <class Camera>
class StreamStopScope {
 public:
  // `streaming`: the stream runs now (stream mode is on).
  StreamStopScope(Camera& camera, bool streaming) : m_Camera(camera), m_bStreaming(streaming) {
    if (m_bStreaming) m_Camera.VendorCmd_StopStream();
  }
  ~StreamStopScope() {
    if (m_bStreaming) m_Camera.VendorCmd_StartStream();
  }
  StreamStopScope(const StreamStopScope&) = delete;
  StreamStopScope& operator=(const StreamStopScope&) = delete;

 private:
  Camera& m_Camera;
  const bool m_bStreaming;
};

}  // namespace zvc
