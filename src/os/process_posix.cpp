#include "os/process.h"

#include "os/sandbox.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif
#endif

extern char** environ;

#include "os/child_output.h"
#include "os/unique_handle.h"

namespace QIFValidation::os {
namespace {

using child::Clock;
using child::Collected;
using child::Ended;

// Exit status of a child that could not run the program; only seen when the
// report through the exec pipe is lost (the host died meanwhile).
constexpr int kExecFailedStatus = 127;

// Keeps a pipe end clear of 0, 1 and 2. A host that closed its standard
// output could otherwise be handed descriptor 1 for a pipe end, which the
// child's dup2 onto its standard output would then overwrite.
bool LiftAboveStandardDescriptors(UniqueFd& fd)
{
    if (fd.get() > STDERR_FILENO) return true;
    const int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (lifted < 0) return false;
    fd.reset(lifted);
    return true;
}

bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int fds[2];
    // Close-on-exec from the start, so that no child started meanwhile by
    // another thread of the host inherits our pipe and keeps it open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return LiftAboveStandardDescriptors(readEnd) && LiftAboveStandardDescriptors(writeEnd);
}

// Only our end: the child's end stays blocking, as a tool expects its
// standard output to be.
bool MakeNonBlocking(const UniqueFd& fd)
{
    const int flags = ::fcntl(fd.get(), F_GETFL);
    return flags >= 0 && ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) == 0;
}

// The highest descriptor the child may have to mark close-on-exec where
// the system cannot mark them all at once.
int HighestDescriptor()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= static_cast<rlim_t>(INT_MAX))
        return static_cast<int>(limit.rlim_cur) - 1;
    return 65535;
}

// Blocks every signal in the calling thread while it lives. Around fork, so
// that no handler of the host runs in the child before the child has reset
// every signal to its default action.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() noexcept
    {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Everything the child needs between fork and exec, prepared beforehand:
// after fork only async-signal-safe calls are allowed (another thread of the
// host may have held the allocator's lock at the fork), so the child
// allocates nothing and reads nothing that is not ready.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    int outputFd;  // becomes the child's standard output
    int execFd;    // tells the parent why exec failed; closes at exec
    pid_t parent;
    int highestFd;
    const ToolSandbox* sandbox;  // null: unconfined
};

[[noreturn]] void ReportExecFailure(int execFd, int error) noexcept
{
    // A short write into an empty pipe is atomic; if it fails all the same,
    // the parent sees the pipe close and the exit status 127.
    [[maybe_unused]] const ssize_t written = ::write(execFd, &error, sizeof error);
    ::_exit(kExecFailedStatus);
}

void MarkDescriptorsCloseOnExec(int highestFd) noexcept
{
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
    // Linux 5.11 and later mark them all in one call.
    if (::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    for (int fd = STDERR_FILENO + 1; fd <= highestFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Runs in the child, from fork to exec.
[[noreturn]] void StartProgram(const ChildPlan& plan) noexcept
{
    // exec resets handled signals but keeps ignored ones ignored; a host (or
    // the CLI) that ignores SIGPIPE or SIGINT must not hand that on. This
    // fails harmlessly for SIGKILL, SIGSTOP and the C library's own signals.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);

    // A process group of its own, so that the tool and everything it starts
    // can be killed together. The parent does the same from its side, so
    // the group exists whichever of the two runs first.
    if (::setpgid(0, 0) != 0) ReportExecFailure(plan.execFd, errno);

#if defined(__linux__)
    // Dies with the host: the kernel sends SIGKILL when the thread that
    // started us ends, and that thread waits in RunCollectingStdout until
    // we have ended.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ReportExecFailure(plan.execFd, errno);
    // The host may have died before the prctl: then no signal will come,
    // and we have been handed to another parent already.
    if (::getppid() != plan.parent) ::_exit(kExecFailedStatus);
#endif

    // dup2 clears close-on-exec on descriptor 1; every other descriptor
    // above the standard three goes at exec, the exec pipe among them.
    if (::dup2(plan.outputFd, STDOUT_FILENO) < 0) ReportExecFailure(plan.execFd, errno);
    MarkDescriptorsCloseOnExec(plan.highestFd);

    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (plan.sandbox)
        if (const int error = plan.sandbox->EnterInChild()) ReportExecFailure(plan.execFd, error);
    ::execve(plan.program, plan.argv, plan.envp);
    ReportExecFailure(plan.execFd, errno);
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

enum class Wait { Ready, TimedOut, Failed };

// The end of every wait: the deadline, the host's stop flag or the
// library's cancel flag.
struct WaitEnd {
    Clock::time_point deadline;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* cancel = nullptr;

    static bool IsSet(const std::atomic<bool>* flag) noexcept
    {
        return flag && flag->load(std::memory_order_relaxed);
    }
    bool Stopped() const noexcept { return IsSet(stop) || IsSet(cancel); }
    // Milliseconds for one wait: until the deadline, and no longer than
    // the stop check interval when there is a flag to look at.
    int NextWait() const
    {
        const int left = MillisecondsUntil(deadline);
        return stop || cancel ? std::min(left, static_cast<int>(kStopCheckInterval.count())) : left;
    }
};

// Waits until `fd` can be read (or has been closed by the other side).
Wait WaitReadable(int fd, const WaitEnd& end)
{
    for (;;) {
        if (end.Stopped() || MillisecondsUntil(end.deadline) == 0) return Wait::TimedOut;
        const int timeout = end.NextWait();
        struct pollfd entry = {fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return Wait::Ready;
        if (ready < 0 && errno != EINTR) return Wait::Failed;
        // EINTR or a wake-up a little early: wait again for what is left.
    }
}

// The child as the leader of its process group. The leader is reaped only
// after the group has been killed: until then its pid, which is the group's
// id, cannot be handed to another process, so the kill cannot hit a
// stranger's group.
class ToolGroup {
public:
    explicit ToolGroup(pid_t leader) noexcept : leader_(leader) {}
    // On every way out, an exception included: nothing of the tool is left
    // running, and no zombie is left behind.
    ~ToolGroup()
    {
        if (leader_ > 0) {
            Kill();
            Reap();
        }
    }
    ToolGroup(const ToolGroup&) = delete;
    ToolGroup& operator=(const ToolGroup&) = delete;

    // The group always exists here: the child makes it before anything
    // else, and fails before exec if it cannot. (Where the system reaps the
    // leader by itself, its pid is free again once the last member of the
    // group has gone; a kill in the moment after that is the one place
    // where a reused id could be hit, and the host chose that setting.)
    void Kill() noexcept { ::kill(-leader_, SIGKILL); }

    // True once the leader has ended, without reaping it. Also true when the
    // system reaped it already (ECHILD: a host that ignores SIGCHLD, or one
    // that reaps every child in a handler).
    bool HasEnded() noexcept
    {
        siginfo_t info = {};
        if (::waitid(P_PID, static_cast<id_t>(leader_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno != EINTR;
        return info.si_pid != 0;
    }

    // Polls for the leader's end: there is no portable wait with a time
    // limit, and the host's SIGCHLD belongs to the host. The pauses grow to
    // 20 ms, so a tool that ends at once costs nothing and a slow one little.
    Wait WaitForEnd(const WaitEnd& end) noexcept
    {
        long pause = 1'000'000;  // ns
        while (!HasEnded()) {
            if (end.Stopped()) return Wait::TimedOut;
            const auto left = end.deadline - Clock::now();
            if (left <= Clock::duration::zero()) return Wait::TimedOut;
            const long nanoseconds = static_cast<long>(std::min<Clock::duration::rep>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left).count(), pause));
            const struct timespec interval = {0, nanoseconds};
            ::nanosleep(&interval, nullptr);
            pause = std::min(pause * 2, 20'000'000L);
        }
        return Wait::Ready;
    }

    // Kills whatever the leader left running in its group, then reaps the
    // leader. No value when the system reaped it already.
    std::optional<int> KillAndReap() noexcept
    {
        Kill();
        return Reap();
    }

private:
    std::optional<int> Reap() noexcept
    {
        int status = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(leader_, &status, 0)) < 0 && errno == EINTR) {
        }
        const bool ours = reaped == leader_;
        leader_ = -1;
        if (!ours) return std::nullopt;
        return status;
    }

    pid_t leader_;
};

Collected CollectOutput(int fd, const WaitEnd& end, child::OutputCollector& output)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            const Collected added = output.Add(buffer, static_cast<std::size_t>(count));
            if (added != Collected::Complete) return added;
        } else if (count == 0) {
            return Collected::Complete;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const Wait wait = WaitReadable(fd, end);
            if (wait == Wait::TimedOut) return Collected::TimedOut;
            if (wait == Wait::Failed) return Collected::Complete;  // as a read error
        } else if (errno != EINTR) {
            return Collected::Complete;  // a read error: what arrived is all there is
        }
    }
}

enum class Exec { Started, Failed, TimedOut };

// The exec pipe stays silent and closes when exec succeeds; it carries the
// error number when it fails, which lands in `error` (0 when unknown).
Exec AwaitExec(int fd, const WaitEnd& end, int& error)
{
    error = 0;
    for (;;) {
        const Wait wait = WaitReadable(fd, end);
        if (wait == Wait::TimedOut) return Exec::TimedOut;
        if (wait == Wait::Failed) return Exec::Failed;
        int reported = 0;
        const ssize_t count = ::read(fd, &reported, sizeof reported);
        if (count == 0) return Exec::Started;
        if (count == static_cast<ssize_t>(sizeof reported)) error = reported;
        if (count > 0) return Exec::Failed;
        if (errno != EINTR) return Exec::Failed;
    }
}

ChildResult NotStarted(int error)
{
    ChildResult result = Ended(ChildEnd::NotStarted);
    result.startError = error;
    return result;
}

ChildResult FromStatus(std::optional<int> status, child::OutputCollector& output)
{
    ChildResult result;
    output.MoveInto(result);
    if (result.end == ChildEnd::SpillFailed) return result;
    if (status && WIFSIGNALED(*status)) {
        result.end = ChildEnd::Signalled;
        result.signal = WTERMSIG(*status);
    } else {
        result.end = ChildEnd::Exited;
        result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    return result;
}

}  // namespace

ChildResult RunCollectingStdout(const std::string& program, const std::vector<std::string>& arguments,
                                const ChildLimits& limits)
{
    const WaitEnd end{child::DeadlineAfter(limits.timeout), limits.stop, limits.cancel};
    if (end.Stopped()) return Ended(ChildEnd::TimedOut);

    // execve takes char* const[], but reads the strings only.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    UniqueFd outputRead;
    UniqueFd outputWrite;
    UniqueFd execRead;
    UniqueFd execWrite;
    if (!MakePipe(outputRead, outputWrite) || !MakePipe(execRead, execWrite) || !MakeNonBlocking(outputRead))
        return NotStarted(errno);

    const ChildPlan plan = {program.c_str(),     argv.data(),     environ,
                            outputWrite.get(),   execWrite.get(), ::getpid(),
                            HighestDescriptor(), limits.sandbox};
    pid_t pid;
    int forkError = 0;
    {
        AllSignalsBlocked blocked;
        pid = ::fork();
        if (pid == 0) StartProgram(plan);
        forkError = errno;
    }
    if (pid < 0) return NotStarted(forkError);
    ToolGroup tool(pid);
    // EACCES once the child has reached exec: it has made the group itself.
    ::setpgid(pid, pid);
    // Our copies of the write ends must go, or the reads below never see
    // the end of the output or the success of exec.
    outputWrite.reset();
    execWrite.reset();

    int execError = 0;
    switch (AwaitExec(execRead.get(), end, execError)) {
    case Exec::Started: break;
    case Exec::Failed: tool.KillAndReap(); return NotStarted(execError);
    case Exec::TimedOut: tool.KillAndReap(); return Ended(ChildEnd::TimedOut);
    }
    execRead.reset();

    child::OutputCollector output(limits);
    switch (CollectOutput(outputRead.get(), end, output)) {
    case Collected::Complete: break;
    case Collected::TimedOut: tool.KillAndReap(); return Ended(ChildEnd::TimedOut);
    case Collected::TooLarge: tool.KillAndReap(); return Ended(ChildEnd::OutputTooLarge);
    case Collected::SpillFailed: tool.KillAndReap(); return child::SpillFailedWith(output.SpillError());
    }
    outputRead.reset();

    // The output is closed, but the tool may still be running.
    if (tool.WaitForEnd(end) == Wait::TimedOut) {
        tool.KillAndReap();
        return Ended(ChildEnd::TimedOut);
    }
    return FromStatus(tool.KillAndReap(), output);
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

}  // namespace QIFValidation::os
