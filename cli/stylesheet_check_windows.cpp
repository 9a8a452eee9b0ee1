#include "stylesheet_check.h"

#include <cerrno>

#include "batch_output_capture.h"
#include "os/process.h"

namespace qifvalidate {

namespace {

// The stylesheet applied to itself prints a few hundred bytes.
constexpr std::size_t kMaxCheckOutput = 16 * 1024 * 1024;

}  // namespace

StylesheetToolRun RunStylesheetTool(const std::vector<std::string>& words, std::chrono::milliseconds limit)
{
    // The library's own runner: the same argument forms, job object and
    // time limit as the real run. It hands the tool this program's standard
    // error, which a capture turns into a private file while it runs.
    StylesheetToolRun run;
    QIFValidation::os::ChildResult result;
    {
        OutputCapture capture;
        result = QIFValidation::os::RunCollectingStdout(words.front(),
                                                        std::vector<std::string>(words.begin() + 1, words.end()),
                                                        {limit, kMaxCheckOutput});
        std::string out;
        capture.Finish(out, run.messages);
    }
    if (run.messages.size() > kMaxStylesheetCheckMessages) run.messages.resize(kMaxStylesheetCheckMessages);
    switch (result.end) {
    case QIFValidation::os::ChildEnd::NotStarted:
        // The runner does not say why; a missing or unreadable file is
        // what stops it nearly always.
        run.startError = ENOENT;
        return run;
    case QIFValidation::os::ChildEnd::TimedOut:
        run.started = true;
        run.timedOut = true;
        return run;
    case QIFValidation::os::ChildEnd::OutputTooLarge:
        run.started = true;
        run.status = -1;
        return run;
    case QIFValidation::os::ChildEnd::Signalled:
        run.started = true;
        run.status = result.signal;
        return run;
    case QIFValidation::os::ChildEnd::Exited:
        run.started = true;
        run.status = result.exitCode;
        return run;
    }
    return run;
}

}  // namespace qifvalidate
