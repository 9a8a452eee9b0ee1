// The rule-check tool's run started while the schema stage still runs.
//
// The tool may only read a document the library has vetted, and the schema
// stage vets as it validates. A quick read of the document without the
// schema (the one linked documents get, linked_vetting.h) vets it under the
// same limits and rules at a fraction of the cost, so the tool can start
// right after it and run while the schema set is loaded and the document
// validated. The schema stage's verdict still decides: the early run's
// output is used only when that verdict lets the tool see the very file
// the quick read vetted; otherwise the run is stopped, dropped with all it
// noted, and the stage runs after the schema stage as it always does. The
// report is therefore the one the stages give one after the other.
#ifndef ORVEL_RULECHECK_EARLY_RULE_CHECK_H
#define ORVEL_RULECHECK_EARLY_RULE_CHECK_H

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "os/file_identity.h"
#include "results/run_failure.h"
#include "rulecheck/rule_check_stage.h"
#include "rulecheck/tool_run.h"
#include "schema/schema_stage.h"

namespace QIFValidation {

class EarlyRuleCheck {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the tool on a thread of its own when the stage would make
    // exactly one plain run of it (no linked documents to follow), the
    // document is a regular file, the quick read lets the tool see it, and
    // the system can stop a running tool (POSIX). Null otherwise: the stage
    // then runs after the schema stage. The XML library must be started.
    static std::unique_ptr<EarlyRuleCheck> Start(const RuleCheckRequest& request);

    // Stops the run if it still goes, and waits for its end.
    ~EarlyRuleCheck();
    EarlyRuleCheck(const EarlyRuleCheck&) = delete;
    EarlyRuleCheck& operator=(const EarlyRuleCheck&) = delete;

    // Whether the run is the one the stage would make after `schema`: the
    // schema stage let the tool see the document, it read the file the
    // quick read vetted, and the host has not asked to stop (a stage after
    // a stop starts no tool).
    bool StandsFor(const SchemaOutcome& schema) const;

    // Waits for the run's end and gives what it gave, with what it noted
    // added to `failure`; an exception of the run passes to the caller.
    // `took`: the time from the run's start to its end, which counts
    // against the stage's time limit.
    ToolRun Finish(RunFailure& failure, Clock::duration& took);
    // Finish() has given the run's result.
    bool Used() const { return used_; }

private:
    EarlyRuleCheck(RuleCheckRequest request, std::optional<os::FileIdentity> vetted);
    void Work() noexcept;

    const RuleCheckRequest request_;
    const std::optional<os::FileIdentity> vetted_;
    std::atomic<bool> cancel_{false};
    // Written by the run's thread only, read after it has been joined.
    ToolRun run_;
    RunFailure failure_;
    std::exception_ptr error_;
    Clock::duration took_{0};
    bool used_ = false;
    // Last: the thread starts once everything it uses is there.
    std::thread thread_;
};

}  // namespace QIFValidation

#endif
