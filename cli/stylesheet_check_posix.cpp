#include "stylesheet_check.h"

#include "effective_timeout.h"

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

constexpr const char* kStylesheet = "/QIFCheck/Check.xsl";

// A name the tool cannot take for an option.
std::string NotAnOption(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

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

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(Trimmed(text.substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}

struct ToolRun {
    bool started = false;
    int startError = 0;
    bool timedOut = false;
    int status = -1;  // exit code, or 128 + signal
    std::string messages;
};

ToolRun Run(const std::vector<std::string>& words, std::chrono::milliseconds limit)
{
    ToolRun run;
    int pipeFds[2];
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
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
        const int ready = ::poll(&waitFor, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready <= 0) continue;
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the tool closed its standard error: it has ended
        if (run.messages.size() < kMaxStylesheetCheckMessages)
            run.messages.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                              kMaxStylesheetCheckMessages - run.messages.size()));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

std::string FirstCompileError(const std::string& messages)
{
    const std::vector<std::string> lines = LinesOf(messages);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = "compilation error: ";
        if (lines[i].rfind(prefix, 0) != 0) continue;
        std::string text = lines[i].substr(prefix.size());
        if (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1].rfind(prefix, 0) != 0)
            text += ": " + lines[i + 1];
        return text;
    }
    for (const std::string& line : lines)
        if (!line.empty()) return line;
    return {};
}

std::optional<std::string> StylesheetProblem(const std::string& tool, const std::string& qifDir,
                                             std::chrono::milliseconds limit)
{
    const std::string stylesheet = NotAnOption(qifDir + kStylesheet);
    const std::string named = "the rule-check stylesheet '" + qifDir + kStylesheet + "'";
    const ToolRun run = Run({tool, "--nonet", stylesheet, stylesheet}, limit);
    if (!run.started)
        return "cannot run the rule-check tool '" + tool + "': " + std::strerror(run.startError);
    if (run.timedOut)
        return named + " did not compile within " + SecondsText(limit);
    if (run.status != kXsltprocBadStylesheet && run.status != kXsltprocStylesheetError) return std::nullopt;
    const std::string error = FirstCompileError(run.messages);
    return named + " does not compile" +
           (error.empty() ? " (xsltproc exit status " + std::to_string(run.status) + ")" : ": " + error);
}

}  // namespace qifvalidate
