// How a POSIX batch's workers come to life, through the real program: forked
// from the batch after it loaded the schema set, or started as the program
// again (ORVEL_QIF_BATCH_WORKERS=spawn, as a batch with threads does).
// Either way a worker holds no descriptor of the batch's but its socket, and
// Ctrl+C stops the whole batch without leaving a private file behind. The
// fake tool looks at its worker (its parent) through /proc while it runs.
#include <csignal>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_test_support.h"
#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using clitest::BackgroundRun;
using clitest::Lines;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::RunSetup;
using clitest::Workbench;
using testsupport::ReadFile;
using testsupport::WriteFile;

struct Launch {
    const char* name;
    const char* variable;  // ORVEL_QIF_BATCH_WORKERS
    bool inheritsTheSet;
};
void PrintTo(const Launch& launch, std::ostream* os) { *os << launch.name; }

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Gone, or a zombie nobody has reaped yet.
bool ProcessGone(const std::string& pid)
{
    const std::string stat =
        testsupport::PathExists("/proc/" + pid + "/stat") ? ReadFile("/proc/" + pid + "/stat") : "";
    const auto close = stat.rfind(')');
    return stat.empty() || close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

bool AllGone(const std::vector<std::string>& pids, double seconds)
{
    const int tries = static_cast<int>(seconds * 100);
    for (int i = 0; i < tries; ++i) {
        bool gone = true;
        for (const std::string& pid : pids) gone = gone && ProcessGone(pid);
        if (gone) return true;
        ::usleep(10000);
    }
    return false;
}

class BatchWorkers : public ::testing::TestWithParam<Launch> {
protected:
    BatchWorkers()
    {
        batchtest::MakeDirs(in);
        batchtest::MakeDirs(seen);
    }

    // The fake tool: writes what its worker holds and has read, then
    // `after` (shell), then prints a clean result.
    void UseTool(const std::string& after)
    {
        testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc",
                                 clitest::FakeToolStart() + "w=$PPID\n" +
                                     "for f in /proc/$w/fd/*; do readlink \"$f\"; done > '" + seen + "/fds-'$w\n" +
                                     "cat /proc/$w/io > '" + seen + "/io-'$w\n" + after + "printf '%s' " +
                                     batchtest::ShellQuoted(clitest::CleanCheckOutput()) + "\n");
    }

    // The batch's arguments: the build's resources, whose schema set has
    // its grammar image, and the fake tool.
    std::vector<std::string> Arguments(const std::vector<std::string>& more) const
    {
        std::vector<std::string> all{"--qif-dir",    testsupport::ResourcesDir(),
                                     "--tools-dir",  bench.toolsDir(),
                                     "--sandbox",    "off",
                                     "--report-dir", out};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    RunSetup Setup() const
    {
        RunSetup setup;
        setup.environment.push_back(std::string("ORVEL_QIF_BATCH_WORKERS=") + GetParam().variable);
        setup.environment.push_back("TMPDIR=" + tmp.path());
        return setup;
    }

    // The workers the tool saw, by process id.
    std::vector<std::string> Workers() const
    {
        std::vector<std::string> pids;
        for (const std::string& name : Entries(seen))
            if (name.rfind("fds-", 0) == 0) pids.push_back(name.substr(4));
        return pids;
    }

    Workbench bench;
    testsupport::TempDir tmp;
    std::string in = bench.path("in");
    std::string out = bench.path("out");
    std::string seen = bench.path("seen");
};

TEST_P(BatchWorkers, HoldNoDescriptorOfTheBatchButTheirSocket)
{
    UseTool("");
    for (const char* name : {"a.qif", "b.qif", "c.qif"}) WriteFile(in + "/" + name, clitest::CleanSampleText());
    // Open in the batch, not close-on-exec: as the batch's report of
    // another job or its capture of the terminal would be.
    const std::string marker = bench.path("held-by-the-batch");
    RunSetup setup = Setup();
    setup.wrapper = {"/bin/sh", "-c", "exec 7>>\"$0\"; exec \"$@\"", marker};
    const ProcessResult result = RunQifValidate(Arguments({"--jobs", "3", in}), setup);
    ASSERT_EQ(result.status, qifvalidate::kExitClean) << result.err;

    const std::vector<std::string> workers = Workers();
    ASSERT_EQ(workers.size(), 3u) << result.err;
    for (const std::string& pid : workers) {
        const std::vector<std::string> held = Lines(ReadFile(seen + "/fds-" + pid));
        std::size_t sockets = 0;
        for (const std::string& target : held) {
            EXPECT_NE(target, marker) << "worker " << pid;
            if (target.rfind("socket:", 0) == 0) ++sockets;
        }
        // Its own: the sockets of the workers forked before it are not
        // its to hold either.
        EXPECT_EQ(sockets, 1u) << "worker " << pid << ":\n" << ReadFile(seen + "/fds-" + pid);
    }
}

// Loading the set reads its whole grammar image; a worker that uses the
// set it inherited reads only its document.
TEST_P(BatchWorkers, LoadTheSchemaSetOnlyWhenStartedAnew)
{
    UseTool("");
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    WriteFile(in + "/b.qif", clitest::CleanSampleText());
    const ProcessResult result = RunQifValidate(Arguments({"--jobs", "2", in}), Setup());
    ASSERT_EQ(result.status, qifvalidate::kExitClean) << result.err;

    struct stat image;
    ASSERT_EQ(::stat((testsupport::ResourcesDir() + "/QIFApplications/QIFDocument.grammar").c_str(), &image), 0);
    const std::vector<std::string> workers = Workers();
    ASSERT_EQ(workers.size(), 2u) << result.err;
    for (const std::string& pid : workers) {
        unsigned long long read = 0;
        for (const std::string& line : Lines(ReadFile(seen + "/io-" + pid)))
            if (line.rfind("rchar: ", 0) == 0) read = std::stoull(line.substr(7));
        if (GetParam().inheritsTheSet)
            EXPECT_LT(read, static_cast<unsigned long long>(image.st_size)) << "worker " << pid;
        else
            EXPECT_GE(read, static_cast<unsigned long long>(image.st_size)) << "worker " << pid;
    }
}

// As a terminal's Ctrl+C: SIGINT to the batch's whole process group while
// every worker waits for its tool.
TEST_P(BatchWorkers, InterruptStopsTheBatchAndItsWorkersLeavingNoPrivateFile)
{
    UseTool("echo $$ > '" + seen + "/started-'$w\nexec sleep 60\n");
    for (const char* name : {"a.qif", "b.qif", "c.qif", "d.qif"})
        WriteFile(in + "/" + name, clitest::CleanSampleText());
    RunSetup setup = Setup();
    // A process group of its own, led by the batch.
    setup.wrapper = {"/usr/bin/setsid"};
    BackgroundRun run(Arguments({"--jobs", "2", in}), setup);
    bool started = false;
    for (int i = 0; i < 3000 && !started; ++i) {
        std::size_t count = 0;
        for (const std::string& name : Entries(seen)) count += name.rfind("started-", 0) == 0;
        started = count == 2;
        if (!started) ::usleep(10000);
    }
    ASSERT_TRUE(started) << "the workers' tools never started";
    run.SignalGroup(SIGINT);
    const ProcessResult result = run.Wait();

    EXPECT_EQ(result.status, 128 + SIGINT) << result.err;
    EXPECT_TRUE(AllGone(Workers(), 10)) << "a worker outlived its batch";
    std::vector<std::string> tools;
    for (const std::string& name : Entries(seen))
        if (name.rfind("started-", 0) == 0) tools.push_back(Lines(ReadFile(seen + "/" + name)).at(0));
    EXPECT_TRUE(AllGone(tools, 10)) << "a tool outlived its worker";
    std::vector<std::string> left;
    for (const std::string& file : batchtest::FilesBelow(out))
        if (file.find(".qif-validate-") != std::string::npos) left.push_back(file);
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Launches, BatchWorkers,
                         ::testing::Values(Launch{"Forked", "", true}, Launch{"Started", "spawn", false}),
                         [](const ::testing::TestParamInfo<Launch>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
