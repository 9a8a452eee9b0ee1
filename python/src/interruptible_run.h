// One core run on behalf of a Python caller: the run goes to a thread of its
// own while the caller's thread, without the interpreter lock, waits for it
// and looks for pending signals between waits. A Ctrl-C in the main thread
// stops the rule-check tool at once instead of when the run would end.
#ifndef ORVEL_PYTHON_INTERRUPTIBLE_RUN_H
#define ORVEL_PYTHON_INTERRUPTIBLE_RUN_H

#include <optional>
#include <string>

#include "validator/run.h"

namespace orvelpython {

struct PythonRun {
    QIFValidation::RunResult result;
    // The report's bytes when it was written to a regular file; nothing for
    // no report, or one written to a device or FIFO (which cannot be read
    // back).
    std::optional<std::string> reportBytes;
    // A signal handler raised (KeyboardInterrupt): the Python error is set
    // and the result is incomplete.
    bool interrupted = false;
};

// Must be called with the interpreter lock held; returns with it held.
PythonRun RunInterruptibly(QIFValidation::RunRequest request);

}  // namespace orvelpython

#endif
