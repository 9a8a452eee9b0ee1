#include "rulecheck/tool_run.h"

#include <cstring>
#include <utility>

#include "os/paths.h"

#include "os/input_file.h"
#include "os/resource_paths.h"
#include "rulecheck/rule_check_limits.h"
#include "rulecheck/rule_check_sandbox.h"

namespace QIFValidation {

namespace {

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
    case CommandEnd::OutputTooLarge:
    case CommandEnd::SpillFailed: return false;
    }
    return false;
}

// The folder of the stylesheet: the tool may read everything below it.
std::string StylesheetFolder(const std::string& qifDir)
{
    const std::string stylesheet = qifDir + os::kRuleCheckStylesheet;
    return stylesheet.substr(0, stylesheet.rfind(os::kPathSeparator));
}

// Where output too large for memory goes: the report's folder, which is
// about to hold as many bytes of report anyway (the system's temporary
// folder is often memory itself). No report: the temporary folder.
std::string SpillFolderFor(const std::string& reportFile)
{
    if (reportFile.empty()) return {};
    const std::string folder = os::FolderOf(reportFile);
    return folder.empty() ? "." : folder;
}

// The output goes to a spill file in the report's folder: a disk that cannot
// take it cannot take the report either, and that is what the user can act
// on (free space, another folder), so it fails as the report's write.
void NoteSpillFailure(RunFailure& failure, const std::string& reportFile, int error)
{
    failure.Note(FailureKind::WriteFailed, kWriteFailedText + reportFile + "\n");
    failure.flush = true;
    if (failure.cause.empty())
        failure.cause =
            "the rule-check output could not be written to a temporary file: " + std::string(std::strerror(error));
}

}  // namespace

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
    const std::string spillFolder = SpillFolderFor(request.reportFile);
    limits.spillFolder = spillFolder;
    CommandResult result = ExecuteCommand(command.program, command.arguments, limits, failure);
    if (result.end == CommandEnd::SpillFailed) {
        NoteSpillFailure(failure, request.reportFile, result.spillError);
        return run;
    }
    // A tool that printed nothing fails as "No root node", whatever ended it.
    const bool printed = !result.output.empty() || result.spilled || result.end == CommandEnd::OutputTooLarge;
    if (printed && !RanToCompletion(result)) {
        failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
        return run;
    }
    run.output = ToolOutput(std::move(result.output), std::move(result.spilled));
    return run;
}

}  // namespace QIFValidation
