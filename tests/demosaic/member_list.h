// The 139 exported members, listed by name, with their axes read back from
// the name. Tests run tables over this list instead of one test per member.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ZVCCfa.h"

namespace zvc_test {

// Interpolation family as Describe reads it from the name; kGrey covers every name with _Gray.
enum class Family {
  kNearest,
  kGrey,
  kBilinear,
  kFastBilinear,
  kEdgeSensing1,
  kEdgeSensing2,
  kLaplacian,
  kSmoothHue,
};

using Colour8 = int (*)(uint8_t*, int, int, uint8_t*, uint16_t);
using Grey8 = int (*)(uint8_t*, int, int, uint8_t*);
using Colour16 = int (*)(uint16_t*, int, int, uint16_t*, uint16_t);
using Grey16 = int (*)(uint16_t*, int, int, uint16_t*);

// One exported conversion: its name, the axes Describe reads from that name, and exactly one
// function pointer set by WithFunction, which Call dispatches on.
struct Member {
  // The exported symbol as spelt, which MemberNamed and TwinOf look up and edit.
  std::string name;
  // Overwritten by Describe for every listed member.
  Family family = Family::kNearest;
  std::string pattern;  // "RGGB", "BGGR", "GRBG" or "GBRG"
  // True for both _Flip and _FlipMirror names, since "_Flip" is a prefix of "_FlipMirror".
  bool flip = false;
  bool mirror = false;
  // "_RGB" is not a substring of "_RGGB", so the pattern never sets this.
  bool rgb = false;
  bool wide = false;  // 16-bit samples and elements
  // ZVC_MEMBER sets only the pointer whose type matches the function's signature; the other three
  // stay nullptr.
  Colour8 colour8 = nullptr;
  Grey8 grey8 = nullptr;
  Colour16 colour16 = nullptr;
  Grey16 grey16 = nullptr;

  bool grey() const { return family == Family::kGrey; }
  // Bytes per sample, in both the mosaic and the output.
  size_t sampleBytes() const { return wide ? 2 : 1; }
};

// gtest prints parameters through this.
inline void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

// Plain substring test; the order of the checks in Describe relies on it matching anywhere in the
// name.
inline bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Axes from the name alone, so that a wrapper wired to the wrong axes shows.
inline Member Describe(const char* name) {
  Member m;
  m.name = name;
  const std::string n = name;
  // Checked first because grey names also contain "NearestNeighbor".
  if (Has(n, "_Gray")) {
    m.family = Family::kGrey;
  } else if (Has(n, "NearestNeighbor")) {
    m.family = Family::kNearest;
  } else if (Has(n, "FastBilinear")) {
    m.family = Family::kFastBilinear;
  } else if (Has(n, "Bilinear")) {
    m.family = Family::kBilinear;
  } else if (Has(n, "EdgeSensing1")) {
    m.family = Family::kEdgeSensing1;
  } else if (Has(n, "EdgeSensing2")) {
    m.family = Family::kEdgeSensing2;
  } else if (Has(n, "Laplacian")) {
    m.family = Family::kLaplacian;
  } else {
    // Any name matching none of the checks above is taken as smooth hue.
    m.family = Family::kSmoothHue;
  }
  // Each listed name contains one pattern; if several matched, the last in this order would win.
  for (const char* p : {"RGGB", "BGGR", "GRBG", "GBRG"}) {
    if (Has(n, p)) m.pattern = p;
  }
  m.flip = Has(n, "_Flip");
  m.mirror = Has(n, "Mirror");
  m.rgb = Has(n, "_RGB");
  m.wide = Has(n, "_16Bits");
  return m;
}

// Overloads chosen by the pointer type of &fn, so each function lands in the field of its own
// signature.
inline Member WithFunction(Member m, Colour8 f) {
  m.colour8 = f;
  return m;
}
inline Member WithFunction(Member m, Grey8 f) {
  m.grey8 = f;
  return m;
}
inline Member WithFunction(Member m, Colour16 f) {
  m.colour16 = f;
  return m;
}
inline Member WithFunction(Member m, Grey16 f) {
  m.grey16 = f;
  return m;
}

// Stringising fn gives Describe the exact symbol name, so name and pointer come from one token and
// cannot disagree.
#define ZVC_MEMBER(fn) WithFunction(Describe(#fn), &fn)

inline const std::vector<Member>& AllMembers() {
  // Built once on first call; the references handed out by AllMembers and MemberNamed stay valid
  // for the whole run.
  static const std::vector<Member> members = {
      ZVC_MEMBER(ZVCCFA_Bilinear_BGGR),
      ZVC_MEMBER(ZVCCFA_Bilinear_BGGR_Flip),
      ZVC_MEMBER(ZVCCFA_Bilinear_GBRG),
      ZVC_MEMBER(ZVCCFA_Bilinear_GBRG_Flip),
      ZVC_MEMBER(ZVCCFA_Bilinear_GRBG),
      ZVC_MEMBER(ZVCCFA_Bilinear_GRBG_Flip),
      ZVC_MEMBER(ZVCCFA_Bilinear_RGGB),
      ZVC_MEMBER(ZVCCFA_Bilinear_RGGB_Flip),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_BGGR),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_BGGR_Flip),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_GBRG),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_GBRG_Flip),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_GRBG),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_GRBG_Flip),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_RGGB),
      ZVC_MEMBER(ZVCCFA_EdgeSensing1_RGGB_Flip),
      ZVC_MEMBER(ZVCCFA_EdgeSensing2_RGGB),
      ZVC_MEMBER(ZVCCFA_EdgeSensing2_RGGB_Flip),
      ZVC_MEMBER(ZVCCFA_FastBilinear_BGGR),
      ZVC_MEMBER(ZVCCFA_FastBilinear_BGGR_Flip),
      ZVC_MEMBER(ZVCCFA_FastBilinear_GBRG),
      ZVC_MEMBER(ZVCCFA_FastBilinear_GBRG_Flip),
      ZVC_MEMBER(ZVCCFA_FastBilinear_GRBG),
      ZVC_MEMBER(ZVCCFA_FastBilinear_GRBG_Flip),
      ZVC_MEMBER(ZVCCFA_FastBilinear_RGGB),
      ZVC_MEMBER(ZVCCFA_FastBilinear_RGGB_Flip),
      ZVC_MEMBER(ZVCCFA_Laplacian2_RGGB),
      ZVC_MEMBER(ZVCCFA_Laplacian_BGGR),
      ZVC_MEMBER(ZVCCFA_Laplacian_BGGR_Flip),
      ZVC_MEMBER(ZVCCFA_Laplacian_GBRG),
      ZVC_MEMBER(ZVCCFA_Laplacian_GBRG_Flip),
      ZVC_MEMBER(ZVCCFA_Laplacian_GRBG),
      ZVC_MEMBER(ZVCCFA_Laplacian_GRBG_Flip),
      ZVC_MEMBER(ZVCCFA_Laplacian_RGGB),
      ZVC_MEMBER(ZVCCFA_Laplacian_RGGB_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_FlipMirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_FlipMirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Flip_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Flip_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Gray_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Mirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_Mirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_BGGR_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_FlipMirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_FlipMirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Flip_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Flip_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Gray_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Mirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_Mirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GBRG_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_FlipMirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_FlipMirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Flip_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Flip_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Gray_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Mirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_Mirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_GRBG_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_FlipMirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_FlipMirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Flip_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Flip_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_Flip),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_Flip_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Mirror),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Mirror_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_RGB),
      ZVC_MEMBER(ZVCCFA_NearestNeighbor_RGGB_RGB_16Bits),
      ZVC_MEMBER(ZVCCFA_SmoothHue_BGGR),
      ZVC_MEMBER(ZVCCFA_SmoothHue_BGGR_Flip),
      ZVC_MEMBER(ZVCCFA_SmoothHue_GBRG),
      ZVC_MEMBER(ZVCCFA_SmoothHue_GBRG_Flip),
      ZVC_MEMBER(ZVCCFA_SmoothHue_GRBG),
      ZVC_MEMBER(ZVCCFA_SmoothHue_GRBG_Flip),
      ZVC_MEMBER(ZVCCFA_SmoothHue_RGGB),
      ZVC_MEMBER(ZVCCFA_SmoothHue_RGGB_Flip),
  };
  return members;
}

#undef ZVC_MEMBER

// Calls a member on byte buffers; raw and out hold samples of the member's width.
inline int Call(const Member& m, void* raw, int w, int h, void* out, int bitCount) {
  // Tried in order colour8, grey8, colour16, grey16; bitCount is narrowed to uint16_t for colour
  // members and dropped for grey ones.
  if (m.colour8)
    return m.colour8(static_cast<uint8_t*>(raw), w, h, static_cast<uint8_t*>(out), static_cast<uint16_t>(bitCount));
  if (m.grey8) return m.grey8(static_cast<uint8_t*>(raw), w, h, static_cast<uint8_t*>(out));
  if (m.colour16)
    return m.colour16(static_cast<uint16_t*>(raw), w, h, static_cast<uint16_t*>(out), static_cast<uint16_t>(bitCount));
  // Reached when none of the other three pointers is set.
  return m.grey16(static_cast<uint16_t*>(raw), w, h, static_cast<uint16_t*>(out));
}

// Linear search by exact name; the first match wins.
inline const Member& MemberNamed(const std::string& name) {
  for (const Member& m : AllMembers()) {
    if (m.name == name) return m;
  }
  // A misspelt name in a table throws a std::string, which gtest reports as an exception in the
  // test that looked it up.
  throw std::string("no member ") + name;
}

}  // namespace zvc_test
