// The rule-check stage: runs the rule-check tool on the document the schema
// stage vetted (and, when asked, on the documents it links to) and writes
// the report's XSLTValidation section.
#ifndef ORVEL_RULECHECK_RULE_CHECK_STAGE_H
#define ORVEL_RULECHECK_RULE_CHECK_STAGE_H

#include <optional>
#include <string>
#include <vector>

#include "os/process.h"
#include "report/xml_events.h"
#include "results/rule_check_status.h"
#include "results/run_failure.h"
#include "results/run_findings.h"
#include "rulecheck/check_settings.h"
#include "rulecheck/rule_check_sandbox.h"
#include "schema/schema_stage.h"

namespace QIFValidation {

struct RuleCheckRequest {
    std::string inputFile;
    // The report the section goes into. Tool output too large for memory
    // waits in a spill file in its folder (empty: the system's temporary
    // folder), and a spill the disk does not take fails as its write.
    std::string reportFile;
    std::string toolsDir;
    std::string qifDir;
    // The time limit of all the tool's runs together, and the least output
    // cap of a run (it grows with the document: RuleCheckOutputCap).
    os::ChildLimits limits;
    // Follow the document's ExternalQIFReferences, where the stylesheet
    // declares that it takes the library's list.
    bool linkedDocuments = false;
    // The folder linked documents must lie below; empty: the document's.
    std::string linkedRoot;
    // Whether the tool runs confined (rule_check_sandbox.h).
    SandboxMode sandbox = SandboxMode::WhereAvailable;
    // The host's settings of the checks, over the parameters file's.
    CheckSettings checkSettings;
    // Whether the findings are kept for the caller, besides the report.
    bool keepFindings = true;
};

// Writes the section to `report`, inside the report's root element, and
// sets `findings` to its findings. False after noting why in `failure` when
// a run of the tool gave no whole result: what was written then must not be
// used. A document the schema stage refused is not given to the tool: the
// section then holds one format finding that says why, and `status`, when
// given, says that the rule checks were not run and why.
bool RunRuleCheckStage(XmlEventSink& report, const RuleCheckRequest& request, const SchemaOutcome& schema,
                       RunFailure& failure, std::vector<Finding>& findings, RuleCheckStatus* status = nullptr);

class EarlyRuleCheck;

// The stage after a schema stage that ran while `early` (early_rule_check.h,
// may be null) ran the tool: the early run's output where it stands for the
// run the stage would make, and otherwise RunRuleCheckStage, the early run
// stopped and dropped. The report is the same either way, and so is
// `status`.
bool FinishRuleCheckStage(XmlEventSink& report, const RuleCheckRequest& request, const SchemaOutcome& schema,
                          EarlyRuleCheck* early, RunFailure& failure, std::vector<Finding>& findings,
                          RuleCheckStatus* status = nullptr);

}  // namespace QIFValidation

#endif
