// The register dump each sensor group writes to the camera log when the
// camera is set up: the registers it lists, where the values start, and
// whether a line of equals signs closes it.
#include <string>
#include <vector>

#include "api/probe_runner.h"

namespace {

// One sensor group's register dump as ReadDump finds it: the lines between its head and tail
// markers, and the line after the tail. `next` stays empty when the tail is the last kept line or
// is missing.
struct Dump {
  std::vector<std::string> lines;  // between the head and the tail line
  std::string next;                // the line after the tail
};

// The dump of `group` in a camera log, each line from "ZVCAPI::" on.
Dump ReadDump(const std::string& log, const std::string& group) {
  // Only log lines that hold "ZVCAPI::" or a run of "=====" are kept. Each is cut to start at that
  // text, so whatever precedes it on the line plays no part in the comparisons.
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    size_t text = line.find("ZVCAPI::");
    // A line of equals signs has no "ZVCAPI::", so it is kept by this second search; that lets
    // `next` be the closing rule.
    if (text == std::string::npos) text = line.find("=====");
    if (text == std::string::npos) continue;
    line = line.substr(text);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  Dump dump;
  // The markers are built from the group, so the dumps of other groups in the same log are passed
  // over. For "AR0130" the head is "ZVCAPI::++++ZVCLOG_OUTPUT_AR0130_RELATE_REG_VALUE++++.".
  const std::string head = "ZVCAPI::++++ZVCLOG_OUTPUT_" + group + "_RELATE_REG_VALUE++++.";
  const std::string tail = "ZVCAPI::----ZVCLOG_OUTPUT_" + group + "_RELATE_REG_VALUE----.";
  size_t i = 0;
  while (i < lines.size() && lines[i] != head) ++i;
  // With no head, i ends at lines.size() and the ++i skips past it, so nothing is collected. With
  // no tail, every line after the head is collected.
  for (++i; i < lines.size() && lines[i] != tail; ++i) dump.lines.push_back(lines[i]);
  // `next` needs a line after the tail's index. If the tail is the last line, or i ran past the
  // end, it stays empty.
  if (i + 1 < lines.size()) dump.next = lines[i + 1];
  return dump;
}

// Pads `label` with spaces so that `value` starts at index `valueColumn`. For
// "ZVCAPI::AR0130REG_X_ADDR_START:" (31 characters) and column 43, that is 12 spaces. The label
// must be no longer than valueColumn.
std::string Line(const std::string& label, int valueColumn, const char* value) {
  return label + std::string(static_cast<size_t>(valueColumn) - label.size(), ' ') + value;
}

TEST(SensorDumps, EachGroupListsItsRegistersInItsOwnLayout) {
  // Logging is on at the lowest level, so the dumps written while the cameras are set up reach the
  // camera logs.
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  // Five cameras at indexes 0 to 4, each of one type with its own serial. Each camera's log is
  // then named from type and serial, which the `log` prefixes below match, e.g. type 17 serial 1
  // gives "ZVCLOG_17_1_".
  copy.Run(
      "plug 0 17 1 2072 6147 plug 1 58 2 2072 6147 plug 2 108 3 2072 6147 plug 3 111 4 2072 6147 "
      "plug 4 117 5 2072 6147 init uninit");
  const std::string folder = copy.Dir() + "/ZVCApiLog";
  // The closing rule is compared whole: exactly 59 equals signs.
  const std::string rule(59, '=');
  const struct {
    const char* log;
    const char* group;
    size_t count;
    // `at` and `expected` run in parallel: dump.lines[at[i]] must equal expected[i] exactly,
    // padding included. `count` is the dump's full number of lines.
    std::vector<size_t> at;  // lines checked whole
    std::vector<std::string> expected;
    bool closingRule;
  } cases[] = {
      {"ZVCLOG_17_1_",
       "AR0130",
       26,
       {0, 6, 21, 25},
       {Line("ZVCAPI::AR0130REG_X_ADDR_START:", 43, "0x0000"), "ZVCAPI::AR0130REG_COARSE_INTEGRATION_TIME: 0x0133",
        Line("ZVCAPI::AR0130REG_DIGITAL_TEST:", 43, "0x0000"), Line("ZVCAPI::AR0130REG_AE_ROI_Y_SIZE:", 43, "0x03c0")},
       false},
      {"ZVCLOG_58_2_",
       "EV76C560",
       19,
       {0, 18},
       {Line("ZVCAPI::EV76C560REG_LINE_CFG:", 43, "0x0123"), Line("ZVCAPI::EV76C560REG_PRG_OSC:", 43, "0x0040")},
       false},
      {"ZVCLOG_108_3_",
       "ISG4006",
       12,
       {5, 10},
       {Line("ZVCAPI::ISG4006REG_ADC_RGE_GAINCTRL_LSB:", 42, "0x0034"),
        Line("ZVCAPI::ISG4006REG_EXP_TIME3:", 42, "0x00a8")},
       true},
      {"ZVCLOG_111_4_", "ISG4006A", 9, {8}, {Line("ZVCAPI::ISG4006AREG_MIRROR:", 43, "0x0000")}, true},
      {"ZVCLOG_117_5_",
       "ISG1307",
       10,
       {0, 9},
       {Line("ZVCAPI::ISG1307REG_START1_LSB:", 42, "0x0000"), Line("ZVCAPI::ISG1307REG_MODE:", 42, "0x0001")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    const std::vector<std::string> logs = LibraryCopy::Files(folder, c.log);
    // Exactly one log per camera prefix, so logs[0] is that camera's log.
    ASSERT_EQ(logs.size(), 1u);
    const Dump dump = ReadDump(LibraryCopy::ReadFile(folder + "/" + logs[0]), c.group);
    // The size is asserted before the `at` indexes are used, so a short dump stops the case
    // instead of being read out of range.
    ASSERT_EQ(dump.lines.size(), c.count);
    for (size_t i = 0; i < c.at.size(); ++i) EXPECT_EQ(dump.lines[c.at[i]], c.expected[i]);
    // A closing rule is expected only for the ISG4006 and ISG4006A cases; for the others, the line
    // after the tail must be something else.
    EXPECT_EQ(dump.next == rule, c.closingRule) << dump.next;
  }
}

}  // namespace
