// A colour capture put on the clipboard as a packed DIB.
#include <cstring>
#include <vector>

#include "api/export_frame.h"
#include "device/device.h"
#include "platform/drawing.h"

using namespace zvc;

namespace {

int CaptureRgbDataToClipboard(CDevice& device) {
  if (device.Capture().Is16BitData()) return RET_NOTSUPPORT;
  std::vector<uint8_t> dib;
  // Sized by the capture itself, under its entry lock, so the capture field
  // of view cannot change between the sizing and the frame.
  const int ret = device.Capture().CaptureRgbDataSized([&](const FieldOfView& fov, int bits) {
    const size_t palette = bits == 8 ? 256 * sizeof(platform::RgbQuad) : 0;
    const size_t pixels =
        static_cast<size_t>(fov.nWidth) * static_cast<size_t>(bits / 8) * static_cast<size_t>(fov.nHeight);
    dib.assign(sizeof(platform::BitmapInfoHeader) + palette + pixels, 0);
    platform::BitmapInfoHeader header{};
    header.biSize = sizeof header;
    header.biWidth = fov.nWidth;
    header.biHeight = fov.nHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bits);
    header.biSizeImage = static_cast<uint32_t>(pixels);  // rows are not padded
    std::memcpy(dib.data(), &header, sizeof header);
    for (size_t i = 0; i < palette / 4; ++i) {
      uint8_t* entry = dib.data() + sizeof header + 4 * i;
      entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
    }
    return dib.data() + sizeof header + palette;
  });
  if (ret != RET_SUCCESS) return ret;
  platform::ClipboardSession clipboard;
  if (!clipboard.open()) return RET_FAIL;
  platform::EmptyClipboard();
  platform::SetClipboardDib(std::move(dib));
  return RET_SUCCESS;
}

}  // namespace

// Logs at the level of the image-file exports.
ZVC_EXPORT int ZVC_CaptureRgbDataToClipboard(int nIndex) {
  return IndexOnlyExport(kLevelFiles, __func__, nIndex, [](CDevice& d) { return CaptureRgbDataToClipboard(d); });
}
