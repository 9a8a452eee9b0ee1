// Temporary files and folders that must not outlive a run ended by SIGINT,
// SIGTERM or SIGHUP. The handler removes exactly the names registered here
// (with calls that are safe in a signal handler, on names prepared before),
// then lets the signal end the process as it would have, so that the exit
// status still shows the signal. Windows has no such signals: a console
// control handler removes the names on Ctrl-C, Ctrl-Break and the console
// closed, then ends the program at once with kConsoleInterruptStatus, as
// Windows' own handler ends a console program; on logoff and shutdown it
// removes them and leaves the ending to the system.
#ifndef ORVEL_OS_TERMINATION_CLEANUP_H
#define ORVEL_OS_TERMINATION_CLEANUP_H

#include <cstddef>
#include <string>

namespace QIFValidation::os {

// How many names one run registers at most: the private report file, or a
// temporary folder and the file inside it.
inline constexpr std::size_t kMaxCleanupNames = 4;
// The longest name the handler can hold (the system's path limit).
inline constexpr std::size_t kMaxCleanupNameBytes = 4096;

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal
// that was ignored when the program started (nohup, a background job of a
// non-interactive shell), which stays ignored.
void InstallTerminationCleanup();

#if defined(_WIN32)
// The exit code of a program ended by Ctrl-C, Ctrl-Break or its console
// closing (STATUS_CONTROL_C_EXIT).
inline constexpr unsigned long kConsoleInterruptStatus = 0xC000013AUL;

// Removes every registered name and ends the process with `status`, as
// one step for TerminationSignalsHeld and for a rule-check tool being
// started (tool_start_lock.h): for a worker whose batch has gone.
[[noreturn]] void RemoveRegisteredNamesAndEnd(unsigned long status);
#endif

// Ignores SIGXFSZ (POSIX): a report past the file size limit (ulimit -f) then fails
// its write with EFBIG, which is reported, instead of killing the program
// without a word.
void IgnoreFileSizeSignal();

// Holds the three signals back while it lives (Windows: keeps the console
// handler, which runs on a thread of its own, waiting), so that creating a
// file and registering it, or renaming it and unregistering it, happen as
// one step for the handler.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    unsigned char saved_[256];  // the previous signal mask (a sigset_t)
};

class ReportFolder;

// One registered name: `name` inside the open `folder`, or a path of its
// own when `folder` is null. Removed by the handler while registered; the
// destructor only unregisters.
class RemovedOnTermination {
public:
    RemovedOnTermination(const ReportFolder* folder, const std::string& name, bool isFolder);
    ~RemovedOnTermination();
    RemovedOnTermination(const RemovedOnTermination&) = delete;
    RemovedOnTermination& operator=(const RemovedOnTermination&) = delete;

    // False when the name did not fit (too long, or no free slot).
    bool Registered() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

}  // namespace QIFValidation::os

#endif
