/*
 * Checks the level and frequency conversions at their end points, beyond the level limit and where
 * rounding matters.
 */
#include <gtest/gtest.h>

#include "link/Units.h"

namespace kestal {
namespace {

TEST(Units, Conversions) {
    EXPECT_DOUBLE_EQ(LevelToDb(200), 50.0);
    // 3.8 level units make one dB: 190 / 3.8 = 50, which is also the ceiling for 200.
    EXPECT_DOUBLE_EQ(LevelToDb(190), 50.0);
    EXPECT_DOUBLE_EQ(LevelToDb(95), 25.0);
    EXPECT_DOUBLE_EQ(LevelToDb(0), 0.0);
    EXPECT_DOUBLE_EQ(LevelToDb(-19), -5.0);  // no lower limit
    EXPECT_DOUBLE_EQ(CodeToMHz(65536), 1200.0);
    EXPECT_DOUBLE_EQ(CodeToMHz(0), 70.0);
    EXPECT_EQ(MHzToCode(70.0), 0);
    EXPECT_EQ(MHzToCode(1200.0), 65536);
    EXPECT_EQ(MHzToCode(70.01), 0);  // truncated toward zero
    EXPECT_EQ(MHzToCode(69.99), 0);  // toward zero, not down
    EXPECT_EQ(MHzToCode(CodeToMHz(12345)), 12345);
    EXPECT_NEAR(CoarseToMHz(2048), 1200.0, 1e-9);
}

}  // namespace
}  // namespace kestal
