// One validation as a value: a request with the four paths and every option
// as typed fields, and a result with what each stage found, why the run
// failed if it did, how long each stage took, and whether the report was
// written.
//
// Run() prints nothing and reads no environment variable: the public class
// fills a request from the environment (environment.h) and prints the
// fixed messages from the result (PrintFixedMessages); the command-line
// host fills it from its options and prints the same messages.
#ifndef ORVEL_VALIDATOR_RUN_H
#define ORVEL_VALIDATOR_RUN_H

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "results/rule_check_status.h"
#include "results/run_failure.h"
#include "results/run_findings.h"
#include "rulecheck/rule_check_limits.h"
#include "rulecheck/rule_check_stage.h"
#include "schema/schema_stage.h"

namespace QIFValidation {

struct RunRequest {
    std::string inputFile;   // the QIF document
    std::string reportFile;  // where the report goes
    std::string toolsDir;    // the folder whose bin/ holds xsltproc
    std::string qifDir;      // QIFApplications/ and QIFCheck/
    // All runs of the rule-check tool together.
    std::chrono::milliseconds ruleCheckTimeLimit{kRuleCheckTimeout};
    // Follow the document's linked documents, below linkedRoot (empty: the
    // document's folder), where the stylesheet takes the library's list.
    bool linkedDocuments = false;
    std::string linkedRoot;
    // The rule-check tool confined where the system can, always, or never.
    SandboxMode sandbox = SandboxMode::WhereAvailable;
    SchemaStageOptions schema;
    // Settings of the rule checks over QIFCheck/CheckParameters.xml: a
    // parameter by its name, a check's switch as Check.ID, its severity as
    // Severity.ID (check_settings.h, which refuses text that could break
    // the stylesheet parameter). Empty: the parameters file's own.
    CheckSettings checkSettings;
    // A host that stops waiting sets this flag: the rule-check tool is
    // killed (or not started) and the run fails as at the time limit. The
    // schema stage runs to its end. Owned by the host; null: no such host.
    const std::atomic<bool>* stop = nullptr;
    // Start the rule-check tool after a quick read of the document, to run
    // while the schema stage validates it (the report is the same). Off:
    // the tool starts after the schema stage.
    bool overlapStages = true;
    // Whether RunResult::findings is filled. A host that wants the report
    // alone (the public class) keeps none: on a huge model they take more
    // memory than the rest of the run. The report holds them either way.
    bool keepFindings = true;
};

struct StageTimes {
    std::chrono::duration<double> schema{0};
    std::chrono::duration<double> ruleChecks{0};
    std::chrono::duration<double> report{0};  // building nothing else: writing the report
};

struct RunResult {
    bool reportWritten = false;
    // Warnings, then errors, then fatal errors, as the report lists them.
    std::vector<Diagnostic> diagnostics;
    // Format, then quality, then semantic findings, in report order. Empty
    // when the rule-check stage failed.
    std::vector<Finding> findings;
    // NotRun when the document was not given to the rule-check tool; the
    // findings then hold the one format finding the report holds for it.
    RuleCheckStatus ruleChecks;
    RunFailure failure;
    StageTimes times;
    // The rule-check tool ran while the schema stage did, and its run was
    // the one used.
    bool ruleChecksOverlapped = false;
};

// The rule-check stage's part of a request.
RuleCheckRequest RuleCheckRequestFor(const RunRequest& request);

// Runs both stages and writes the report. Never throws: an exception of the
// XML library or of an allocation becomes an Exception failure.
RunResult Run(const RunRequest& request);

// Prints the failure's fixed messages on `out`, exactly as the library has
// always printed them (with their own line endings, and a flush after the
// report failures). Never throws.
void PrintFixedMessages(const RunFailure& failure, std::ostream& out) noexcept;

}  // namespace QIFValidation

#endif
