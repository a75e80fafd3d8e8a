// The colour-correct table loader: a refused file changes nothing; an
// accepted one is held exactly as the file says (it saves back to the same
// bytes).
#include <cstring>

#include "ZVCApi.h"
#include "fuzz_target.h"
#include "pipeline/corrections/colour_correction.h"

namespace {

// Snapshot of everything a load could change; the refused-load check compares two snapshots byte
// for byte, so Take starts from a value-initialized State.
struct State {
  int mode, target[3], shift[3];
  zvc::ByteTable table[3];
  bool loaded;
};

// Reads the mode and targets, the three channel shifts, the three tables and the loaded flag
// through the public getters.
State Take(const zvc::ColourCorrection& c) {
  State s{};
  c.ColorCorrectGetEx(&s.mode, &s.target[0], &s.target[1], &s.target[2]);
  for (int ch = 0; ch < 3; ++ch) s.shift[ch] = c.GetShift(zvc::ColourCorrection::Channel(ch));
  c.GetTables(s.table[0], s.table[1], s.table[2]);
  s.loaded = c.IsColorCorrectTableLoad();
  return s;
}

// A valid table for device type 86: shifts -40, 0 and 40, every target 180, and table c maps i to
// i*(c+1) cut to a byte, e.g. channel 2 maps 100 to 300 mod 256 = 44.
zvc::ColourCorrectFile Sample(int mode) {
  zvc::ColourCorrectFile f;
  f.deviceType = 86;
  f.mode = mode;
  for (int c = 0; c < 3; ++c) {
    f.shift[c] = 40 * c - 40;
    f.target[c] = 180;
    for (int i = 0; i < 256; ++i) f.table[c][i] = static_cast<uint8_t>(i * (c + 1));
  }
  return f;
}

}  // namespace

namespace zvc_fuzz {
// One encoded seed each for modes 1 and 3.
std::vector<Input> Seeds() {
  std::vector<Input> seeds;
  for (int mode : {1, 3}) {
    Input bytes(zvc::kColourCorrectFileBytes);
    zvc::EncodeColourCorrectFile(Sample(mode), bytes.data());
    seeds.push_back(bytes);
  }
  return seeds;
}
}  // namespace zvc_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvc::ColourCorrection c;
  // Mode, targets and blue shift are set away from their defaults, so a refused load that
  // overwrote them shows up in the comparison.
  c.ColorCorrectSet(2, 1, 2, 3);
  c.SetShift(zvc::ColourCorrection::kBlue, -9);
  const State before = Take(c);
  const int ret = c.LoadTableBytes(data, size);
  const State after = Take(c);
  if (ret != RET_SUCCESS) {
    if (ret != RET_FAIL && ret != RET_VERSIONERROR) zvc_fuzz::Broken("unexpected code");
    if (std::memcmp(&before, &after, sizeof before) != 0) zvc_fuzz::Broken("a refused file changed the state");
    return 0;
  }
  zvc::ColourCorrectFile file;
  // The device type is read little-endian from input bytes 12 to 15, because State holds no device
  // type.
  file.deviceType = static_cast<uint32_t>(data[12] | data[13] << 8 | data[14] << 16 | uint32_t(data[15]) << 24);
  file.mode = after.mode;
  for (int ch = 0; ch < 3; ++ch) {
    file.shift[ch] = after.shift[ch];
    file.target[ch] = after.target[ch];
    std::memcpy(file.table[ch], after.table[ch], 256);
  }
  uint8_t again[zvc::kColourCorrectFileBytes];
  zvc::EncodeColourCorrectFile(file, again);
  // Re-encoding the loaded state must give back the input exactly, in length and in every byte.
  if (size != sizeof again || std::memcmp(again, data, size) != 0) zvc_fuzz::Broken("accepted file not held exactly");
  return 0;
}
