// How a POSIX batch brings a worker process to life; internal to
// batch_workers_posix.cpp and batch_worker_launch_posix.cpp.
//
// Forked (the default): the child of fork() serves jobs as it is, with
// what the batch loaded before the fork. The batch loads the compiled
// schema set before its first fork, so every worker shares those pages
// copy-on-write (nothing writes to a locked set) instead of loading a copy
// of its own.
//
// Started: the child runs this program again (/proc/self/exe) as a worker
// on its socket, and the batch sends it the settings first; each such
// worker loads its own schema set. Used where forking a loaded process is
// not safe: when the batch has more than one thread (fork copies only the
// calling thread, so a lock held by another thread stays held for ever in
// the child) or its threads cannot be counted, and when
// ORVEL_QIF_BATCH_WORKERS=spawn asks for it. Systems other than Linux
// always fork: they have no /proc/self/exe to start.
#ifndef QIF_VALIDATE_BATCH_WORKER_LAUNCH_H
#define QIF_VALIDATE_BATCH_WORKER_LAUNCH_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace qifvalidate {

enum class WorkerLaunch { Forked, Started };

// The environment variable that picks the launch: "spawn" for Started,
// anything else (or nothing) for the default.
inline constexpr const char* kWorkerLaunchVariable = "ORVEL_QIF_BATCH_WORKERS";

// How this process may start its workers now; called before the first
// fork of a batch.
WorkerLaunch ChooseWorkerLaunch();

// The first argument of a started worker; then its socket and the batch's
// process id, as decimal numbers.
inline constexpr const char* kWorkerFlag = "--qif-validate-worker";

// The highest descriptor this process may have open, read before a fork:
// the child must not allocate.
int HighestOpenDescriptor();

// In the child, right after fork: closes every descriptor but standard
// input, output and error and `keep`. Without exec nothing closes on exec,
// so a worker would otherwise hold what the batch held at the fork: the
// other workers' sockets, a report or output file being written, a capture
// of the terminal's output. Async-signal-safe.
void CloseInheritedDescriptors(int keep, int highest) noexcept;

// A started worker's words, prepared before the fork.
struct WorkerExec {
    std::string program;
    std::vector<std::string> words;
    std::vector<char*> argv;
};
WorkerExec WorkerExecFor(int channel, pid_t batch);

// In the child, after CloseInheritedDescriptors: `channel` kept across
// exec, then this program started as a worker. Returns only when exec
// failed. Async-signal-safe.
void ExecWorker(const WorkerExec& exec, int channel) noexcept;

}  // namespace qifvalidate

#endif
