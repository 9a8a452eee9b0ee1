// qif-validate ended from outside: by a signal while the rule-check tool
// runs, or by the file size limit while the report is written. No temporary
// file or folder may stay behind, an old report stays as it was, and the
// way the run ended shows in its status.
#include <csignal>
#include <string>
#include <vector>

#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using clitest::BackgroundRun;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::RunSetup;
using clitest::Workbench;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string Finding(int i)
{
    return "<Error><Report>Set size (n=2) differs from 1 children, case " + std::to_string(i) +
           "</Report><Node>/QIFDocument/Product{1}</Node></Error>";
}

class Termination : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(input, clitest::CleanSampleText());
        WriteFile(report, kOldReport);
    }

    void TearDown() override
    {
        // The slow tool outlives a killed qif-validate; end it here.
        const std::string pid = testsupport::PathExists(toolPid) ? ReadFile(toolPid) : "";
        if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
    }

    // A tool that says it started and then sleeps far longer than a test.
    void UseSlowTool()
    {
        testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc", clitest::FakeToolStart() + "echo $$ > '" +
                                                                         toolPid +
                                                                         "'\n"
                                                                         ": > '" +
                                                                         started +
                                                                         "'\n"
                                                                         "exec sleep 60\n");
    }

    RunSetup Setup() const
    {
        RunSetup setup;
        setup.environment.push_back("TMPDIR=" + tmp.path());
        return setup;
    }

    // The report folder without the test's own files.
    std::vector<std::string> ReportFolderLeftovers() const
    {
        std::vector<std::string> left;
        for (const std::string& name : FolderEntries(bench.temp().path()))
            if (name.rfind(".qif-", 0) == 0) left.push_back(name);
        return left;
    }

    static constexpr const char* kOldReport = "<qif_validation><old/></qif_validation>\n";
    Workbench bench;
    testsupport::TempDir tmp;  // the runs' TMPDIR
    std::string input = bench.path("part.qif");
    std::string report = bench.path("report.xml");
    std::string started = bench.path("tool-started");
    std::string toolPid = bench.path("tool.pid");
};

struct SignalCase {
    const char* name;
    int signal;
    bool specialReport;  // /dev/null: the report goes through a folder in $TMPDIR
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminatedBySignal : public Termination, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminatedBySignal, LeavesNoTemporaryFileAndDiesOfTheSignal)
{
    ORVEL_SKIP_ON_WINDOWS(
        "Windows has no signals; Ctrl-Break in a run is tested by tests/windows (windows.cli.ctrl_break)");
    const SignalCase& c = GetParam();
    UseSlowTool();
    BackgroundRun run(bench.Arguments({input, c.specialReport ? "/dev/null" : report}), Setup());
    ASSERT_TRUE(clitest::WaitForPath(started)) << "the rule-check tool never started";
    // A special report's temporary folder exists while the tool runs; a
    // regular report's private file gets its name only once it is whole,
    // so that even SIGKILL, which no handler sees, leaves nothing.
    if (c.specialReport)
        EXPECT_EQ(FolderEntries(tmp.path()).size(), 1u);
    else
        EXPECT_EQ(ReportFolderLeftovers(), std::vector<std::string>{});
    run.Signal(c.signal);
    const ProcessResult result = run.Wait();

    EXPECT_EQ(result.status, 128 + c.signal) << result.err << result.out;
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
    EXPECT_EQ(ReportFolderLeftovers(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(report), kOldReport);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminatedBySignal,
    ::testing::Values(SignalCase{"TermRegularReport", SIGTERM, false},
                      SignalCase{"IntRegularReport", SIGINT, false}, SignalCase{"HupRegularReport", SIGHUP, false},
                      SignalCase{"TermDevNull", SIGTERM, true}, SignalCase{"IntDevNull", SIGINT, true},
                      SignalCase{"KillRegularReport", SIGKILL, false}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A signal ignored when the program starts (nohup) stays ignored: the run
// goes on to its end.
TEST_F(Termination, IgnoredHangupStaysIgnored)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no hangup signal to ignore");
    testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc", clitest::FakeToolStart() + ": > '" + started +
                                                                     "'\n"
                                                                     "sleep 1\n"
                                                                     "printf '%s' '" +
                                                                     clitest::CleanCheckOutput() + "'\n");
    RunSetup setup = Setup();
    setup.wrapper = {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"};
    BackgroundRun run(bench.Arguments({input, report}), setup);
    ASSERT_TRUE(clitest::WaitForPath(started)) << "the rule-check tool never started";
    run.Signal(SIGHUP);
    const ProcessResult result = run.Wait();
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_NE(ReadFile(report), kOldReport);
}

// Under `ulimit -f 1` (512 or 1024 bytes, by shell) a report of a few
// kilobytes cannot be written. Before SIGXFSZ was ignored, the program died
// of it without a word (status 153).
TEST_F(Termination, FileSizeLimitFailsTheWriteWithAMessage)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no file size limit (ulimit -f)");
    std::string findings;
    for (int i = 0; i < 100; ++i) findings += Finding(i);
    bench.SetToolOutput(clitest::CheckOutput(findings, "", ""));
    RunSetup setup = Setup();
    setup.wrapper = {"/bin/sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"};
    const ProcessResult result = RunQifValidate(bench.Arguments({input, report}), setup);

    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    // The cause is named, and the old report for what it is.
    EXPECT_EQ(result.err, "qif-validate: no report written for '" + input +
                              "': the report could not be written in '" + bench.temp().path() +
                              "': File too large; '" + report + "' is from an earlier run\n");
    EXPECT_EQ(result.out.rfind("Failed to write to document ", 0), 0u) << result.out;
    EXPECT_EQ(ReadFile(report), kOldReport);
    EXPECT_EQ(ReportFolderLeftovers(), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
}

}  // namespace
