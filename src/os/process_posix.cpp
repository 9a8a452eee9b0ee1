#include "os/process.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QIFValidation::os {
namespace {

// glibc 2.34 added the one file action that closes every descriptor above
// the standard three in the child; without it, descriptors that the host
// opened without close-on-exec would reach the tool.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define ORVEL_HAVE_SPAWN_CLOSEFROM 1
#endif

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    int release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // close() is not retried on EINTR: on Linux the descriptor is gone
    // whatever close() returns, and a retry could close a descriptor that
    // another thread of the host has just been given.
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A running child together with the read end of its output pipe. Going out
// of scope closes the pipe first and only then waits: a child still writing
// into a full pipe would otherwise never end, and the wait never return.
class RunningChild {
public:
    RunningChild(pid_t pid, UniqueFd output) noexcept : pid_(pid), output_(std::move(output)) {}
    ~RunningChild()
    {
        output_.reset();
        int status = 0;
        // ECHILD means someone else reaped it already (a host that sets
        // SIGCHLD to SIG_IGN, or reaps every child in a handler).
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    int output() const noexcept { return output_.get(); }

private:
    pid_t pid_;
    UniqueFd output_;
};

class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions()
    {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool ok() const noexcept { return ok_; }
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

// Keeps a pipe end clear of 0, 1 and 2. A host that closed its standard
// output could otherwise be handed descriptor 1 for the write end; glibc
// clears close-on-exec for the child's "dup2(1, 1)", but C libraries older
// than that rule leave it set, and the tool would start without an output.
bool LiftAboveStandardDescriptors(UniqueFd& fd)
{
    if (fd.get() > STDERR_FILENO) return true;
    const int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (lifted < 0) return false;
    fd.reset(lifted);
    return true;
}

bool MakeOutputPipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int fds[2];
    // Close-on-exec from the start, so that no child started meanwhile by
    // another thread of the host inherits our pipe and keeps it open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return LiftAboveStandardDescriptors(readEnd) && LiftAboveStandardDescriptors(writeEnd);
}

// posix_spawn does not promise to report a failed exec (glibc does, other C
// libraries let the child exit with 127), so a missing or non-executable
// tool is caught here, where it can still be told apart from a tool that
// ran and failed.
bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::optional<std::string> RunCollectingStdout(const std::string& program,
                                               const std::vector<std::string>& arguments)
{
    if (!IsExecutableFile(program)) return std::nullopt;

    // posix_spawn takes char* const[], but reads the strings only.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (!MakeOutputPipe(readEnd, writeEnd)) return std::nullopt;

    SpawnFileActions actions;
    if (!actions.ok()) return std::nullopt;
    // dup2 clears close-on-exec on the child's descriptor 1; both original
    // pipe ends stay close-on-exec and vanish at exec.
    if (::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO) != 0)
        return std::nullopt;
#if defined(ORVEL_HAVE_SPAWN_CLOSEFROM)
    if (::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0)
        return std::nullopt;
#endif

    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    RunningChild child(pid, std::move(readEnd));
    // Our copy of the write end must go, or the read below never sees the
    // end of the output.
    writeEnd.reset();

    std::string output;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(child.output(), buffer, sizeof buffer);
        if (count > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of the output, or a read error: keep what arrived
        }
    }
    return output;
}

}  // namespace QIFValidation::os
