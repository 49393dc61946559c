// Puts the link's state machine into a given state, as a test's starting point.
#pragma once

#include "link/LinkState.h"

namespace kestal {

struct LinkStateForTest {
    static void Set(LinkHandOver& state, std::int32_t value) { state.value_.store(value); }
};

}  // namespace kestal
