// Which findings make a run fail (--fail-on). Schema errors and fatal
// errors always do: the document is not valid QIF whatever its findings.
#ifndef QIF_VALIDATE_FAIL_POLICY_H
#define QIF_VALIDATE_FAIL_POLICY_H

#include <optional>
#include <string>

#include "report_summary.h"

namespace qifvalidate {

// The lowest severity that fails a run; Never: no finding does.
enum class FailOn { Error, Warning, Info, Never };

inline constexpr FailOn kDefaultFailOn = FailOn::Warning;

// "error", "warning", "info" or "never"; anything else is no policy.
std::optional<FailOn> ParseFailOn(const std::string& text);

// Whether this finding's severity fails a run under the policy.
bool FailsRun(FindingSeverity severity, FailOn policy);

// Whether the report, read under the policy, fails the run: a schema error,
// a fatal error, a finding that FailsRun, or rule checks that were not run
// (whatever the level but never: a document nobody checked has not passed
// them).
bool ReportFails(const ReportSummary& summary, FailOn policy);

}  // namespace qifvalidate

#endif
