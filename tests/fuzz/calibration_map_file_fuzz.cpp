// The calibration map loader: a refused file leaves the map in use; an
// accepted map remaps raw and colour frames of its size without reading or
// writing past anything, whatever positions and fractions it holds.
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "fuzz_target.h"
#include "pipeline/corrections/calibration_map.h"
#include "pipeline/geometry/field_of_view.h"

namespace {

std::vector<uint8_t> MapFile(uint32_t w, uint32_t h, uint32_t bits, uint16_t step) {
  std::vector<uint8_t> b(24);
  const uint32_t size = w * h * 2;
  const uint32_t fields[] = {w, h, bits, size, size};
  b[0] = 0x43, b[1] = 0x4D, b[2] = 0x00, b[3] = 0x01;
  std::memcpy(b.data() + 4, fields, sizeof fields);
  for (int table = 0; table < 4; ++table) {
    for (uint32_t k = 0; k < w * h; ++k) {
      const uint16_t v = static_cast<uint16_t>(table % 2 ? (k * step) & ((1u << bits) - 1) : k % (table ? h : w));
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return b;
}

}  // namespace

namespace zvc_fuzz {
std::vector<Input> Seeds() { return {MapFile(4, 3, 10, 300), MapFile(1, 2, 11, 2047), MapFile(5, 1, 0, 0)}; }
}  // namespace zvc_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvc::CalibrationMap map;
  const std::vector<uint8_t> first = MapFile(2, 2, 10, 100);
  if (map.LoadBytes(first.data(), first.size()) != RET_SUCCESS) zvc_fuzz::Broken("seed map refused");
  map.SetCapture(true);
  const int ret = map.LoadBytes(data, size);
  const zvc::CalibrationMapHeader h = map.Header();
  if (ret != RET_SUCCESS) {
    if (ret != RET_FAIL && ret != RET_VERSIONERROR) zvc_fuzz::Broken("unexpected code");
    if (h.nWidth != 2 || h.nHeight != 2) zvc_fuzz::Broken("a refused file replaced the map");
  }
  const size_t pixels = size_t(h.nWidth) * h.nHeight;
  std::vector<uint8_t> raw(pixels, 7), colour(pixels * 4, 9);
  map.RawData8_Do_Calibration(raw.data(), int(h.nWidth), int(h.nHeight), 0, zvc::kCaptureFov);
  map.RgbData8_Do_Calibration(colour.data(), int(h.nWidth), int(h.nHeight), 32, 1, zvc::kCaptureFov);
  return 0;
}
