#include "failure_cause.h"

#include "seconds_text.h"
#include "path_checks.h"
#include "write_probe.h"

namespace qifvalidate {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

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

std::string RunFailureCause(const QIFValidation::RunFailure& failure, const std::string& writeFolder)
{
    using QIFValidation::FailureKind;
    const std::string tool = "the rule-check tool";
    switch (failure.kind) {
    case FailureKind::ToolNotStarted: return tool + " could not be started";
    case FailureKind::ToolTimedOut: return tool + " timed out after " + SecondsText(failure.timeLimit);
    case FailureKind::ToolPrintedNothing:
    case FailureKind::NoDocument: return tool + " printed nothing";
    case FailureKind::BrokenToolOutput: return tool + " failed or printed broken output";
    case FailureKind::WriteFailed:
        if (!failure.cause.empty()) return "write failed: " + failure.cause;
        return WriteFailureCause(writeFolder);
    case FailureKind::ReportNotCreated: return "the report document could not be created";
    case FailureKind::Exception:
        return "the XML library failed: " + (failure.cause.empty() && failure.outOfMemory
                                                 ? std::string("out of memory")
                                                 : failure.cause.substr(0, failure.cause.find('\n')));
    case FailureKind::XmlLibraryUnavailable: return "the XML library offers no document or serializer";
    case FailureKind::None: break;
    }
    return "the validator gave no reason";
}

namespace {

bool IsRegularFile(const std::string& path) { return StatusOf(path).kind == EntryKind::RegularFile; }

}  // namespace

bool EndsMidLine(const std::string& libraryOutput)
{
    return !libraryOutput.empty() && libraryOutput.back() != '\n';
}

std::string FailureLine(const QIFValidation::RunFailure& failure, const FailureContext& context)
{
    using QIFValidation::FailureKind;
    const std::string tool = "the rule-check tool " + Quoted(context.tool);
    std::string cause;
    switch (failure.kind) {
    case FailureKind::ToolNotStarted: cause = tool + " could not be started"; break;
    case FailureKind::ToolTimedOut:
        cause = tool + " did not finish within its time limit of " + SecondsText(failure.timeLimit) +
                " and was stopped (see --timeout)";
        break;
    case FailureKind::ToolPrintedNothing:
    case FailureKind::NoDocument: cause = tool + " printed nothing (its own messages, if any, are above)"; break;
    case FailureKind::BrokenToolOutput:
        cause = tool + " failed or printed no complete rule-check result (its own messages, if any, are above)";
        break;
    case FailureKind::WriteFailed: cause = WriteFailureCause(context.writeFolder); break;
    case FailureKind::ReportNotCreated: cause = "the report document could not be created"; break;
    case FailureKind::Exception:
        // The message on the first line of the library's own.
        cause = "the XML library failed: " + (failure.cause.empty() && failure.outOfMemory
                                                  ? std::string("out of memory")
                                                  : failure.cause.substr(0, failure.cause.find('\n')));
        break;
    case FailureKind::None:
    case FailureKind::XmlLibraryUnavailable: cause = "the validator gave no reason"; break;
    }
    std::string line = "no report written for " + Quoted(context.inputFile) + ": " + cause;
    if (IsRegularFile(context.reportFile)) line += "; " + Quoted(context.reportFile) + " is from an earlier run";
    return line;
}

}  // namespace qifvalidate
