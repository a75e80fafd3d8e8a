/*
 * Logs one error-level line saying why a save failed; an empty reason becomes a generic phrase.
 */
#include "pipeline/files/save_failure_log.h"

#include "support/log.h"

namespace zvc {

namespace {
constexpr int kErrorLevel = 9;
}  // namespace

void LogSaveFailure(const std::string& problem) {
  ZVCLOG_Print(UserCallLog(), kErrorLevel, "ZVCAPI:: ** file not saved: %s",
               problem.empty() ? "it was not completed" : problem.c_str());
}

}  // namespace zvc
