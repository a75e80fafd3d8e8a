/*
 * Maps a camera's capability record to and from named sections of the settings file. Section names
 * combine the model name, a version word and the stage suffix. ApplyCapabilityOverrides reads one
 * section into the record, keeping each value whose key is absent. WriteCapabilitySection writes
 * every key of the section back with the values in use. The pixel clock lives only in the base
 * section, and it is parsed and formatted without the process locale.
 */
#include "device/capability/capability_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "support/ini.h"
#include "device/capability/capability_model_names.h"

namespace zvc {

namespace {
constexpr const char* kPixelClockKey = "fPixClkMHz";
}  // namespace

std::string CapabilitySectionName(int deviceType, uint16_t version, CapSection section) {
  char name[96];
  // The version word splits into its high and low bytes: 0x0316 gives "3.22". snprintf cuts a name
  // longer than 95 characters.
  std::snprintf(name, sizeof name, "%s_%d.%d_%s", DeviceModelName(deviceType).c_str(), version >> 8, version & 0xFF,
                section == CapSection::Base ? "CAP_BASE" : "CAP_FPGA");
  return name;
}

std::string FormatPixelClock(float mhz) {
  char text[64];
  // std::to_chars with fixed format and precision 3 ignores the locale: 48.0 gives "48.000".
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, mhz, std::chars_format::fixed, 3);
  return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0.000");
}

std::optional<float> ParsePixelClock(const std::string& text) {
  const char* first = text.c_str();
  const char* last = first + text.size();
  // std::from_chars accepts no leading '+' and no leading blanks, so one '+' is skipped here by
  // hand; " 48" is still rejected.
  if (first != last && *first == '+') ++first;
  float mhz = 0.0f;
  const std::from_chars_result r = std::from_chars(first, last, mhz, std::chars_format::general);
  // from_chars stops at the first character that is not part of the number, so "48.5MHz" gives
  // 48.5. Parsed "inf" or "nan" fails the isfinite test, and so does any value outside
  // kMinPixelClockMHz..kMaxPixelClockMHz.
  if (r.ec != std::errc() || !std::isfinite(mhz) || mhz < kMinPixelClockMHz || mhz > kMaxPixelClockMHz) {
    return std::nullopt;
  }
  return mhz;
}

bool ApplyCapabilityOverrides(const platform::PrivateProfile& ini, const std::string& sectionName, CapSection section,
                              DeviceCapability& cap, std::string* rejectedClock) {
  const char* name = sectionName.c_str();
  bool clockAccepted = true;
  if (section == CapSection::Base) {
    // Absent and empty values both keep the clock as it is.
    const std::string text = ini.GetString(name, kPixelClockKey, "");
    if (!text.empty()) {
      if (const std::optional<float> mhz = ParsePixelClock(text)) {
        cap.m_fPixClkMHz = *mhz;
      } else {
        clockAccepted = false;
        if (rejectedClock != nullptr) *rejectedClock = text;
      }
    }
  }
  for (size_t i = 0; i < kCapabilityFieldCount; ++i) {
    const CapabilityField& field = kCapabilityFields[i];
    if (field.section != section) continue;
    const CapField id = static_cast<CapField>(i);
    // The current value is the default GetInt returns, which is how an absent key keeps the preset
    // or earlier value.
    const int current = static_cast<int>(cap.Get(id));
    cap.Set(id, static_cast<uint32_t>(ini.GetInt(name, field.key, current)));
  }
  return clockAccepted;
}

bool WriteCapabilitySection(const CIni& ini, const std::string& sectionName, CapSection section,
                            const DeviceCapability& cap) {
  const char* name = sectionName.c_str();
  bool written = true;
  if (section == CapSection::Base) {
    // The write comes before "&& written", so each key is still written after an earlier write has
    // failed; the result only records that some write failed.
    written = ini.WriteString(name, kPixelClockKey, FormatPixelClock(cap.m_fPixClkMHz).c_str()) && written;
  }
  for (size_t i = 0; i < kCapabilityFieldCount; ++i) {
    const CapabilityField& field = kCapabilityFields[i];
    if (field.section != section) continue;
    const std::string value = std::to_string(cap.Get(static_cast<CapField>(i)));
    written = ini.WriteString(name, field.key, value.c_str()) && written;
  }
  return written;
}

}  // namespace zvc
