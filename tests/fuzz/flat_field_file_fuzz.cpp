// The flat-field loader: a refused file changes nothing; with an accepted
// one the correction step runs over a frame of the loaded window without
// reading or writing past anything.
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "fuzz_target.h"
#include "pipeline/corrections/flat_field.h"

namespace {

zvc::FieldOfView Window(int w, int h, int bytesPerPixel) {
  zvc::FieldOfView f;
  f.nColStart = 16, f.nRowStart = 8, f.nColSize = w, f.nRowSize = h, f.nWidth = w, f.nHeight = h;
  f.ulTotalPixels = static_cast<uint32_t>(w * h);
  f.ulTotalBytes = f.ulTotalPixels * bytesPerPixel;
  return f;
}

std::vector<uint8_t> File(const zvc::FieldOfView& fov, uint8_t dark, float gain) {
  std::vector<uint8_t> bytes(sizeof fov + 5 * fov.ulTotalBytes, dark);
  std::memcpy(bytes.data(), &fov, sizeof fov);
  for (size_t i = 0; i < fov.ulTotalBytes; ++i)
    std::memcpy(bytes.data() + sizeof fov + fov.ulTotalBytes + 4 * i, &gain, 4);
  return bytes;
}

}  // namespace

namespace zvc_fuzz {
std::vector<Input> Seeds() { return {File(Window(4, 3, 1), 10, 1.5f), File(Window(2, 2, 2), 3, 0.5f)}; }
}  // namespace zvc_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvc::FlatField f;
  f.SetFieldOfView(Window(3, 3, 1));
  f.SetFlatFrame(std::vector<uint8_t>(9, 200));
  f.SetDarkFrame(std::vector<uint8_t>(9, 20));
  f.SetCapture(true);
  const int ret = f.LoadBytes(data, size);
  const zvc::FieldOfView fov = f.GetFieldOfView();
  std::vector<uint8_t> frame(fov.ulTotalBytes, 100);
  const int step = f.RawData8_Do_FlatField(frame.data(), fov, zvc::kCaptureFov);
  if (ret == RET_SUCCESS) return 0;
  if (ret != RET_FAIL) zvc_fuzz::Broken("unexpected code");
  // Still the data set up above: 100 - 20 at gain 1.
  if (fov.nWidth != 3 || step != RET_SUCCESS || frame != std::vector<uint8_t>(9, 80) || !f.HasFlatFrame()) {
    zvc_fuzz::Broken("a refused file changed the correction");
  }
  return 0;
}
