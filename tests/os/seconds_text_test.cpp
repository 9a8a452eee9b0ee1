// Time limits read from text: the bound is the caller's, and a value is
// held to it however many digits it has.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "os/seconds_text.h"

using QIFValidation::os::ParseSeconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ParseSeconds, HoldsTheValueToTheCallersLongest)
{
    struct Case {
        const char* text;
        long long longestSeconds;
        std::optional<long long> expectedMilliseconds;
    };
    const Case cases[] = {
        {"59", 60, 59000},       {"60", 60, 60000},
        {"61", 60, 60000},       {"59.9991", 60, 60000},  // rounded up to the millisecond, which reaches the bound
        {"59.999", 60, 59999},   {"99999999999999999999999999", 60, 60000},  // no overflow on the way to the bound
        {"1", 1, 1000},          {"0.5", 1, 500},
        {"0", 60, std::nullopt}, {"-1", 60, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<milliseconds> parsed = ParseSeconds(c.text, seconds(c.longestSeconds));
        ASSERT_EQ(parsed.has_value(), c.expectedMilliseconds.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.expectedMilliseconds);
        }
    }
}
