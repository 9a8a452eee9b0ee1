// Starting a child program under a time limit and an output cap, and
// collecting its standard output.
//
// The program is started directly, with an argument vector, never through a
// command shell: no argument is split, unquoted or expanded on the way, so
// file names with blanks, quotes or shell syntax in them reach the program
// as they are.
#ifndef ORVEL_OS_PROCESS_H
#define ORVEL_OS_PROCESS_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "os/spill_file.h"

namespace QIFValidation::os {

class ToolSandbox;

// How a run of the child ended.
enum class ChildEnd {
    Exited,          // it ended by itself; exitCode holds its status
    Signalled,       // it was killed by a signal that it did not get from us
    TimedOut,        // it was still running, or its output still open, at the limit
    OutputTooLarge,  // it wrote more than the cap allows
    SpillFailed,     // its output could not be written to the spill file
    NotStarted,      // it could not be started at all
};

// Output up to this many bytes is held in memory; past it, all of it goes
// to a spill file (os/spill_file.h) instead, so that the memory a run
// holds stays bounded however much a tool prints. Every sample model's
// rule-check output is under 2 KB, and a 2 MB document with 40,000
// findings gives 10 MB; 16 MiB keeps those in memory, and a generated
// 100 MB model's 53 MB on disk.
inline constexpr std::size_t kOutputHeldInMemoryBytes = std::size_t{16} * 1024 * 1024;

struct ChildResult {
    // Every byte the child wrote to its standard output, for Exited and
    // Signalled, when there were at most ChildLimits::heldInMemoryBytes;
    // empty when they are in `spilled`. Empty for the other ends: what
    // arrived before a limit was hit is incomplete by definition and is
    // dropped.
    std::string output;
    // The output past ChildLimits::heldInMemoryBytes, every byte of it,
    // rewound to its first; none otherwise. It is removed when this closes.
    SpillFile spilled;
    // For SpillFailed: the errno of the failed creation or write (ENOSPC,
    // EFBIG, EACCES).
    int spillError = 0;
    ChildEnd end = ChildEnd::NotStarted;
    // For Exited: 0 to 255 on POSIX, the process exit code on Windows; -1
    // when the system reaped the child before we could (a host that ignores
    // SIGCHLD or reaps every child itself), so that the status is unknown.
    int exitCode = -1;
    // For Signalled: the signal number on POSIX; on Windows the exception
    // status (an NTSTATUS of the error class such as 0xC0000005) the child
    // ended with, as an int.
    int signal = 0;
    // For NotStarted on POSIX: the errno of the step that failed (exec's,
    // most often: ENOENT, EACCES, ENOEXEC); 0 where it is not known, and
    // always on Windows.
    int startError = 0;
};

struct ChildLimits {
    // Wall-clock time from the start until the child has closed its output
    // and ended. Not an idle time: output that keeps arriving does not
    // extend it. Zero or less ends the child at once.
    std::chrono::milliseconds timeout;
    // The most output bytes accepted: exactly this many is fine, one more
    // ends the child as OutputTooLarge.
    std::size_t maxOutputBytes;
    // The most output bytes held in memory; one more and all of it goes to
    // a spill file in `spillFolder` (empty, or a folder where none can be
    // made: the system's temporary folder). The cap counts the same bytes
    // wherever they are.
    std::size_t heldInMemoryBytes = kOutputHeldInMemoryBytes;
    std::string_view spillFolder{};  // the caller keeps its text for the call
    // Prepared confinement (os/sandbox.h) the child enters just before it
    // executes the program; a child that cannot enter it is not started
    // (NotStarted). It also lowers the child's resource limits and leaves
    // SIGXFSZ ignored (os/sandbox.h). Null: the child runs unconfined.
    const ToolSandbox* sandbox = nullptr;
    // A host that stops waiting (an interactive host on Ctrl-C): when this
    // flag is set, the child's group is killed within kStopCheckInterval and
    // the call returns as at the time limit (TimedOut); set before the call,
    // no child is started. None: only the limits end the child. POSIX only:
    // on Windows the call waits for the limits as before.
    const std::atomic<bool>* stop = nullptr;
    // The library's own flag, set when the child's output is no longer
    // wanted (a run started ahead of a verdict that then kept the document
    // from the tool); it ends the child exactly as `stop` does. POSIX only,
    // as `stop`.
    const std::atomic<bool>* cancel = nullptr;
};

// Whether ChildLimits::stop and ChildLimits::cancel end a child that runs.
#if defined(_WIN32)
inline constexpr bool kFlagsEndRunningChild = false;
#else
inline constexpr bool kFlagsEndRunningChild = true;
#endif

// How often a waiting call looks at ChildLimits::stop.
inline constexpr std::chrono::milliseconds kStopCheckInterval{50};

// Runs `program` (a path to the executable file itself; no search along
// PATH) with `arguments` as its argv[1..] and collects its standard output
// until the child has closed it and has ended.
//
// The child gets the caller's standard input and standard error, working
// directory and environment; it inherits no other descriptor or handle of
// the caller. On POSIX it starts with every signal at its default action and
// none blocked (a host that ignores SIGPIPE or SIGINT does not pass that on).
//
// The child and everything it starts are kept together (POSIX: a process
// group of its own, led by the child; Windows: a job object) and nothing of
// it outlives the call: when the output is complete and the child has ended,
// whatever it left running is killed; at the time limit or past the output
// cap the whole group is killed at once (SIGKILL; Windows: the job is
// terminated), and the child is always reaped before the call returns.
// When the host process dies, the child dies with it (Linux: the parent-death
// signal SIGKILL; Windows: the job is killed when its last handle, the
// host's, closes). On Linux, processes that the child itself started do not
// die with the host unless the child takes care of it; Windows kills them
// too. Other POSIX systems have no parent-death signal: there the child
// outlives a host that is killed (a host that ends normally returns from
// this call first).
//
// Being in a group of its own, the child on POSIX is not in the terminal's
// foreground group: Ctrl-C reaches the host only. A host that dies of it,
// or exits from its handler, takes the child along; a host that handles it
// and goes on waits here for the child's end or the time limit as before.
// A child that reads a terminal on its standard input is stopped by
// SIGTTIN until the time limit kills it.
//
// A read error on the output pipe ends the collection like the end of the
// output. A spill file that cannot be made or written (a full disk) ends
// the child as SpillFailed, as the cap does. An allocation failure while the output grows leaves as
// std::bad_alloc, after the child's group has been killed and the child
// reaped.
//
// Windows: the arguments reach a tool with a narrow main() in the system's
// ANSI code page, where the system would silently map what the code page
// lacks to a look-alike ("ＡＢ.qif" to "AB.qif", another file) or to '?'.
// An argument that does not convert exactly (no best fit, no default
// character, the same text back) is passed as its 8.3 short name when that
// converts exactly; otherwise the child is not started (NotStarted), so it
// never reads a file other than the one named. Short names exist only where
// the volume makes them (NTFS may have them turned off, ReFS has none).
//
// Blocks the calling thread until the child has ended, at most for about
// the time limit (plus the moment a killed process needs to go).
ChildResult RunCollectingStdout(const std::string& program, const std::vector<std::string>& arguments,
                                const ChildLimits& limits);

// This process's id, as the system numbers processes.
unsigned long CurrentProcessId();

}  // namespace QIFValidation::os

#endif
