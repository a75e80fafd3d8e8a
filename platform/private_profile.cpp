/*
 * Reads and writes section/key/value text files. Reading loads the file once through ReadSmallFile
 * into a vector of lines kept by PrivateProfile, and FindValue scans that snapshot for the first
 * section and key matching by case-insensitive name; the free Get functions load afresh on each
 * call. Writing runs WithKey inside RewriteFileLocked, so the current text is read under the lock,
 * edited in memory and saved whole.
 */
#include "platform/private_profile.h"

#include <strings.h>

#include <optional>
#include <sstream>
#include <vector>

#include "platform/files/files.h"

namespace zvc::platform {

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Splits on LF and drops one trailing CR, so LF and CRLF files read alike; a final line break adds
// no empty line, since getline stops at the end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The file's lines, when it is a regular file of at most kMaxProfileBytes
// (a missing file has none). False, with the reason, otherwise.
bool ReadLines(const char* path, std::vector<std::string>* lines, std::string* problem) {
  std::string text;
  const bool ok = ReadSmallFile(path, kMaxProfileBytes, &text, problem);
  *lines = SplitLines(text);
  return ok;
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  // Example: "  [ Cam ] ; x" gives "Cam", whatever follows ']' is ignored, and "[]" gives an empty
  // name.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// "key = value" -> key, value; nullopt for lines without '=' or comments.
std::optional<std::pair<std::string, std::string>> KeyValue(const std::string& line) {
  const std::string t = Trim(line);
  // Example: " gain = 12 = x" gives key "gain" and value "12 = x", split at the first '='.
  if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return std::make_pair(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
}

std::optional<std::string> FindValue(const char* section, const char* key, const std::vector<std::string>& lines) {
  if (section == nullptr || key == nullptr) return std::nullopt;
  bool inSection = false;
  for (const std::string& line : lines) {
    // Once a matching section has begun, any later section header, matching or not, ends the
    // search, so a repeated section further down is never read.
    if (auto name = SectionName(line)) {
      // The first matching section is the one that counts.
      if (inSection) return std::nullopt;
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto kv = KeyValue(line); kv && SameName(kv->first, key)) return kv->second;
  }
  return std::nullopt;
}

}  // namespace

PrivateProfile PrivateProfile::Load(const char* path) {
  PrivateProfile profile;
  // A missing file succeeds with no lines and no problem; any other failure keeps the problem text
  // and leaves no lines.
  if (path != nullptr && !ReadLines(path, &profile.m_lines, &profile.m_problem)) profile.m_lines.clear();
  return profile;
}

int PrivateProfile::GetInt(const char* section, const char* key, int defaultValue) const {
  const std::optional<std::string> value = FindValue(section, key, m_lines);
  if (!value || value->empty()) return defaultValue;
  // Leading sign and digits only; anything else ends the number.
  const char* p = value->c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  // Example: "-1" gives -1, whose 32-bit form 0xFFFFFFFF casts back to -1; "4294967297" saturates
  // to 0xFFFFFFFF and also reads -1; "12ab" gives 12; "abc" gives 0.
  long long result = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    result = result * 10 + (*p - '0');
    if (result > 0xFFFFFFFFLL) result = 0xFFFFFFFFLL;  // saturate; wraps like a 32-bit value below
  }
  if (negative) result = -result;
  return static_cast<int>(static_cast<uint32_t>(result));
}

std::string PrivateProfile::GetString(const char* section, const char* key, const char* defaultValue) const {
  const std::optional<std::string> value = FindValue(section, key, m_lines);
  // A key present with an empty value gives the empty string, not the default.
  if (value) return *value;
  return defaultValue != nullptr ? std::string(defaultValue) : std::string();
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
  return PrivateProfile::Load(path).GetInt(section, key, defaultValue);
}

std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, const char* path) {
  return PrivateProfile::Load(path).GetString(section, key, defaultValue);
}

namespace {

// The settings text with the key set in its section.
std::string WithKey(const std::string& current, const char* section, const char* key, const char* value) {
  std::vector<std::string> lines = SplitLines(current);
  const std::string newLine = std::string(key) + "=" + (value != nullptr ? value : "");
  bool inSection = false;
  bool sectionSeen = false;
  size_t insertAt = lines.size();
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (auto name = SectionName(lines[i])) {
      if (inSection) break;  // end of the first matching section: append the key there
      inSection = SameName(*name, section);
      if (inSection) {
        sectionSeen = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (auto kv = KeyValue(lines[i]); kv && SameName(kv->first, key)) {
      lines[i] = newLine;
      done = true;
    } else if (!Trim(lines[i]).empty()) {
      // insertAt follows the section's last non-blank line, so blank separator lines stay below a
      // newly inserted key.
      insertAt = i + 1;
    }
  }
  if (!done) {
    if (sectionSeen) {
      // Example: lines [a], x=1, blank, [b] with key y set in a become [a], x=1, y=..., blank,
      // [b].
      lines.insert(lines.begin() + static_cast<long>(insertAt), newLine);
    } else {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(newLine);
    }
  }

  std::ostringstream text;
  // Every line, the last included, ends in CRLF whatever endings the file had.
  for (const std::string& line : lines) text << line << "\r\n";
  return text.str();
}

}  // namespace

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
  if (section == nullptr || key == nullptr || path == nullptr) return false;
  // edit runs before RewriteFileLocked returns, so capturing by reference is enough; a file over
  // kMaxProfileBytes is left unchanged and the write returns false.
  return RewriteFileLocked(path, kMaxProfileBytes,
                           [&](const std::string& current) { return WithKey(current, section, key, value); });
}

}  // namespace zvc::platform
