// One run of the rule-check tool, confined to what it may read, and the
// judgement of its output.
#ifndef ORVEL_RULECHECK_TOOL_RUN_H
#define ORVEL_RULECHECK_TOOL_RUN_H

#include <optional>
#include <string>
#include <vector>

#include "results/run_failure.h"
#include "rulecheck/execute_command.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_stage.h"
#include "rulecheck/tool_output.h"

namespace QIFValidation {

// What one run of the tool gave.
struct ToolRun {
    std::optional<ToolOutput> output;  // nothing: why the run gave none was noted
    std::u16string refusal;            // not empty: the tool was not started, for this reason
};

// One run of the tool, confined to the stylesheet folder, `document` and
// `linkedDocuments`, under `limits`. What went wrong is noted in `failure`.
ToolRun RunTool(const RuleCheckCommand& command, CommandLimits limits, const RuleCheckRequest& request,
                const std::string& document, std::vector<std::string> linkedDocuments, RunFailure& failure);

}  // namespace QIFValidation

#endif
