#include "rulecheck/rule_check_stage.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "os/input_file.h"
#include "os/utf8.h"
#include "rulecheck/check_set.h"
#include "rulecheck/execute_command.h"
#include "rulecheck/linked_documents.h"
#include "rulecheck/rule_check_command.h"
#include "os/resource_paths.h"
#include "rulecheck/rule_check_deadline.h"
#include "rulecheck/rule_check_limits.h"
#include "rulecheck/rule_check_sandbox.h"
#include "rulecheck/rule_check_section.h"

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

// Output is a whole result only from a tool that ended by itself with
// status 0. xsltproc ends otherwise only when something went wrong (the
// document or the stylesheet could not be read, a check stopped with an
// error): whatever it printed then may lack findings, and must not pass for
// a clean result. A tool killed by a signal, or stopped past the output
// cap, printed part of its output at best (past the cap the runner drops
// even that, yet the tool did print: its output is broken, not missing).
// Not started and timed out: the runner has noted so, and the empty output
// fails as "No root node".
// An exit code of -1 means the host reaped the tool itself (it ignores
// SIGCHLD), so the status is unknown; the output is then judged alone.
bool RanToCompletion(const CommandResult& result)
{
    switch (result.end) {
    case CommandEnd::Exited: return result.exitCode == 0 || result.exitCode == -1;
    case CommandEnd::NotStarted:
    case CommandEnd::TimedOut: return true;
    case CommandEnd::Signalled:
    case CommandEnd::OutputTooLarge: return false;
    }
    return false;
}

// The folder of the stylesheet: the tool may read everything below it.
std::string StylesheetFolder(const std::string& qifDir)
{
    const std::string stylesheet = qifDir + os::kRuleCheckStylesheet;
    return stylesheet.substr(0, stylesheet.rfind(os::kPathSeparator));
}

// What one run of the tool gave.
struct ToolRun {
    std::optional<std::string> output;  // nothing: broken output was noted
    std::u16string refusal;             // not empty: the tool was not started, for this reason
};

// One run of the tool, confined to the stylesheet folder, `document` and
// `linkedDocuments`.
ToolRun RunTool(const RuleCheckCommand& command, CommandLimits limits, const RuleCheckRequest& request,
                const std::string& document, std::vector<std::string> linkedDocuments, RunFailure& failure)
{
    ToolRun run;
    os::ToolSandbox sandbox;
    const RuleCheckReads reads{command.program, StylesheetFolder(request.qifDir), document,
                               std::move(linkedDocuments)};
    run.refusal = ConfineRuleCheckRun(sandbox, reads, request.sandbox);
    if (!run.refusal.empty()) return run;
    limits.sandbox = sandbox.Prepared() ? &sandbox : nullptr;
    limits.maxOutputBytes = RuleCheckOutputCap(limits.maxOutputBytes, os::RegularFileSize(document));
    CommandResult result = ExecuteCommand(command.program, command.arguments, limits, failure);
    // A tool that printed nothing fails as "No root node", whatever ended it.
    const bool printed = !result.output.empty() || result.end == CommandEnd::OutputTooLarge;
    if (printed && !RanToCompletion(result)) {
        failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
        return run;
    }
    run.output = std::move(result.output);
    return run;
}

// The section from one run's output, straight to the report.
bool WriteOneRun(XmlEventSink& report, std::string output, RunFailure& failure, const RuleCheckDeadline& deadline,
                 std::vector<Finding>& findings)
{
    RuleCheckSection section(report, RuleCheckSection::Layout::Streamed);
    if (!section.AddToolOutput(std::move(output), failure, deadline) || !section.Finish(failure, deadline))
        return false;
    findings = section.TakeFindings();
    return true;
}

}  // namespace

bool RunRuleCheckStage(XmlEventSink& report, const RuleCheckRequest& request, const SchemaOutcome& schema,
                       RunFailure& failure, std::vector<Finding>& findings)
{
    if (!schema.ruleCheckRefusal.empty())
        return WriteOneRun(report, RefusedRuleChecks(schema.ruleCheckRefusal), failure, {}, findings);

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
        if (!run.refusal.empty())
            return WriteOneRun(report, RefusedRuleChecks(run.refusal), failure, {}, findings);
        if (!run.output) return false;
        return WriteOneRun(report, std::move(*run.output), failure, deadline, findings);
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
        if (!tool.refusal.empty())
            return WriteOneRun(report, RefusedRuleChecks(tool.refusal), failure, {}, findings);
        if (!tool.output) return false;
        if (!walk.StillAsVetted(run)) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            return false;
        }
        if (first) {
            section = std::make_unique<RuleCheckSection>(report, RuleCheckSection::Layout::Held);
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

}  // namespace QIFValidation
