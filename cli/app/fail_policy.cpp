#include "fail_policy.h"

#include <algorithm>

namespace qifvalidate {

std::optional<FailOn> ParseFailOn(const std::string& text)
{
    if (text == "error") return FailOn::Error;
    if (text == "warning") return FailOn::Warning;
    if (text == "info") return FailOn::Info;
    if (text == "never") return FailOn::Never;
    return std::nullopt;
}

bool FailsRun(FindingSeverity severity, FailOn policy)
{
    switch (policy) {
    case FailOn::Error: return severity == FindingSeverity::Error;
    case FailOn::Warning: return severity != FindingSeverity::Info;
    case FailOn::Info: return true;
    case FailOn::Never: return false;
    }
    return true;
}

bool ReportFails(const ReportSummary& summary, FailOn policy)
{
    if (summary.errors != 0 || summary.fatalErrors != 0) return true;
    if (!summary.ruleChecksRan) return policy != FailOn::Never;
    // Findings counted but not kept as such have no severity: warnings.
    const std::size_t counted = summary.formatFindings + summary.qualityFindings + summary.semanticFindings;
    if (counted > summary.findings.size() && FailsRun(FindingSeverity::Warning, policy)) return true;
    return std::any_of(summary.findings.begin(), summary.findings.end(),
                       [policy](const RuleFinding& finding) { return FailsRun(finding.severity, policy); });
}

}  // namespace qifvalidate
