// The time limit the library applies to the rule-check tool in this run,
// so that a run it stopped can be told from a tool that never started.
#ifndef QIF_VALIDATE_EFFECTIVE_TIMEOUT_H
#define QIF_VALIDATE_EFFECTIVE_TIMEOUT_H

#include <chrono>
#include <optional>
#include <string>

namespace qifvalidate {

// The library's own limit when none is set (its kRuleCheckTimeout), and the
// longest it accepts (its kLongestRuleCheckTimeout); a test keeps these
// equal to the library's.
inline constexpr std::chrono::milliseconds kLibraryDefaultTimeout{600 * 1000};
inline constexpr std::chrono::milliseconds kLibraryLongestTimeout{7LL * 24 * 3600 * 1000};

// `value` of ORVEL_QIF_RULECHECK_TIMEOUT read as the library reads it:
// decimal seconds, point and fraction optional (".5", "3."), a fraction
// finer than a millisecond rounded up, a value above the longest cut to it;
// anything else, zero included, leaves the default.
std::chrono::milliseconds EffectiveTimeout(const std::optional<std::string>& value);

// The same for this process's environment.
std::chrono::milliseconds EffectiveTimeoutFromEnvironment();

// "600 s", "2.5 s", "0.001 s".
std::string SecondsText(std::chrono::milliseconds limit);

}  // namespace qifvalidate

#endif
