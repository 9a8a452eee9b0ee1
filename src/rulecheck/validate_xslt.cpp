#include "validator/qif_validator_impl.h"

#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "os/utf8.h"
#include "rulecheck/execute_command.h"
#include "rulecheck/linked_documents.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_deadline.h"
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
// cap, printed part of its output at best. Not started and timed out: the
// runner has said so, and the empty output fails as "No root node".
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

// One run of the tool: its output, or nothing after "Broken output" was
// printed.
std::optional<std::string> RunTool(const RuleCheckCommand& command, const CommandLimits& limits)
{
    CommandResult result = ExecuteCommand(command.program, command.arguments, limits);
    // A tool that printed nothing fails as "No root node", whatever ended it.
    if (!result.output.empty() && !RanToCompletion(result)) {
        std::cout << "Broken output from xsltproc.exe";
        return std::nullopt;
    }
    return std::move(result.output);
}

}  // namespace

xercesc::DOMElement* QIFValidatorImpl::ValidateXSLT()
{
    if (!ruleCheckRefusal.empty())
        return BuildRuleCheckSection(reportDocument.get(), RefusedRuleChecks(ruleCheckRefusal));

    // One time limit for the whole stage: every run of the tool and the
    // turning of its output into the report's section. The host's bound on
    // the rule checks grows neither with the links nor with the findings.
    CommandLimits limits = RuleCheckLimits();
    const RuleCheckDeadline deadline = RuleCheckDeadline::After(limits.timeout);
    const LinkedSettings linked = ReadLinkedSettings(qifDir);
    if (!linked.enabled) {
        std::optional<std::string> output =
            RunTool(MakeRuleCheckCommand(toolsDir, qifDir, inputFile), limits);
        if (!output) return nullptr;
        return BuildRuleCheckSection(reportDocument.get(), std::move(*output), deadline);
    }

    // The validated document first, then each linked document that the
    // walk vetted, one run each; a failed run fails the whole rule-check
    // stage, as for the document itself.
    LinkedDocumentWalk walk(linked, inputFile, inputIdentity, inputReferences);
    LinkedRun run;
    xercesc::DOMElement* section = nullptr;
    while (walk.Next(run)) {
        const bool first = section == nullptr;
        limits.timeout = deadline.Left();
        // The document goes to the tool exactly as the schema stage opened
        // it; linked documents by the real path that was vetted.
        std::optional<std::string> output =
            RunTool(MakeRuleCheckCommand(toolsDir, qifDir, first ? inputFile : run.path, &run.list), limits);
        if (!output) return nullptr;
        if (!walk.StillAsVetted(run)) {
            std::cout << "Broken output from xsltproc.exe";
            return nullptr;
        }
        if (first) {
            section = BuildRuleCheckSection(reportDocument.get(), std::move(*output), deadline);
            if (!section) return nullptr;
        } else if (!AppendLinkedFindings(reportDocument.get(), section, std::move(*output), run.name, run.depth, deadline)) {
            return nullptr;
        }
    }
    return section;
}

}  // namespace QIFValidation
