#include "validator/qif_validator_impl.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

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
xercesc::DOMElement* BuildRuleCheckSection(xercesc::DOMDocument* report, const std::string& output)
{
    RunFailure failure;
    xercesc::DOMElement* section = QIFValidation::BuildRuleCheckSection(report, output, failure);
    std::cout << failure.printed;
    return section;
}

bool AppendLinkedFindings(xercesc::DOMDocument* report, xercesc::DOMElement* section, const std::string& output,
                          const std::string& document, unsigned depth)
{
    RunFailure failure;
    const bool added = QIFValidation::AppendLinkedFindings(report, section, output, document, depth, failure);
    std::cout << failure.printed;
    return added;
}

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
// Not started and timed out: the runner has said so, and the empty output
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

// One run of the tool: its output, or nothing after "Broken output" was
// printed.
std::optional<std::string> RunTool(const RuleCheckCommand& command, const CommandLimits& limits)
{
    CommandResult result = ExecuteCommand(command.program, command.arguments, limits);
    // A tool that printed nothing fails as "No root node", whatever ended it.
    const bool printed = !result.output.empty() || result.end == CommandEnd::OutputTooLarge;
    if (printed && !RanToCompletion(result)) {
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

    // One plain run unless the host asked for linked documents and the
    // stylesheet declares that it takes the library's list: a check set
    // that follows links by itself, or knows nothing of them, is run
    // exactly once, and no file of it is read here.
    if (!HostAskedForLinkedDocuments() || !DeclaresLinkedDocumentProtocol(qifDir)) {
        const std::optional<std::string> output =
            RunTool(MakeRuleCheckCommand(toolsDir, qifDir, inputFile), RuleCheckLimits());
        if (!output) return nullptr;
        return BuildRuleCheckSection(reportDocument.get(), *output);
    }

    // The validated document first, then each linked document that the
    // walk vetted, one run each; a failed run fails the whole rule-check
    // stage, as for the document itself.
    // One time limit for all the runs together, as for a single run: the
    // host's bound on the rule checks does not grow with the links.
    const LinkedSettings linked = ReadLinkedSettings(qifDir);
    CommandLimits limits = RuleCheckLimits();
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    LinkedDocumentWalk walk(linked, inputFile, inputIdentity, inputReferences);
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
        const std::optional<std::string> output =
            RunTool(MakeRuleCheckCommand(toolsDir, qifDir, first ? inputFile : run.path, &run.list), limits);
        if (!output) return nullptr;
        if (!walk.StillAsVetted(run)) {
            std::cout << "Broken output from xsltproc.exe";
            return nullptr;
        }
        if (first) {
            section = BuildRuleCheckSection(reportDocument.get(), *output);
            if (!section) return nullptr;
            if (!linked.parametersWarning.empty())
                AppendLibraryFinding(reportDocument.get(), section, linked.parametersWarning);
        } else if (!AppendLinkedFindings(reportDocument.get(), section, *output, run.name, run.depth)) {
            return nullptr;
        }
    }
    return section;
}

}  // namespace QIFValidation
