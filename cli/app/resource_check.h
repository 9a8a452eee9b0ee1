// Tells a broken QIF resources folder from a broken document: the
// rule-check stylesheet must compile and the schema set must compile, or
// the run ends with one line naming the faulty file instead of a failed run
// or hundreds of errors attributed to the user's document.
#ifndef QIF_VALIDATE_RESOURCE_CHECK_H
#define QIF_VALIDATE_RESOURCE_CHECK_H

#include <chrono>
#include <optional>
#include <string>

#include "report_summary.h"

namespace qifvalidate {

// Before the run (it costs about 10 ms): one line without the program name
// when the stylesheet does not compile. The paths have passed CheckRunPaths;
// `limit` is the rule-check tool's time limit for this run.
std::optional<std::string> CheckStylesheet(const std::string& qifDir, const std::string& toolsDir,
                                           std::chrono::milliseconds limit);

// After the run, before its report is put in place. Compiling the set
// takes 0.35-0.5 s, as long as validating a small document, and the
// library compiles it again for its own run (its public interface takes no
// compiled set). A set that gives an error gives it again in every
// document it validates, so the set is compiled here only for a report
// that shows schema errors or fatal errors: one line when the set itself
// is broken, nothing otherwise.
std::optional<std::string> CheckSchemaSetBehind(const ReportSummary& summary, const std::string& qifDir);

}  // namespace qifvalidate

#endif
