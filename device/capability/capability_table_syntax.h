// The small notation the preset tables are written in, read at compile
// time so that a table reads like a list of device types and versions:
//   Types("0, 1, 3 to 5")                 device types
//   Fw("2.3, 3.22")  Fpga("8.*")          firmware or FPGA versions
//   Fpga("1.0 and later")  Fw("2.0 to 3.*")
//   Fpga("0.*") & Fw("3.2")               both must hold
// A version is "major.minor" or "major.*" (every minor of that major). A
// malformed text stops the compilation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc::capability_table {

namespace detail {

struct Cursor {
  const char* p;

  constexpr void SkipBlanks() {
    while (*p == ' ') ++p;
  }
  constexpr bool Eat(const char* word) {
    const char* q = p;
    for (; *word != '\0'; ++word, ++q) {
      if (*q != *word) return false;
    }
    p = q;
    return true;
  }
  constexpr int Number(int max) {
    if (*p < '0' || *p > '9') throw "a number was expected";
    int n = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + (*p++ - '0');
      if (n > max) throw "number out of range";
    }
    return n;
  }
  // Moves past a comma between items; false at the end of the text.
  constexpr bool NextItem() {
    SkipBlanks();
    if (*p == '\0') return false;
    if (*p != ',') throw "a comma was expected";
    ++p;
    return true;
  }
};

}  // namespace detail

// A set of device types 0..255.
struct TypeSet {
  uint64_t bits[4] = {};

  constexpr bool Has(int type) const { return type >= 0 && type < 256 && ((bits[type >> 6] >> (type & 63)) & 1) != 0; }
};

constexpr TypeSet Types(const char* text) {
  TypeSet set;
  detail::Cursor c{text};
  do {
    c.SkipBlanks();
    const int first = c.Number(255);
    int last = first;
    c.SkipBlanks();
    if (c.Eat("to")) {
      c.SkipBlanks();
      last = c.Number(255);
    }
    if (last < first) throw "empty type range";
    for (int t = first; t <= last; ++t) set.bits[t >> 6] |= uint64_t{1} << (t & 63);
  } while (c.NextItem());
  return set;
}

// A version word: major in the high byte, minor in the low byte.
constexpr uint16_t Version(int major, int minor) { return static_cast<uint16_t>(major << 8 | minor); }

// Ranges of version words; an empty set places no condition.
struct VersionSet {
  struct Range {
    uint16_t first = 0;
    uint16_t last = 0;
  };
  static constexpr size_t kCapacity = 6;
  Range ranges[kCapacity] = {};
  uint8_t count = 0;

  constexpr bool Empty() const { return count == 0; }
  constexpr bool Has(uint16_t version) const {
    for (size_t i = 0; i < count; ++i) {
      if (version >= ranges[i].first && version <= ranges[i].last) return true;
    }
    return false;
  }
};

namespace detail {
// "M.m" is one version; "M.*" spans minors 0..255.
constexpr VersionSet::Range ReadVersion(Cursor& c) {
  c.SkipBlanks();
  const int major = c.Number(255);
  if (!c.Eat(".")) throw "a version needs major.minor";
  if (c.Eat("*")) return {Version(major, 0), Version(major, 255)};
  const int minor = c.Number(255);
  return {Version(major, minor), Version(major, minor)};
}
}  // namespace detail

constexpr VersionSet Versions(const char* text) {
  VersionSet set;
  detail::Cursor c{text};
  do {
    VersionSet::Range range = detail::ReadVersion(c);
    c.SkipBlanks();
    if (c.Eat("to")) {
      range.last = detail::ReadVersion(c).last;
    } else if (c.Eat("and later")) {
      range.last = 0xFFFF;
    }
    if (range.last < range.first) throw "empty version range";
    if (set.count == VersionSet::kCapacity) throw "too many versions in one list";
    set.ranges[set.count++] = range;
  } while (c.NextItem());
  return set;
}

// The condition of a version variant: firmware and FPGA versions (an empty
// set for either means any).
struct When {
  VersionSet firmware;
  VersionSet fpga;

  constexpr bool Unused() const { return firmware.Empty() && fpga.Empty(); }
  constexpr bool Matches(uint16_t firmwareVersion, uint16_t fpgaVersion) const {
    return !Unused() && (firmware.Empty() || firmware.Has(firmwareVersion)) && (fpga.Empty() || fpga.Has(fpgaVersion));
  }
};

constexpr When Fw(const char* text) { return {Versions(text), {}}; }
constexpr When Fpga(const char* text) { return {{}, Versions(text)}; }
constexpr When operator&(const When& a, const When& b) {
  if ((!a.firmware.Empty() && !b.firmware.Empty()) || (!a.fpga.Empty() && !b.fpga.Empty())) {
    throw "combine one firmware and one FPGA condition";
  }
  return {a.firmware.Empty() ? b.firmware : a.firmware, a.fpga.Empty() ? b.fpga : a.fpga};
}

// One value that replaces the row's value when its condition holds; the
// first variant that holds wins.
template <class Word>
struct Variant {
  When when;
  Word value;
};

// A preset row: the device types it covers, the value for every version,
// and the versions that take another value.
template <class Word>
struct PresetRow {
  static constexpr size_t kMaxVariants = 6;
  TypeSet types;
  Word value;
  Variant<Word> variants[kMaxVariants] = {};
};

}  // namespace zvc::capability_table
