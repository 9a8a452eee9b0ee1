// The POSIX process runner and fake rule-check tool of the CLI tests.
#include "cli_test_support.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <csignal>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace clitest {

using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::WriteScript;

namespace {

// posix_spawn reports failures as return values, not through errno.
void Check(int result, const char* what)
{
    if (result != 0) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
}

void MakeDir(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot create " + path);
}

void Link(const std::string& target, const std::string& link)
{
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot link " + link);
}

// Single-quoted for the shell: the script must print the text byte for byte.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> EnvironmentFor(const RunSetup& setup)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=', so that an own entry for PATHEXT does not displace PATH:
        // "PATHEXT=..." does not start with "PATH=".
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : setup.environment) replaced = replaced || own.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    return environment;
}

// The pointers lead into `words`, which must outlive them and stay unchanged; a temporary must not
// be passed. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(const std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `command` with standard input /dev/null, standard output to
// `outFile` (or the pipe's write end `pipeWrite` when >= 0, or `setup`'s
// existing file) and standard error to `errFile`.
pid_t Spawn(const std::vector<std::string>& command, const RunSetup& setup, const std::string& outFile,
            const std::string& errFile, int pipeWrite)
{
    posix_spawn_file_actions_t actions;
    Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    Check(posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0), "addopen stdin");
    // dup2 leaves descriptor 1 without the close-on-exec flag, so the child keeps its output
    // although the pipe's own descriptors close on exec.
    if (pipeWrite >= 0)
        Check(posix_spawn_file_actions_adddup2(&actions, pipeWrite, 1), "adddup2 stdout");
    else if (!setup.stdoutFile.empty())
        Check(posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY, 0), "addopen stdout");
    else
        Check(posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
              "addopen stdout");
    Check(posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
          "addopen stderr");
    // File actions run in the order they were added. With the folder change last, relative output
    // paths still refer to the tests' own folder.
    if (!setup.workingDirectory.empty())
        Check(posix_spawn_file_actions_addchdir_np(&actions, setup.workingDirectory.c_str()), "addchdir");

    std::vector<char*> argv = Pointers(command);
    // Needs a name of its own, because `envp` points into its strings until the spawn is done.
    const std::vector<std::string> environment = EnvironmentFor(setup);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = 0;
    // The result is kept and checked only after the cleanup below, so a failed start does not leak
    // the actions or the pipe end. There is no search on PATH: the first word must be a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // As long as this process held a write end, the reader in RunQifValidate would never see the
    // end of the output.
    if (pipeWrite >= 0) ::close(pipeWrite);
    Check(spawned, "posix_spawn");
    return pid;
}

// A run ended by SIGKILL, signal 9, gives 137.
int StatusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// The order is prefix, wrapper, program, arguments. A shell wrapper that ends in a name for $0
// thus gets the program and its arguments as "$@", and a timeout prefix covers the wrapper as
// well.
std::vector<std::string> CommandFor(std::vector<std::string> prefix, const RunSetup& setup,
                                    const std::vector<std::string>& arguments)
{
    prefix.insert(prefix.end(), setup.wrapper.begin(), setup.wrapper.end());
    prefix.push_back(QIF_VALIDATE_EXE);
    prefix.insert(prefix.end(), arguments.begin(), arguments.end());
    return prefix;
}

}  // namespace

ProcessResult RunQifValidate(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    // The folder holds the captured output and must live until both files have been read back.
    const testsupport::TempDir capture;
    const std::string outFile = setup.stdoutFile.empty() ? capture / "stdout" : setup.stdoutFile;
    const std::string errFile = capture / "stderr";

    // Both ends close on exec; the child gets the write end as its stdout.
    int pipeEnds[2] = {-1, -1};
    if (setup.stdoutPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");

    // coreutils' timeout passes the program's exit status through and dies
    // of the same signal when the program does.
    const pid_t pid = Spawn(CommandFor({"/usr/bin/timeout", "--kill-after=10", "60"}, setup, arguments), setup,
                            outFile, errFile, pipeEnds[1]);
    ProcessResult result;
    if (setup.stdoutPipe) {
        // Read while the program runs: a report larger than the pipe's
        // buffer must not block it.
        char buffer[4096];
        // A read of 0 means that the last write end is closed. An interrupted read is repeated;
        // any other error ends the capture with what has arrived so far.
        for (;;) {
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeEnds[0]);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    result.status = StatusOf(status);
    // With a pipe no stdout file was created, and the output is already in the result.
    if (!setup.stdoutPipe) result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

// No time limit applies until Wait is called. A wrapper has to exec the program, or signals would
// reach the wrapper instead. Output goes to a file even when `setup` asks for a pipe.
BackgroundRun::BackgroundRun(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    const std::string outFile = setup.stdoutFile.empty() ? capture_ / "stdout" : setup.stdoutFile;
    // Started directly, so that a signal sent to it reaches qif-validate.
    pid_ = Spawn(CommandFor({}, setup, arguments), setup, outFile, capture_ / "stderr", -1);
}

BackgroundRun::~BackgroundRun()
{
    // Wait sets pid_ to -1 once it has reaped the run, so there is nothing left to kill then.
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Reaping leaves no zombie and makes sure that the run has ended before capture_ is destroyed;
    // only an interrupted wait is repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

void BackgroundRun::Signal(int signal) const
{
    // The test matters after Wait: kill with -1 would signal every process that this user may
    // signal.
    if (pid_ >= 0) ::kill(pid_, signal);
}

void BackgroundRun::SignalGroup(int signal) const
{
    if (pid_ >= 0) ::kill(-pid_, signal);
}

// The result can be fetched once. A second call returns the defaults, status -1 and empty texts.
ProcessResult BackgroundRun::Wait()
{
    ProcessResult result;
    if (pid_ < 0) return result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // WNOHANG returns 0 while the run goes on, which lets the loop watch the deadline instead
        // of blocking.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        // The loop goes on after the kill, so that the next rounds reap the process and its status
        // becomes 137.
        if (std::chrono::steady_clock::now() > deadline) ::kill(pid_, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The system may reuse the number once the process is reaped, so neither Signal nor the
    // destructor may use it again.
    pid_ = -1;
    result.status = StatusOf(status);
    // When `setup` named its own stdout file, nothing was captured here and `out` stays empty; the
    // test reads that file itself.
    if (testsupport::PathExists(capture_ / "stdout")) result.out = ReadFile(capture_ / "stdout");
    result.err = ReadFile(capture_ / "stderr");
    return result;
}

Workbench::Workbench(const std::string& toolOutput) : qifDir_(temp_ / "qif dir"), toolsDir_(temp_ / "tools")
{
    MakeDir(qifDir_);
    Link(testsupport::SchemaDir() + "/QIFApplications", qifDir_ + "/QIFApplications");
    Link(testsupport::SchemaDir() + "/QIFLibrary", qifDir_ + "/QIFLibrary");
    MakeDir(qifDir_ + "/QIFCheck");
    // Never applied: the fake tool below ignores its stylesheet.
    WriteFile(qifDir_ + "/QIFCheck/Check.xsl",
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n");
    MakeDir(toolsDir_);
    MakeDir(toolsDir_ + "/bin");
    SetToolOutput(toolOutput);
}

void Workbench::SetToolOutput(const std::string& output)
{
    WriteScript(toolsDir_ + "/bin/xsltproc", FakeToolStart() + "printf '%s\\n' \"$@\" > " +
                                                 ShellQuoted(temp_ / "tool-arguments") +
                                                 "\n"
                                                 "printf '%s' " +
                                                 ShellQuoted(output) + "\n");
}

// The record is written only after FakeToolStart's early exit, so the compile check alone leaves
// this false.
bool Workbench::ToolRan() const { return testsupport::PathExists(temp_ / "tool-arguments"); }

std::vector<std::string> Workbench::ToolArguments() const { return Lines(ReadFile(temp_ / "tool-arguments")); }

}  // namespace clitest
