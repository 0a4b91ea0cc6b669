// A window's placement as a caller gives it (position and size, each any
// 32-bit value), for tests run once for each placement of a table and named
// after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tavrin::testing {

struct Placement {
    const char* name;
    int x;
    int y;
    int width;
    int height;
};

// The name of the case of a placement, for INSTANTIATE_TEST_SUITE_P.
inline std::string placementName(const ::testing::TestParamInfo<Placement>& info) {
    return info.param.name;
}

}  // namespace tavrin::testing
