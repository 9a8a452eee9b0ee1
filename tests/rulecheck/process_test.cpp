// The OS layer that starts the rule-check tool: what reaches the child, what
// comes back, how it ended, and what is left behind. (The limits have their
// own file, process_limits_test.cpp.)
#include "os/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process_probe.h"
#include "rulecheck_test_support.h"
#include "test_support.h"

using QIFValidation::os::ChildEnd;
using QIFValidation::os::ChildLimits;
using QIFValidation::os::ChildResult;
using testsupport::TempDir;
using testsupport::WriteFile;
using testsupport::WriteScript;

namespace {

// Points one of this process's standard descriptors at a file while the
// object lives.
class RedirectedDescriptor {
public:
    RedirectedDescriptor(int which, const std::string& path, int flags) : which_(which), saved_(::dup(which))
    {
        const int fd = ::open(path.c_str(), flags, 0600);
        ::dup2(fd, which_);
        ::close(fd);
    }
    ~RedirectedDescriptor()
    {
        ::dup2(saved_, which_);
        ::close(saved_);
    }
    RedirectedDescriptor(const RedirectedDescriptor&) = delete;
    RedirectedDescriptor& operator=(const RedirectedDescriptor&) = delete;

private:
    int which_;
    int saved_;
};

// Limits that none of these tools comes near.
constexpr ChildLimits kRoomy{std::chrono::seconds(60), 64 * 1024 * 1024};

ChildResult RunProgram(const std::string& program, const std::vector<std::string>& arguments = {})
{
    return QIFValidation::os::RunCollectingStdout(program, arguments, kRoomy);
}

ChildResult RunTool(const TempDir& dir, const std::string& body)
{
    WriteScript(dir / "tool", "#!/bin/sh\n" + body);
    return RunProgram(dir / "tool");
}

std::string RunScript(const TempDir& dir, const std::string& body)
{
    const ChildResult result = RunTool(dir, body);
    return result.end == ChildEnd::NotStarted ? "<not started>" : result.output;
}

}  // namespace

// The bytes are served from a file by cat, so that the test controls every
// byte; what matters is that all of them come back in order.
TEST(RunCollectingStdout, ReturnsTheOutputByteForByte)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<r>x</r>\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    std::string large;
    for (int i = 0; large.size() < 1024 * 1024; ++i) large += "line " + std::to_string(i) + "\n";
    const Case cases[] = {
        {"nothing", ""},
        {"one line of 300 bytes without a line feed", std::string(300, 'x')},
        {"three lines", "one\ntwo\nthree\n"},
        {"carriage returns kept", "a\r\nb\r\n"},
        {"a NUL byte inside a short line", std::string("before\nab\0cd\nafter\n", 19)},
        {"UTF-16 with a byte-order mark", utf16},
        {"more than a pipe holds", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "bytes", c.bytes);
        const std::string output = RunScript(dir, "cat '" + (dir / "bytes") + "'\n");
        EXPECT_EQ(output.size(), c.bytes.size());
        EXPECT_TRUE(output == c.bytes);
    }
}

// The output comes back whatever the status; the status comes with it, and
// a signal is told apart from an exit.
TEST(RunCollectingStdout, ReportsHowTheToolEnded)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct Case {
        const char* label;
        const char* body;
        ChildEnd end;
        int exitCode;
        int signal;
        const char* output;
    };
    const Case cases[] = {
        {"success", "printf '<r/>'\n", ChildEnd::Exited, 0, 0, "<r/>"},
        {"a non-zero exit", "printf 'partial'\nexit 3\n", ChildEnd::Exited, 3, 0, "partial"},
        {"the highest exit status", "exit 255\n", ChildEnd::Exited, 255, 0, ""},
        {"killed after printing part of its output", "printf 'before'\nkill -9 $$\n", ChildEnd::Signalled, 0,
         SIGKILL, "before"},
        {"terminated", "printf '<r>'\nkill -TERM $$\n", ChildEnd::Signalled, 0, SIGTERM, "<r>"},
        {"aborted", "exec kill -ABRT $$\n", ChildEnd::Signalled, 0, SIGABRT, ""},
        // The status is the one the tool ends with, not what it had when
        // its output closed.
        {"closes its output, then exits", "printf 'x'\nexec >&-\nsleep 0.2\nexit 4\n", ChildEnd::Exited, 4, 0,
         "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const ChildResult result = RunTool(dir, c.body);
        EXPECT_EQ(result.end, c.end);
        if (c.end == ChildEnd::Exited) {
            EXPECT_EQ(result.exitCode, c.exitCode);
        } else {
            EXPECT_EQ(result.signal, c.signal);
        }
        EXPECT_EQ(result.output, c.output);
    }
}

// Run without a shell: each argument reaches the program as one argv entry,
// and nothing in it is expanded or executed. printf is started directly.
TEST(RunCollectingStdout, ArgumentsReachTheProgramUnchangedAndNothingElseRuns)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    const std::string marker = dir / "ran";
    const std::vector<std::string> arguments = {
        "[%s]\\n",
        "plain",
        "two words",
        "\"double\" quotes",
        "'single' quotes",
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "a; touch " + marker + "; b",
        "a && touch " + marker,
        "| touch " + marker,
        "> " + marker,
        "*",
        "~",
        "$HOME",
        "back\\slash",
        "",
        "-n",
        "\xC3\xBC\xE2\x82\xAC \xE4\xB8\xAD",  // "ü€ 中"
    };
    const ChildResult result = RunProgram("/usr/bin/printf", arguments);
    ASSERT_EQ(result.end, ChildEnd::Exited);
    std::string expected;
    for (std::size_t i = 1; i < arguments.size(); ++i) expected += "[" + arguments[i] + "]\n";
    EXPECT_EQ(result.output, expected);
    EXPECT_FALSE(testsupport::PathExists(marker));
}

TEST(RunCollectingStdout, ReportsAProgramThatCannotBeStarted)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    WriteFile(dir / "not-executable", "#!/bin/sh\necho hi\n");
    ::chmod((dir / "not-executable").c_str(), 0644);
    ::mkdir((dir / "a-folder").c_str(), 0755);
    WriteScript(dir / "no-interpreter", "#!/nonexistent/sh\necho hi\n");
    WriteScript(dir / "no-format", "just text, neither a script nor a program\n");
    // With the reason exec gave, so that a host can say why.
    const struct {
        std::string program;
        int error;
    } cases[] = {
        {"", ENOENT},
        {"/nonexistent/bin/xsltproc", ENOENT},
        {"sh", ENOENT},  // found by a shell along PATH, but the runner searches nothing
        {dir / "not-executable", EACCES},
        {dir / "a-folder", EACCES},
        {dir / "no-interpreter", ENOENT},
        {dir / "no-format", ENOEXEC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const ChildResult result = RunProgram(c.program);
        EXPECT_EQ(result.end, ChildEnd::NotStarted);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.startError, c.error);
    }
    EXPECT_TRUE(rulechecktest::HasNoChildren());
}

TEST(RunCollectingStdout, TheChildGetsTheHostsWorkingDirectoryAndEnvironment)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    ::setenv("ORVEL_PROCESS_TEST", "value with blanks", 1);
    const std::string output = RunScript(dir, "pwd\nprintf '%s' \"$ORVEL_PROCESS_TEST\"\n");
    ::unsetenv("ORVEL_PROCESS_TEST");
    EXPECT_EQ(output, std::filesystem::current_path().string() + "\nvalue with blanks");
}

// Standard error is not collected: it goes wherever the host's goes. And the
// child reads the host's standard input.
TEST(RunCollectingStdout, TheChildUsesTheHostsStandardInputAndError)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    WriteFile(dir / "stdin", "from the host's input");
    std::string output;
    {
        RedirectedDescriptor input(STDIN_FILENO, dir / "stdin", O_RDONLY);
        RedirectedDescriptor error(STDERR_FILENO, dir / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
        output = RunScript(dir, "echo 'to stderr' >&2\ncat\n");
    }
    EXPECT_EQ(output, "from the host's input");
    EXPECT_EQ(testsupport::ReadFile(dir / "stderr"), "to stderr\n");
}

// A descriptor that the host opened without close-on-exec must not reach the
// tool, which would otherwise keep the host's files (or the write end of
// another pipe) open.
TEST(RunCollectingStdout, TheChildInheritsNoOtherDescriptorOfTheHost)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    WriteFile(dir / "host-file", "x");
    const int hostFd = ::open((dir / "host-file").c_str(), O_RDONLY);  // no O_CLOEXEC
    ASSERT_GE(hostFd, 0);
    const std::string output = RunScript(dir, "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done\n");
    ::close(hostFd);
    EXPECT_NE(output, "<not started>");
    EXPECT_EQ(output.find("host-file"), std::string::npos) << output;
}

TEST(RunCollectingStdout, LeavesNoChildAndNoDescriptorBehind)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    WriteFile(dir / "big", std::string(300000, 'b'));
    const std::vector<int> before = rulechecktest::OpenDescriptors();
    ASSERT_TRUE(rulechecktest::HasNoChildren());
    RunScript(dir, "echo ok\n");
    RunScript(dir, "exit 7\n");
    RunScript(dir, "cat '" + (dir / "big") + "'\n");
    // Closes its output early and goes on running for a moment.
    RunScript(dir, "exec >&-\nsleep 0.2\n");
    RunProgram("/nonexistent/tool");
    EXPECT_TRUE(rulechecktest::HasNoChildren());
    EXPECT_EQ(rulechecktest::OpenDescriptors(), before);
}

// A host that closed its standard output would otherwise hand the pipe the
// descriptor 1, and the tool's output would vanish.
TEST(RunCollectingStdout, WorksWhenTheHostHasClosedItsStandardDescriptors)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    WriteScript(dir / "tool", "#!/bin/sh\necho collected\n");
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedIn = ::dup(STDIN_FILENO);
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    const ChildResult result = RunProgram(dir / "tool");
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedIn, STDIN_FILENO);
    ::close(savedOut);
    ::close(savedIn);
    EXPECT_EQ(result.end, ChildEnd::Exited);
    EXPECT_EQ(result.output, "collected\n");
}

// With SIGCHLD ignored the system reaps the child itself; the wait must not
// hang or fail the run.
TEST(RunCollectingStdout, WorksWhenTheHostIgnoresSigchld)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &previous);
    const ChildResult result = RunTool(dir, "echo fine\n");
    ::sigaction(SIGCHLD, &previous, nullptr);
    // The system reaped the tool, so its status is unknown.
    EXPECT_EQ(result.end, ChildEnd::Exited);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.output, "fine\n");
}
