// The one line that says why a run wrote no report, in a user's words.
//
// The library's reasons are its failure kinds (their fixed messages are
// printed as they are, for hosts that look for them); this turns them, and
// what qif-validate can see around the run, into the cause a user can act
// on.
#ifndef QIF_VALIDATE_FAILURE_CAUSE_H
#define QIF_VALIDATE_FAILURE_CAUSE_H

#include <string>

#include "results/run_failure.h"

namespace qifvalidate {

struct FailureContext {
    std::string inputFile;
    std::string reportFile;   // as the user gave it
    std::string tool;         // TOOLS_DIR/bin/xsltproc
    std::string writeFolder;  // where the library wrote the report
};

// "no report written for 'IN': CAUSE[; 'REPORT' is from an earlier run]",
// without the program name and the line break. Probes the write folder for
// a failed write.
std::string FailureLine(const QIFValidation::RunFailure& failure, const FailureContext& context);

// The cause alone, for the reason of a failed document in JUnit's error,
// SARIF's notification and the batch's lines and table: "the rule-check
// tool printed nothing", "... timed out after 600 s", "the report could not
// be written in 'OUT': No space left on device" (the system's reason the
// library noted, else a test write in `writeFolder`). From the failure's
// kind and cause, never from the texts the library prints.
std::string RunFailureCause(const QIFValidation::RunFailure& failure, const std::string& writeFolder);

// Why writing a report into `writeFolder` failed, found by a test write
// there: "the report could not be written in 'FOLDER': No space left on
// device", or that the reason is gone now.
std::string WriteFailureCause(const std::string& writeFolder);

// Whether the library's last message ended without a line break, so that
// on a shared terminal the next line would continue it.
bool EndsMidLine(const std::string& libraryOutput);

}  // namespace qifvalidate

#endif
