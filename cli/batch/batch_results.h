// What a run of qif-validate over one or more documents found: one entry
// per input, taken once from its run's results, and rendered from here as
// the terminal lines, the closing table, JUnit XML, SARIF and the HTML
// pages.
#ifndef QIF_VALIDATE_BATCH_RESULTS_H
#define QIF_VALIDATE_BATCH_RESULTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fail_policy.h"
#include "html/html_report.h"
#include "report_summary.h"

namespace qifvalidate {

// The five ways a document can end, from best to worst.
enum class FileOutcome {
    Valid,             // no schema error, no fatal error, no rule-check finding
    WithFindings,      // valid against the schema, but with rule-check findings
    NotChecked,        // valid against the schema, but the rule checks were not run
    FailedToValidate,  // schema errors or fatal errors
    FailedToRun,       // no report
};

struct FileResult {
    std::string input;   // the document's path as the user gave or the search found it
    std::string report;  // where its report goes
    // What the report holds; nothing when no report was written.
    std::optional<ReportSummary> summary;
    // With --html-pages: the page's items, from the same results.
    std::optional<HtmlReportInput> page;
    std::string failure;        // FailedToRun: why, one line
    std::string libraryOutput;  // what the library printed on standard output
    std::string toolOutput;     // what the run printed on standard error (the rule-check tool's messages)
    double seconds = 0;
};

struct RunResults {
    std::vector<FileResult> files;  // in the order of the command line and of each folder's sorted search
    // Entries the folder search passed over (a FIFO, a link to a folder),
    // one line each.
    std::vector<std::string> notes;
    double seconds = 0;
    FailOn failOn = kDefaultFailOn;  // the run's --fail-on
};

FileOutcome OutcomeOf(const FileResult& file);

struct Tally {
    std::size_t files = 0;
    std::size_t valid = 0;
    std::size_t withFindings = 0;
    std::size_t notChecked = 0;
    std::size_t failedToValidate = 0;
    std::size_t failedToRun = 0;
};
Tally TallyOf(const RunResults& results);

// The worst of the files' statuses under the policy (kExitClean for no file
// at all).
int ExitStatusOf(const RunResults& results, FailOn policy = kDefaultFailOn);

}  // namespace qifvalidate

#endif
