/*
 * Turns a capability record into log lines: for the sensor, hardware and FPGA blocks in turn, it
 * picks the fields of that word with a dump place, orders them by that place, and prints each
 * value at the block's column between an opening and a closing line.
 */
#include "device/capability/capability_dump.h"

#include <algorithm>
#include <cstdio>

namespace zvc {

namespace {

struct DumpBlock {
  CapWord word;
  const char* title;
  int valueColumn;  // where the value starts in the line
};

constexpr DumpBlock kDumpBlocks[] = {
    {CapWord::Sensor, "Sensor", 39},
    {CapWord::Hardware, "Hardware", 39},
    {CapWord::Fpga, "Fpga", 37},
};

// Subtracted from the value column so padding counts after the prefix; column 39 gives labels a
// width of 31.
constexpr int kPrefixLength = 8;  // "ZVCAPI::"

}  // namespace

std::vector<std::string> CapabilityDumpLines(const DeviceCapability& cap) {
  std::vector<std::string> lines;
  for (const DumpBlock& block : kDumpBlocks) {
    std::vector<size_t> fields;
    for (size_t i = 0; i < kCapabilityFieldCount; ++i) {
      // A negative dump place keeps a field out of the dump.
      if (kCapabilityFields[i].word == block.word && kCapabilityFields[i].dumpPlace >= 0) fields.push_back(i);
    }
    std::sort(fields.begin(), fields.end(),
              [](size_t a, size_t b) { return kCapabilityFields[a].dumpPlace < kCapabilityFields[b].dumpPlace; });

    lines.push_back(std::string("ZVCAPI::++++") + block.title + " Capability++++.");
    for (size_t i : fields) {
      const std::string label = std::string(kCapabilityFields[i].key) + ":";
      char line[128];
      // Lines longer than 127 characters are cut short by snprintf.
      std::snprintf(line, sizeof line, "ZVCAPI::%-*s%d", block.valueColumn - kPrefixLength, label.c_str(),
                    static_cast<int>(cap.Get(static_cast<CapField>(i))));
      lines.push_back(line);
    }
    lines.push_back(std::string("ZVCAPI::----") + block.title + " Capability----.");
  }
  return lines;
}

}  // namespace zvc
