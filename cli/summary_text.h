// The text that qif-validate prints on standard error after a run, and the
// exit status that goes with it.
#ifndef QIF_VALIDATE_SUMMARY_TEXT_H
#define QIF_VALIDATE_SUMMARY_TEXT_H

#include <string>

#include "report_summary.h"

namespace qifvalidate {

// xmllint-like lines, each ending with a line break:
//   INPUT:LINE:COLUMN: warning|error|fatal error: MESSAGE    (one per diagnostic)
//   INPUT: schema: N warnings, N errors, N fatal errors
//   INPUT: rule checks: N format findings, N quality findings, N semantic findings
//   INPUT validates|fails to validate; report written to REPORT
// `quiet` keeps only the error and fatal error lines.
std::string SummaryText(const ReportSummary& summary, const std::string& inputName,
                        const std::string& reportPath, bool quiet);

int ExitStatusFor(const ReportSummary& summary);

}  // namespace qifvalidate

#endif
