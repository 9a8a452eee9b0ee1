// The --timeout option: the rule-check tool's time limit, as the request of
// each run takes it (run_validator.h).
#ifndef QIF_VALIDATE_TIMEOUT_OPTION_H
#define QIF_VALIDATE_TIMEOUT_OPTION_H

#include <optional>
#include <string>

namespace qifvalidate {

// The bounds of --timeout, in thousandths of a second. One millisecond is
// the finest limit any clock the tool is timed with keeps apart from "no
// time at all"; a week is more than any real model needs, and stays far
// below the 24.8 days at which milliseconds overflow a 32-bit count.
inline constexpr long long kMinTimeoutMilliseconds = 1;
inline constexpr long long kMaxTimeoutMilliseconds = 7LL * 24 * 3600 * 1000;

// `text` as plain decimal seconds ("30", "2.5", "0.001"): digits, and
// optionally a point followed by digits; no sign, exponent or blank.
// Returns the value in its shortest form (no leading zeros, no trailing
// fraction zeros), or nothing when it is no such number or lies outside
// the bounds above.
std::optional<std::string> NormalizedTimeoutSeconds(const std::string& text);

}  // namespace qifvalidate

#endif
