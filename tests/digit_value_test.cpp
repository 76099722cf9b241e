/*
 * Checks leading_value against a table: digits are read from the given offset up to the first
 * non-digit, and the value is held at the ceiling instead of growing past it.
 */
#include "digit_value.h"

#include <gtest/gtest.h>

TEST(LeadingValue, ReadsLeadingDigitsAndStopsAtTheCeiling) {
    const struct {
        const char* text;
        long long ceiling;
        size_t from;
        long long value;
    } cases[] = {
        {"", 1000, 0, 0},
        {"x12", 1000, 0, 0},
        {"0042abc", 1000, 0, 42},
        {"999", 1000, 0, 999},
        {"1000", 1000, 0, 1000},
        {"123456", 1000, 0, 1000},
        // Far past what a long long holds: saturated, not wrapped.
        {"99999999999999999999999999", 10000000, 0, 10000000},
        {"+-17", 1000, 2, 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leading_value(c.text, c.ceiling, c.from), c.value) << c.text;
}
