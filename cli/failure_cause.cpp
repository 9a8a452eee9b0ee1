#include "failure_cause.h"

#include "effective_timeout.h"
#include "path_checks.h"
#include "write_probe.h"

namespace qifvalidate {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool Has(const std::string& text, const char* message) { return text.find(message) != std::string::npos; }

// The message after "Exception: ", up to its line break.
std::string ExceptionText(const std::string& output)
{
    const auto at = output.find("Exception: ");
    if (at == std::string::npos) return {};
    // 11 is the length of "Exception: "; both must change together.
    const auto start = at + 11;
    const auto end = output.find('\n', start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string WriteFailureCause(const std::string& writeFolder)
{
    const std::string why = WriteProbeError(writeFolder);
    std::string folder = writeFolder.empty() ? "." : writeFolder;
    if (folder.size() > 1 && IsPathSeparator(folder.back()) && folder[folder.size() - 2] != ':') folder.pop_back();
    if (!why.empty()) return "the report could not be written in " + Quoted(folder) + ": " + why;
    const std::string free = FreeSpaceText(folder);
    return "the report could not be written in " + Quoted(folder) + " for a reason that is gone now (a " +
           std::to_string(kWriteProbeBytes / 1024) + " KiB test write works" +
           (free.empty() ? std::string() : ", " + free + " free") + ")";
}

namespace {

bool IsRegularFile(const std::string& path) { return StatusOf(path).kind == EntryKind::RegularFile; }

}  // namespace

Failure ClassifyFailure(const RunOutcome& outcome)
{
    const std::string& text = outcome.libraryOutput;
    // The tests run in this fixed order, wherever the messages stand in the text. With a limit of
    // 600000 ms, a run of 600000 ms counts as timed out and one of 599999 ms as not started.
    if (Has(text, "popen() failed!"))
        return outcome.elapsed >= outcome.toolTimeLimit ? Failure::ToolTimedOut : Failure::ToolNotStarted;
    if (Has(text, "Failed to write to document ")) return Failure::WriteFailed;
    if (Has(text, "Failed to create document ")) return Failure::ReportNotCreated;
    if (Has(text, "Broken output from xsltproc.exe")) return Failure::BrokenToolOutput;
    if (Has(text, "No root node in xsltproc.exe") || Has(text, "No document in xsltproc.exe"))
        return Failure::ToolPrintedNothing;
    // The general marker comes after the specific messages, so that it decides only when none of
    // them was found.
    if (Has(text, "Exception: ")) return Failure::LibraryException;
    return Failure::Unknown;
}

bool EndsMidLine(const std::string& libraryOutput)
{
    return !libraryOutput.empty() && libraryOutput.back() != '\n';
}

std::string FailureLine(const RunOutcome& outcome, const FailureContext& context)
{
    const std::string tool = "the rule-check tool " + Quoted(context.tool);
    std::string cause;
    switch (ClassifyFailure(outcome)) {
    case Failure::ToolNotStarted: cause = tool + " could not be started"; break;
    case Failure::ToolTimedOut:
        cause = tool + " did not finish within its time limit of " + SecondsText(outcome.toolTimeLimit) +
                " and was stopped (see --timeout)";
        break;
    case Failure::ToolPrintedNothing:
        cause = tool + " printed nothing (its own messages, if any, are above)";
        break;
    case Failure::BrokenToolOutput:
        cause = tool + " failed or printed no complete rule-check result (its own messages, if any, are above)";
        break;
    case Failure::WriteFailed: cause = WriteFailureCause(context.writeFolder); break;
    case Failure::ReportNotCreated: cause = "the report document could not be created"; break;
    case Failure::LibraryException: cause = "the XML library failed: " + ExceptionText(outcome.libraryOutput); break;
    case Failure::Unknown:
        cause = context.caught.empty() ? "the validator gave no reason" : "the validator failed: " + context.caught;
        break;
    }
    std::string line = "no report written for " + Quoted(context.inputFile) + ": " + cause;
    if (IsRegularFile(context.reportFile)) line += "; " + Quoted(context.reportFile) + " is from an earlier run";
    return line;
}

}  // namespace qifvalidate
