#include "rulecheck/rule_check_stage.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "os/utf8.h"
#include "rulecheck/check_set.h"
#include "rulecheck/early_rule_check.h"
#include "rulecheck/execute_command.h"
#include "rulecheck/linked_documents.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_deadline.h"
#include "rulecheck/rule_check_section.h"
#include "rulecheck/tool_run.h"

namespace QIFValidation {

namespace {

// What stands in for the tool's output when the document may not be given
// to it: one format finding that says why the rule checks did not run. The
// reason is the library's own text, with nothing to escape.
std::string RefusedRuleChecks(const std::u16string& reason)
{
    return "<CheckReport><CheckFormat><Error><Report>" + os::Utf16ToUtf8(reason) +
           "</Report><Node>/</Node></Error></CheckFormat><CheckQuality/><CheckSemantic/></CheckReport>";
}

// The section from one run's output, straight to the report.
bool WriteOneRun(XmlEventSink& report, ToolOutput output, RunFailure& failure, const RuleCheckDeadline& deadline,
                 std::vector<Finding>& findings, bool keepFindings = true)
{
    RuleCheckSection section(report, RuleCheckSection::Layout::Streamed);
    section.KeepFindings(keepFindings);
    if (!section.AddToolOutput(std::move(output), failure, deadline) || !section.Finish(failure, deadline))
        return false;
    findings = section.TakeFindings();
    return true;
}

// The section for a document the tool was not given, and the status that
// says so: the reason without its lead-in, and without its full stop.
bool NotRun(XmlEventSink& report, const std::u16string& reason, RunFailure& failure,
            std::vector<Finding>& findings, RuleCheckStatus* status)
{
    if (status) {
        std::string why = os::Utf16ToUtf8(reason);
        const std::string leadIn = kRuleChecksNotRunLeadIn;
        if (why.compare(0, leadIn.size(), leadIn) == 0) why.erase(0, leadIn.size());
        if (!why.empty() && why.back() == '.') why.pop_back();
        *status = RuleCheckStatus::NotRun(std::move(why));
    }
    return WriteOneRun(report, RefusedRuleChecks(reason), failure, {}, findings);
}

// The section of the stage's one plain run of the tool.
bool WritePlainRun(XmlEventSink& report, ToolRun run, RunFailure& failure, const RuleCheckDeadline& deadline,
                   std::vector<Finding>& findings, RuleCheckStatus* status, bool keepFindings)
{
    if (!run.refusal.empty()) return NotRun(report, run.refusal, failure, findings, status);
    if (!run.output) return false;
    return WriteOneRun(report, std::move(*run.output), failure, deadline, findings, keepFindings);
}

}  // namespace

bool RunRuleCheckStage(XmlEventSink& report, const RuleCheckRequest& request, const SchemaOutcome& schema,
                       RunFailure& failure, std::vector<Finding>& findings, RuleCheckStatus* status)
{
    if (!schema.ruleCheckRefusal.empty())
        return NotRun(report, schema.ruleCheckRefusal, failure, findings, status);

    // One time limit for the whole stage: every run of the tool and the
    // turning of its output into the report's section. The caller's bound
    // on the rule checks grows neither with the links nor with the findings.
    CommandLimits limits = request.limits;
    const RuleCheckDeadline deadline = RuleCheckDeadline::After(limits.timeout);
    const std::string& qifDir = request.qifDir;
    const std::string& toolsDir = request.toolsDir;
    const std::string& inputFile = request.inputFile;

    // One plain run unless the caller asked for linked documents and the
    // stylesheet declares that it takes the library's list: a check set
    // that follows links by itself, or knows nothing of them, is run
    // exactly once, and no file of it is read here.
    if (!request.linkedDocuments || !DeclaresLinkedDocumentProtocol(qifDir)) {
        ToolRun run = RunTool(MakeRuleCheckCommand(toolsDir, qifDir, inputFile, nullptr, &request.checkSettings),
                              limits, request, inputFile, {}, failure);
        return WritePlainRun(report, std::move(run), failure, deadline, findings, status, request.keepFindings);
    }

    // The validated document first, then each linked document that the
    // walk vetted, one run each; a failed run fails the whole rule-check
    // stage, as for the document itself.
    const LinkedSettings linked =
        ReadLinkedSettings(qifDir, request.linkedRoot, request.checkSettings.MaxRecursionLevel());
    LinkedDocumentWalk walk(linked, inputFile, schema.inputIdentity, schema.references);
    LinkedRun run;
    std::unique_ptr<RuleCheckSection> section;
    while (walk.Next(run)) {
        const bool first = section == nullptr;
        limits.timeout = deadline.Left();
        // The document goes to the tool exactly as the schema stage opened
        // it; linked documents by the real path that was vetted.
        const std::string& document = first ? inputFile : run.path;
        ToolRun tool = RunTool(MakeRuleCheckCommand(toolsDir, qifDir, document, &run.list, &request.checkSettings),
                               limits, request, document, walk.ReadablePaths(run), failure);
        // A run that may not start leaves the rule checks as a whole not run:
        // findings of the runs before it would pass for all there are.
        // The section so far is held, not written, so nothing of it is left.
        if (!tool.refusal.empty()) return NotRun(report, tool.refusal, failure, findings, status);
        if (!tool.output) return false;
        if (!walk.StillAsVetted(run)) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            return false;
        }
        if (first) {
            section = std::make_unique<RuleCheckSection>(report, RuleCheckSection::Layout::Held);
            section->KeepFindings(request.keepFindings);
            if (!section->AddToolOutput(std::move(*tool.output), failure, deadline)) return false;
            if (!linked.parametersWarning.empty()) section->AddLibraryFinding(linked.parametersWarning);
        } else if (!section->AddLinkedOutput(std::move(*tool.output), run.name, run.depth, failure, deadline)) {
            return false;
        }
    }
    if (!section || !section->Finish(failure, deadline)) return false;
    findings = section->TakeFindings();
    return true;
}

bool FinishRuleCheckStage(XmlEventSink& report, const RuleCheckRequest& request, const SchemaOutcome& schema,
                          EarlyRuleCheck* early, RunFailure& failure, std::vector<Finding>& findings,
                          RuleCheckStatus* status)
{
    if (!early || !early->StandsFor(schema))
        return RunRuleCheckStage(report, request, schema, failure, findings, status);
    // The time limit counts from the tool's start, as in a stage that runs
    // after the schema stage; the wait for the schema stage is not the
    // stage's time.
    EarlyRuleCheck::Clock::duration took{0};
    ToolRun run = early->Finish(failure, took);
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(took);
    const RuleCheckDeadline deadline =
        RuleCheckDeadline::After(std::max(request.limits.timeout - used, std::chrono::milliseconds::zero()));
    return WritePlainRun(report, std::move(run), failure, deadline, findings, status, request.keepFindings);
}

}  // namespace QIFValidation
