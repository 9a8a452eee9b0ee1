// The text that qif-validate prints on standard error after a run, and the
// exit status that goes with it.
#ifndef QIF_VALIDATE_SUMMARY_TEXT_H
#define QIF_VALIDATE_SUMMARY_TEXT_H

#include <cstddef>
#include <string>

#include "fail_policy.h"
#include "report_summary.h"

namespace qifvalidate {

// The most lines printed for each of the six lists (schema warnings, errors,
// fatal errors; format, quality, semantic findings), and for the notes that
// go with a broken key reference. A document with a broken schema set
// reference can give hundreds of errors, and a model whose every edge is
// over-used thousands of findings: past a screenful the terminal shows
// only how many more there are; the report keeps them all.
inline constexpr std::size_t kMaxLinesPerList = 50;

// Lines in the form that compilers print, so that editors and CI logs can
// jump to the place; each ends with a line break:
//   INPUT:LINE:COLUMN: warning|error|fatal error: MESSAGE      a schema diagnostic
//   INPUT:LINE: note: TEXT [NODE]                              after a key-not-found error
//   INPUT:LINE: format|quality|semantic: TEXT (CODE) [NODE]    a rule-check finding
//   INPUT: format|quality|semantic: TEXT [NODE]                one without a line
//   INPUT: N more schema errors not shown (all are in REPORT)  past the cap
//   INPUT: schema: N warnings, N errors, N fatal errors
//   INPUT: rule checks: N format findings, N quality findings, N semantic findings
//   INPUT: rule checks: not run: REASON                        when they were not
//   INPUT is valid against the QIF schema ... | INPUT fails to validate ...; report written to REPORT
// The closing line of a document the rule checks were not run on says
// "not checked: REASON" after its schema verdict.
// A rule-check finding has no column: the stylesheet knows only the line
// of its element, and a column of 0 is not one that compilers print.
// An empty `reportPath`: no report file was kept, and the closing line
// ends after the verdict.
// `quiet` keeps exactly what makes the exit status 1: errors, fatal errors,
// findings (with their notes and their "more" lines), rule checks not run.
std::string SummaryText(const ReportSummary& summary, const std::string& inputName, const std::string& reportPath,
                        bool quiet);

// The closing line alone, without its line break.
std::string VerdictLine(const ReportSummary& summary, const std::string& inputName, const std::string& reportPath);

// kExitProblems when the report fails under the policy, else kExitClean.
int ExitStatusFor(const ReportSummary& summary, FailOn policy = kDefaultFailOn);

}  // namespace qifvalidate

#endif
