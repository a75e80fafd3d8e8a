// Choosing the image format of captures: from the first choice on,
// captures follow the image-format rules instead of the preview's.
#include "ZVCApi.h"
#include "pipeline/capture/capture_road.h"

namespace zvc {

namespace {
bool MonoAccepts(int format) { return format == 0 || format == 1 || format == 6 || format == 7; }
constexpr int kLastFormat = 11;
}  // namespace

int CaptureRoad::SetImageFormat(int format) {
  // Formats run from 0 to 11; a larger value would be stored and then make
  // every capture deliver nothing while answering success.
  if (format < 0 || format > kLastFormat) return RET_PARAMERROR;
  // Not beside the 3D acquisition, which reads with the format it started
  // with (a 16-bit format would change the frames' size: that setter
  // refuses too).
  if (const int refused = m_Host.Runs().Beside(CameraCall::kChange); refused != RET_SUCCESS) return refused;
  int handOver = RET_SUCCESS;
  {
    // The preview thread reads the flag in its raw step.
    platform::CriticalSectionLock raw(m_csCatchRawData);
    // A flip or mirror the sensor was doing goes on in software: formats
    // turn frames on the host, which would otherwise turn them twice. A
    // hand-over the sensor refused is tried again by the next call.
    if (!m_bOrientationOnHost) {
      handOver = m_Host.HandOrientationToHost();
      m_bOrientationOnHost = handOver == RET_SUCCESS;
    }
    m_bImageFormatSet = true;  // also when nothing changes or the choice fails
  }
  if (format == m_nImageFormat) return handOver;
  // A running preview stops around the change and starts again after it.
  // The scope decides again: a 3D start since the look above refuses here.
  PreviewChangeScope change(m_Host.Runs());
  if (change.Code() != RET_SUCCESS) return change.Code();
  int ret = RET_SUCCESS;
  {
    platform::CriticalSectionLock api(m_csCaptureApi);
    if (m_Cap.Has(CapField::bmMono) && !MonoAccepts(format)) {
      ret = RET_PARAMERROR;
    } else {
      // The 16-bit formats need 16-bit transfer and are kept only when the
      // camera takes it; the others turn it off.
      const bool wide = format >= kFirst16BitFormat;
      const int transfer = m_Host.SetData16Bits(wide);
      if (wide) ret = transfer;
      if (ret == RET_SUCCESS) {
        platform::CriticalSectionLock raw(m_csCatchRawData);
        m_nImageFormat = format;
      }
    }
  }
  return ret == RET_SUCCESS ? handOver : ret;
}

}  // namespace zvc
