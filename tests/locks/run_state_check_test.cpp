// The state of a camera's runs, built as the checked builds build it: a
// transition from a state it does not start from aborts, naming the rule
// it broke.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pipeline/preview/run_state.h"
#include "platform/sync/lock_order.h"

#if !ZVC_LOCK_ORDER_CHECKED
#error "this program tests the checks of the checked builds: build it with ZVC_LOCK_ORDER_CHECK=1"
#endif

namespace {

using zvc::RunState;

TEST(RunStateCheckDeathTest, ATransitionFromAnotherStateAbortsNamingItsRule) {
  const struct {
    const char* rule;
    std::function<void(RunState&)> transitions;
  } cases[] = {
      {"only a running preview begins to stop", [](RunState& s) { s.BeginStop(); }},
      {"a preview run starts only from stopped",
       [](RunState& s) {
         s.StartRun(false);
         s.StartRun(false);
       }},
      {"the acquisition starts only beside no run",
       [](RunState& s) {
         s.StartRun(false);
         s.BeginAcquisition();
       }},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          RunState state;
          c.transitions(state);
        },
        std::string("run state: ") + c.rule);
  }
}

}  // namespace
