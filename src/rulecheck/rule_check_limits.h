// The bounds the rule-check tool runs under, and how a host changes the
// time limit.
#ifndef ORVEL_RULECHECK_RULE_CHECK_LIMITS_H
#define ORVEL_RULECHECK_RULE_CHECK_LIMITS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "os/process.h"

namespace QIFValidation {

// The time limit of one run of the tool, start to end. xsltproc with
// Check.xsl takes 0.3 s on the largest sample model (3 MB) and 11 s on a
// generated 100 MB model (bench/rule_check_limits.sh), growing about
// linearly; 600 s leaves room for models of several gigabytes or a machine
// many times slower, and still ends a hung tool within minutes.
inline constexpr std::chrono::seconds kRuleCheckTimeout{600};

// The longest time limit a host can ask for: a week. Longer requests are
// cut to it, so that a typo of many digits still leaves a limit.
inline constexpr std::chrono::seconds kLongestRuleCheckTimeout{7 * 24 * 3600};

// The least output accepted from the tool, whatever the document's size.
// The largest report of any sample is 1.2 KB, and a generated 100 MB model
// whose every id clashes (so that nearly every element is a finding) gives
// 2.4 MB; 256 MiB is a hundred times that, and keeps an endless writer from
// filling the host's disk (past os::kOutputHeldInMemoryBytes the output
// waits in a spill file).
inline constexpr std::size_t kMaxRuleCheckOutputBytes = std::size_t{256} * 1024 * 1024;

// Output bytes accepted per byte of the document the tool checks, above
// that floor. The project's stylesheet prints about 0.55 bytes per byte of
// a generated model (bench/large_model_run.sh: 274 MB for 500 MB) and
// nothing like a finding per byte otherwise; four leaves room for check sets
// that say more, and the host still keeps the output of one run only.
inline constexpr std::size_t kRuleCheckOutputBytesPerDocumentByte = 4;

// The output cap of one run on a document of `documentBytes`: the larger
// of `floor` and kRuleCheckOutputBytesPerDocumentByte times the size (at
// most the largest size_t); `floor` when the size is unknown.
std::size_t RuleCheckOutputCap(std::size_t floor, std::optional<std::uint64_t> documentBytes);

// Hosts set the time limit in seconds here, for example "900" or "2.5".
inline constexpr char kRuleCheckTimeoutVariable[] = "ORVEL_QIF_RULECHECK_TIMEOUT";

// Reads a time limit written as a decimal number of seconds: digits, with
// an optional point and fraction ("10", "2.5", ".5", "3."). No sign, no
// exponent, no blanks, no unit. A fraction finer than a millisecond rounds
// up to the next millisecond; a value above kLongestRuleCheckTimeout is cut
// to it. No value for anything else, zero included: zero would mean either
// "no limit" or "fail at once", and neither is what a host means by it.
std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(std::string_view text);

}  // namespace QIFValidation

#endif
