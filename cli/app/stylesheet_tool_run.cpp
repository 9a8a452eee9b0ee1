#include <cerrno>

#include "batch_output_capture.h"
#include "os/process.h"
#include "stylesheet_check.h"

namespace qifvalidate {

namespace {

// The stylesheet applied to itself prints a few hundred bytes; past this
// the tool is stopped, and its status then says nothing about compiling.
constexpr std::size_t kMaxCheckOutput = 16 * 1024 * 1024;

}  // namespace

StylesheetToolRun RunStylesheetTool(const std::vector<std::string>& words, std::chrono::milliseconds limit)
{
    // The library's own runner: the same argument forms, process group (or
    // job object), parent-death signal and time limit as the rule-check
    // stage, so that nothing the tool starts outlives the check. It hands
    // the tool this program's standard error, which a capture turns into a
    // private file while it runs.
    StylesheetToolRun run;
    QIFValidation::os::ChildResult result;
    {
        OutputCapture capture;
        result = QIFValidation::os::RunCollectingStdout(
            words.front(), std::vector<std::string>(words.begin() + 1, words.end()), {limit, kMaxCheckOutput});
        std::string out;
        capture.Finish(out, run.messages);
    }
    if (run.messages.size() > kMaxStylesheetCheckMessages) run.messages.resize(kMaxStylesheetCheckMessages);
    run.started = result.end != QIFValidation::os::ChildEnd::NotStarted;
    switch (result.end) {
    case QIFValidation::os::ChildEnd::NotStarted:
        // Where the runner cannot say why (Windows), a missing or
        // unreadable file is what stops it nearly always.
        run.startError = result.startError != 0 ? result.startError : ENOENT;
        break;
    case QIFValidation::os::ChildEnd::TimedOut: run.timedOut = true; break;
    case QIFValidation::os::ChildEnd::Exited: run.status = result.exitCode; break;
    // No exit status: neither says anything about the stylesheet.
    case QIFValidation::os::ChildEnd::OutputTooLarge:
    case QIFValidation::os::ChildEnd::SpillFailed:
    case QIFValidation::os::ChildEnd::Signalled: break;
    }
    return run;
}

}  // namespace qifvalidate
