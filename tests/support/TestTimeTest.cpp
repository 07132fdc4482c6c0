/*
 * Pins how the time-scale text becomes a factor: unset, empty and below-one texts give 1, large
 * finite ones are capped, and infinite, zero, negative or partly numeric texts give no value. The
 * death test then checks that an unusable environment value ends the process with code 2.
 */
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
using velmoran::test::kMaximumTimeScale;
using velmoran::test::timeScaleFrom;

TEST (TestTime, TheMachineScaleIsAFiniteNumberWithinItsRange)
{
    const struct
    {
        const char* text;
        std::optional<double> expected;
    } cases[]{
        {nullptr, 1.0},
        {"", 1.0},
        {"3", 3.0},
        {" 2.5", 2.5},
        {"0.25", 1.0}, // a faster machine keeps the limits as they are
        {"25", kMaximumTimeScale},
        {"1e300", kMaximumTimeScale},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"three", std::nullopt},
        {"3x", std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text == nullptr ? "(unset)" : c.text);
        EXPECT_EQ (timeScaleFrom (c.text), c.expected);
    }
}

TEST (TestTimeDeathTest, AScaleThatIsNotANumberAboveZeroEndsTheRunWithAMessage)
{
    // The statement runs in a child process, so the changed variable does not reach the other
    // tests.
    EXPECT_EXIT (
        {
            setenv ("VELMORAN_TEST_TIME_SCALE", "inf", 1);
            velmoran::test::slowdown();
        },
        ::testing::ExitedWithCode (2), "VELMORAN_TEST_TIME_SCALE must be a finite number above zero.*\"inf\"");
}
} // namespace
