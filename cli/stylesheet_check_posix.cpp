/*
 * Starts the tool with its standard error on a pipe, collects that text until end of file or the
 * deadline, then reaps the child and decodes how it ended. The pipe ends are held by Fd objects,
 * so early returns close them too. A failure before the child exists is reported through
 * startError alone.
 */
#include "stylesheet_check.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qifvalidate {

namespace {

// Owns one descriptor, with -1 for none; a copy would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

}  // namespace

StylesheetToolRun RunStylesheetTool(const std::vector<std::string>& words, std::chrono::milliseconds limit)
{
    StylesheetToolRun run;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the tool; the duplicate made on its standard error
    // does not inherit the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.startError = errno;
        return run;
    }
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, and does not search PATH for
    // argv[0].
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before reading, or read would never report end of file.
    writeEnd.Reset();
    if (spawned != 0) {
        run.startError = spawned;
        return run;
    }
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd waitFor{readEnd.Get(), POLLIN, 0};
        // Waits at most a second per pass, which also keeps the value within int; 2500 ms left
        // gives waits of about 1000, 1000 and 500.
        const int ready = ::poll(&waitFor, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready <= 0) continue;
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the tool closed its standard error: it has ended
        // Past the cap the pipe is still drained, so a talkative tool does not block on a full
        // one.
        if (run.messages.size() < kMaxStylesheetCheckMessages)
            run.messages.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                              kMaxStylesheetCheckMessages - run.messages.size()));
    }
    int status = 0;
    // Reaps the child on the killed paths as well, leaving no zombie; SIGKILL (9) gives status
    // 137.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace qifvalidate
