// The loaders of table files and parameter blocks under a seeded random
// mutator: valid files, then bytes changed, fields set to edge values, the
// file cut or extended. Each run is bounded and repeatable (fixed seeds);
// under the sanitizers it shows any read past a buffer or undefined value.
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "ZVCApi.h"
#include "common/lut_file_bytes.h"
#include "device/device_fixture.h"
#include "device/storage/lut_file.h"

namespace {

using zvc::CDevice;
using zvc::LutFileRules;
using zvc::LutFileTable;
using zvc::LutKind;
using zvc::ParamBlock;

using Bytes = std::vector<uint8_t>;

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : m_random(seed) {}

  // One to four changes; the header's fields (the first `header` bytes) are
  // hit more often than the rest.
  Bytes Mutate(Bytes bytes, size_t header) {
    const int changes = Pick(1, 4);
    for (int i = 0; i < changes; ++i) {
      switch (Pick(0, 5)) {
        case 0:  // a random byte anywhere
          if (!bytes.empty()) bytes[Index(bytes.size())] = static_cast<uint8_t>(Pick(0, 255));
          break;
        case 1:  // a random byte in the header
          if (!bytes.empty()) bytes[Index(std::min(header, bytes.size()))] = static_cast<uint8_t>(Pick(0, 255));
          break;
        case 2: {  // an edge value over four header bytes
          static const uint32_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x1000, 0x1001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
          const uint32_t v = kEdges[Index(sizeof kEdges / sizeof kEdges[0])];
          const size_t at = Index(header);
          for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
          break;
        }
        case 3:  // cut
          bytes.resize(Index(bytes.size() + 1));
          break;
        case 4:  // extend
          bytes.insert(bytes.end(), Index(64) + 1, static_cast<uint8_t>(Pick(0, 255)));
          break;
        default:  // flip a bit
          if (!bytes.empty()) bytes[Index(bytes.size())] ^= static_cast<uint8_t>(1u << Pick(0, 7));
          break;
      }
    }
    return bytes;
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  size_t Index(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

 private:
  std::mt19937 m_random;
};

// The bytes as a read-only stream, as the loaders get a file.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> Stream(Bytes& bytes) {
  static uint8_t none = 0;
  void* data = bytes.empty() ? &none : bytes.data();
  return {fmemopen(data, bytes.size(), "rb"), &std::fclose};
}

TEST(FileLoaderFuzz, TableFilesGiveATableOrACode) {
  const std::vector<Bytes> seeds = {
      zvc_test::LutFileBytes({'A', 12, 0, 4096}, zvc_test::TableValues(4096, 1, 0xFF)),
      zvc_test::LutFileBytes({'A', 10, 3, 1024}, zvc_test::TableValues(1024, 2, 0xFF)),
      zvc_test::LutFileBytes({'C', 12, 1, 4096}, zvc_test::TableValues(4096, 3, 0xFFFF)),
      zvc_test::LutFileBytes({'C', 8, 0, 256}, zvc_test::TableValues(256, 4, 0xFFFF)),
  };
  const LutFileRules rules[] = {
      {LutKind::kLut, -6}, {LutKind::kGamma, -6}, {LutKind::kLut, -6, 12}, {LutKind::kGamma, -1, 12}};
  const std::set<int> codes = {1, -1, -6, -8, -15};
  Mutator mutator(20261214);
  int accepted = 0;
  for (int run = 0; run < 4000; ++run) {
    Bytes file = mutator.Mutate(seeds[static_cast<size_t>(run) % seeds.size()], 32);
    const LutFileRules& r = rules[mutator.Index(4)];
    auto stream = Stream(file);
    ASSERT_NE(stream, nullptr);
    LutFileTable table;
    table.values.assign(3, 0xABCD);
    const int ret = zvc::ReadLutFile(stream.get(), r, &table);
    ASSERT_TRUE(codes.count(ret)) << "run " << run << " answered " << ret;
    if (ret != 1) {
      ASSERT_EQ(table.values.size(), 3u) << "run " << run;  // a refused file leaves the table alone
      continue;
    }
    ++accepted;
    ASSERT_EQ(table.values.size(), size_t{1} << table.bitDepth);
    ASSERT_LE(table.values.size(), 4096u);
    if (r.requiredDepth >= 0) {
      ASSERT_EQ(static_cast<int>(table.bitDepth), r.requiredDepth);
    }
    if (r.kind == LutKind::kLut) {
      for (uint16_t v : table.values) {
        ASSERT_LE(v, 0xFF);
      }
    }
  }
  EXPECT_GT(accepted, 0);  // the mutations leave some files whole
}

class ParamFuzz : public DeviceTest {};

// Parameter files of any content: only whole blocks are applied, and an
// applied block of any values leaves a device that still answers.
TEST_F(ParamFuzz, ParameterFilesAndBlocksOfAnyContent) {
  CDevice* d = Build(0, 86, 17, 0x1418, 0x1803);
  ASSERT_NE(d, nullptr);
  ParamBlock valid{};
  ASSERT_EQ(d->CollectParam(&valid), 1);
  const auto* start = reinterpret_cast<const uint8_t*>(&valid);
  const Bytes seed(start, start + sizeof valid);
  Mutator mutator(1117);
  int applied = 0;
  for (int run = 0; run < 2000; ++run) {
    Bytes file = mutator.Mutate(seed, sizeof valid);
    if (run % 2 == 0 && file.size() >= 4) {
      // Half the runs: a header the apply takes over a body of random values.
      for (int k = mutator.Pick(0, 24); k > 0; --k) {
        file[mutator.Index(file.size())] = static_cast<uint8_t>(mutator.Pick(0, 255));
      }
      file[0] = 0x50;
      file[1] = 0x53;
      file[2] = static_cast<uint8_t>(mutator.Pick(3, 12));
      file[3] = 1;
    }
    auto stream = Stream(file);
    ASSERT_NE(stream, nullptr);
    ParamBlock block{};
    std::memset(&block, 0xEE, sizeof block);
    const int read = zvc::ReadParamFile(stream.get(), &block);
    ASSERT_TRUE(read == 1 || read == -8) << "run " << run;
    if (read != 1) {
      ASSERT_LT(file.size(), sizeof valid) << "run " << run;
      continue;
    }
    const int ret = d->ApplyParam(block);
    ASSERT_TRUE(ret == 1 || ret == -9) << "run " << run << " answered " << ret;
    applied += ret == 1;
  }
  EXPECT_GT(applied, 0);
  // Still a working camera: the settings can be collected and set again.
  ParamBlock after{};
  EXPECT_EQ(d->CollectParam(&after), 1);
  EXPECT_EQ(d->ApplyParam(valid), 1);
}

}  // namespace
