#include "rulecheck/rule_check_stage.h"

#include <algorithm>
#include <chrono>

#include "os/utf8.h"
#include "rulecheck/check_set.h"
#include "rulecheck/execute_command.h"
#include "rulecheck/linked_documents.h"
#include "rulecheck/rule_check_command.h"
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

// One run of the tool: its output, or nothing after noting broken output.
std::optional<std::string> RunTool(const RuleCheckCommand& command, const CommandLimits& limits,
                                   RunFailure& failure)
{
    CommandResult result = ExecuteCommand(command.program, command.arguments, limits, failure);
    // A tool that printed nothing fails as "No root node", whatever ended it.
    const bool printed = !result.output.empty() || result.end == CommandEnd::OutputTooLarge;
    if (printed && !RanToCompletion(result)) {
        failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
        return std::nullopt;
    }
    return std::move(result.output);
}

}  // namespace

xercesc::DOMElement* RunRuleCheckStage(xercesc::DOMDocument* report, const RuleCheckRequest& request,
                                       const SchemaOutcome& schema, RunFailure& failure)
{
    if (!schema.ruleCheckRefusal.empty())
        return BuildRuleCheckSection(report, RefusedRuleChecks(schema.ruleCheckRefusal), failure);

    // One plain run unless the caller asked for linked documents and the
    // stylesheet declares that it takes the library's list: a check set
    // that follows links by itself, or knows nothing of them, is run
    // exactly once, and no file of it is read here.
    if (!request.linkedDocuments || !DeclaresLinkedDocumentProtocol(request.qifDir)) {
        const std::optional<std::string> output = RunTool(
            MakeRuleCheckCommand(request.toolsDir, request.qifDir, request.inputFile), request.limits, failure);
        if (!output) return nullptr;
        return BuildRuleCheckSection(report, *output, failure);
    }

    // The validated document first, then each linked document that the
    // walk vetted, one run each; a failed run fails the whole rule-check
    // stage, as for the document itself.
    // One time limit for all the runs together, as for a single run: the
    // caller's bound on the rule checks does not grow with the links.
    const LinkedSettings linked = ReadLinkedSettings(request.qifDir, request.linkedRoot);
    CommandLimits limits = request.limits;
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    LinkedDocumentWalk walk(linked, request.inputFile, schema.inputIdentity, schema.references);
    LinkedRun run;
    xercesc::DOMElement* section = nullptr;
    while (walk.Next(run)) {
        const bool first = section == nullptr;
        // Past the deadline the next run gets the shortest limit, and so
        // ends as a run that timed out.
        limits.timeout = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now()),
                                  std::chrono::milliseconds(1));
        // The document goes to the tool exactly as the schema stage opened
        // it; linked documents by the real path that was vetted.
        const std::optional<std::string> output = RunTool(
            MakeRuleCheckCommand(request.toolsDir, request.qifDir, first ? request.inputFile : run.path, &run.list),
            limits, failure);
        if (!output) return nullptr;
        if (!walk.StillAsVetted(run)) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            return nullptr;
        }
        if (first) {
            section = BuildRuleCheckSection(report, *output, failure);
            if (!section) return nullptr;
            if (!linked.parametersWarning.empty())
                AppendLibraryFinding(report, section, linked.parametersWarning);
        } else if (!AppendLinkedFindings(report, section, *output, run.name, run.depth, failure)) {
            return nullptr;
        }
    }
    return section;
}

}  // namespace QIFValidation
