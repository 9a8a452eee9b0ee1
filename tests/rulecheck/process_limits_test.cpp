// The bounds of a tool run: the time limit, the output cap, the group that
// is killed, the tool dying with its host, and the signal state the tool
// starts with. Every hanging tool here is stopped by a limit of about a
// second, passed directly; the environment variable has its own test.
#include "os/process.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include "process_probe.h"
#include "rulecheck_test_support.h"
#include "test_support.h"

using QIFValidation::os::ChildEnd;
using QIFValidation::os::ChildLimits;
using QIFValidation::os::ChildResult;
using QIFValidation::os::RunCollectingStdout;
using rulechecktest::ProcessEnds;
using testsupport::TempDir;
using testsupport::WriteScript;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kShortLimit = 1500ms;
constexpr std::size_t kRoomyCap = 64 * 1024 * 1024;
// How long a killed process may take to disappear.
constexpr std::chrono::milliseconds kGrace = 5s;

// A fake tool in its own folder that gets the name of a file to write the
// ids of the processes it starts into ("$1").
class PidTool {
public:
    explicit PidTool(const std::string& body) { WriteScript(dir_ / "tool", "#!/bin/sh\n" + body); }
    ChildResult Run(const ChildLimits& limits) const
    {
        return RunCollectingStdout(dir_ / "tool", {pidFile()}, limits);
    }
    std::string pidFile() const { return dir_ / "pids"; }
    std::vector<pid_t> Pids() const { return rulechecktest::ReadPids(pidFile()); }

private:
    TempDir dir_;
};

}  // namespace

// Output that keeps coming does not extend the limit (the trickle sends a
// byte every second, more often than an idle limit of 1.5 s would allow),
// and a tool that has closed its output or has exited while a child of it
// holds the pipe is not waited for either.
TEST(RunCollectingStdout, EndsEveryHangingToolAtTheLimitAndLeavesNothingRunning)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct Case {
        const char* label;
        const char* body;
    };
    const Case cases[] = {
        {"sleeps with its output open", "echo $$ >> \"$1\"\nexec sleep 100\n"},
        {"closes its output and keeps running", "exec >&-\necho $$ >> \"$1\"\nexec sleep 100\n"},
        {"exits, leaving a child that holds the pipe",
         "printf 'partial'\nsleep 100 &\necho $! >> \"$1\"\nexit 0\n"},
        {"trickles one byte a second", "echo $$ >> \"$1\"\nwhile :; do printf x; sleep 1; done\n"},
        {"leaves children that leave children",
         "(sleep 100 & echo $! >> \"$1\"; exec sleep 100) &\necho $! >> \"$1\"\n"
         "echo $$ >> \"$1\"\nexec sleep 100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PidTool tool(c.body);
        const std::vector<int> descriptors = rulechecktest::OpenDescriptors();
        const Clock::time_point start = Clock::now();
        const ChildResult result = tool.Run({kShortLimit, kRoomyCap});
        const Clock::duration took = Clock::now() - start;
        EXPECT_EQ(result.end, ChildEnd::TimedOut);
        EXPECT_EQ(result.output, "");
        // Ended by the limit, not before; and not hung (a generous bound).
        EXPECT_GE(took, kShortLimit);
        EXPECT_LT(took, kShortLimit + 20s);
        const std::vector<pid_t> pids = tool.Pids();
        EXPECT_FALSE(pids.empty());
        for (pid_t pid : pids) EXPECT_TRUE(ProcessEnds(pid, kGrace)) << "pid " << pid;
        EXPECT_TRUE(rulechecktest::HasNoChildren());
        EXPECT_EQ(rulechecktest::OpenDescriptors(), descriptors);
    }
}

// A host that stops waiting, or the library cancelling a run it no longer
// needs, gets the thread back long before the limit (an hour here: a flag
// that went unseen would hang the test), and the tool is gone with
// everything it started.
TEST(RunCollectingStdout, EndsAHangingToolWhenTheHostStopsOrTheRunIsCancelled)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct Case {
        const char* label;
        const char* body;
    };
    const Case cases[] = {
        {"sleeps with its output open", "echo $$ >> \"$1\"\nexec sleep 100\n"},
        {"closes its output and keeps running", "exec >&-\necho $$ >> \"$1\"\nexec sleep 100\n"},
        {"writes a little, then sleeps", "printf 'partial'\necho $$ >> \"$1\"\nexec sleep 100\n"},
    };
    for (const bool cancel : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(cancel ? "cancelled" : "stopped");
            PidTool tool(c.body);
            std::atomic<bool> stop{false};
            std::thread host([&] {
                rulechecktest::AwaitPid(tool.pidFile(), 60s);
                stop = true;
            });
            ChildLimits limits{3600s, kRoomyCap};
            (cancel ? limits.cancel : limits.stop) = &stop;
            const ChildResult result = tool.Run(limits);
            host.join();
            EXPECT_EQ(result.end, ChildEnd::TimedOut);
            EXPECT_TRUE(result.output.empty());
            const std::vector<pid_t> pids = tool.Pids();
            ASSERT_EQ(pids.size(), 1u);
            EXPECT_TRUE(ProcessEnds(pids[0], kGrace));
            EXPECT_TRUE(rulechecktest::HasNoChildren());
        }
    }
}

// A stop that came before the call starts nothing at all.
TEST(RunCollectingStdout, StartsNoToolOnceTheHostHasStopped)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    PidTool tool("echo $$ >> \"$1\"\n");
    const std::atomic<bool> stop{true};
    ChildLimits limits{60s, kRoomyCap};
    limits.stop = &stop;
    EXPECT_EQ(tool.Run(limits).end, ChildEnd::TimedOut);
    EXPECT_TRUE(tool.Pids().empty());
}

// The limit counts from the start: a tool that closes its output early and
// ends just before the limit is waited for; its status counts.
TEST(RunCollectingStdout, WaitsForAToolThatClosesItsOutputAndEndsWithinTheLimit)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    PidTool tool("printf done\nexec >&-\nsleep 0.5\nexit 6\n");
    const ChildResult result = tool.Run({kShortLimit * 2, kRoomyCap});
    EXPECT_EQ(result.end, ChildEnd::Exited);
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_EQ(result.output, "done");
}

// A tool that ends normally but leaves a background process (not holding
// the pipe) does not leave it running in the host's name.
TEST(RunCollectingStdout, KillsWhatAToolLeftRunningWhenItEnds)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    PidTool tool("sleep 100 > /dev/null 2>&1 &\necho $! >> \"$1\"\necho done\n");
    const ChildResult result = tool.Run({60s, kRoomyCap});
    EXPECT_EQ(result.end, ChildEnd::Exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "done\n");
    const std::vector<pid_t> pids = tool.Pids();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(ProcessEnds(pids[0], kGrace));
}

TEST(RunCollectingStdout, AcceptsOutputUpToTheCapAndNotOneByteMore)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct Case {
        std::size_t cap;
        std::size_t bytes;
        ChildEnd end;
    };
    // 200000 bytes arrive in several reads: the cap holds across them.
    const Case cases[] = {
        {1000, 999, ChildEnd::Exited},
        {1000, 1000, ChildEnd::Exited},
        {1000, 1001, ChildEnd::OutputTooLarge},
        {0, 0, ChildEnd::Exited},
        {0, 1, ChildEnd::OutputTooLarge},
        {200000, 200000, ChildEnd::Exited},
        {200000, 200001, ChildEnd::OutputTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cap " + std::to_string(c.cap) + ", " + std::to_string(c.bytes) + " bytes");
        TempDir dir;
        testsupport::WriteFile(dir / "bytes", std::string(c.bytes, 'b'));
        WriteScript(dir / "tool", "#!/bin/sh\ncat '" + (dir / "bytes") + "'\n");
        const ChildResult result = RunCollectingStdout(dir / "tool", {}, {60s, c.cap});
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.output.size(), c.end == ChildEnd::Exited ? c.bytes : 0u);
    }
}

// Endless output is cut at the cap, long before the time limit, and the
// writer and its children are killed.
TEST(RunCollectingStdout, StopsAnEndlessWriterAtTheCap)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    PidTool tool("sleep 100 &\necho $! >> \"$1\"\nexec cat /dev/zero\n");
    const std::vector<int> descriptors = rulechecktest::OpenDescriptors();
    const ChildResult result = tool.Run({60s, 4 * 1024 * 1024});
    EXPECT_EQ(rulechecktest::OpenDescriptors(), descriptors);
    EXPECT_EQ(result.end, ChildEnd::OutputTooLarge);
    EXPECT_EQ(result.output, "");
    const std::vector<pid_t> pids = tool.Pids();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(ProcessEnds(pids[0], kGrace));
    EXPECT_TRUE(rulechecktest::HasNoChildren());
}

// A host killed while the tool runs (here a child of the test, killed with
// SIGKILL so that no code of its own runs) takes the tool with it.
TEST(RunCollectingStdout, TheToolDiesWithItsHost)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    PidTool tool("echo $$ >> \"$1\"\nexec sleep 100\n");
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        tool.Run({60s, kRoomyCap});
        ::_exit(0);
    }
    const pid_t toolPid = rulechecktest::AwaitPid(tool.pidFile(), 10s);
    ::kill(host, SIGKILL);
    int status = 0;
    ::waitpid(host, &status, 0);
    ASSERT_NE(toolPid, 0) << "the tool never started";
    const bool ended = ProcessEnds(toolPid, kGrace);
    EXPECT_TRUE(ended);
    if (!ended) ::kill(toolPid, SIGKILL);
}

// Ignored signals and the signal mask survive exec; the tool must start
// with neither, whatever the host set (a CLI that ignores SIGPIPE, a host
// that blocks SIGTERM in the calling thread). grep is started directly and
// reads its own state.
TEST(RunCollectingStdout, TheToolStartsWithDefaultSignalsAndNoneBlocked)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    const int ignored[] = {SIGPIPE, SIGINT, SIGXFSZ, SIGHUP, SIGQUIT};
    struct sigaction previous[std::size(ignored)];
    for (std::size_t i = 0; i < std::size(ignored); ++i) ::sigaction(ignored[i], &ignore, &previous[i]);
    sigset_t blocked;
    sigset_t previousMask;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGTERM);
    ::sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

    const ChildResult result =
        RunCollectingStdout("/bin/grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}, {60s, kRoomyCap});

    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    for (std::size_t i = 0; i < std::size(ignored); ++i) ::sigaction(ignored[i], &previous[i], nullptr);
    EXPECT_EQ(result.end, ChildEnd::Exited);
    EXPECT_EQ(result.output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// The tool leads a process group of its own (what the kills above rely on),
// and the host's own group and signals are left as they were.
TEST(RunCollectingStdout, TheToolLeadsAProcessGroupOfItsOwn)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    // The fifth field of /proc/PID/stat is the process group.
    WriteScript(dir / "tool", "#!/bin/sh\necho $$ $(cut -d' ' -f5 /proc/$$/stat)\n");
    const pid_t ownGroup = ::getpgrp();
    const ChildResult result = RunCollectingStdout(dir / "tool", {}, {60s, kRoomyCap});
    ASSERT_EQ(result.end, ChildEnd::Exited);
    long pid = 0;
    long group = 0;
    ASSERT_EQ(std::sscanf(result.output.c_str(), "%ld %ld", &pid, &group), 2) << result.output;
    EXPECT_EQ(pid, group);
    EXPECT_NE(group, static_cast<long>(ownGroup));
    EXPECT_EQ(::getpgrp(), ownGroup);
}
