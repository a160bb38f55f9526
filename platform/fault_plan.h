// fault_plan.h — planned failures of platform services, for tests.
//
// A test asks that the call of one step fail once, after `skip` more calls of that step have
// passed; the service asks `fails_now(step)` at the top of each call. Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>

template <std::size_t StepCount>
struct FaultPlan {
  struct Plan {
    bool armed;     // a failure is planned for this step
    uint32_t skip;  // calls still to pass before it
  };
  Plan plans[StepCount] = {};

  void fail_next(std::size_t step, uint32_t skip) {
    if (step < StepCount) plans[step] = {true, skip};
  }

  void clear() {
    for (Plan& plan : plans) plan = {false, 0};
  }

  // True when this call of `step` is the one planned to fail.
  bool fails_now(std::size_t step) {
    Plan& plan = plans[step];
    if (!plan.armed) return false;
    if (plan.skip > 0) {
      --plan.skip;
      return false;
    }
    plan.armed = false;
    return true;
  }
};
