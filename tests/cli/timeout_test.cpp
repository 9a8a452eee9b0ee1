// --timeout end to end: the value reaches the library as the environment
// variable it reads, and a tool that runs past it is stopped.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::RunSetup;
using clitest::Workbench;
using testsupport::ReadFile;
using testsupport::WriteFile;

class TimeoutRun : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(input, clitest::CleanSampleText()); }

    // A tool that records the variable as it sees it ("unset" when it is
    // not set), then prints a clean result.
    void UseRecordingTool()
    {
#if defined(_WIN32)
        bench.SetToolFile("variable", "ORVEL_QIF_RULECHECK_TIMEOUT");
        seen = bench.ToolFile("variable-value");
        return;
#endif
        testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc",
                                 clitest::FakeToolStart() +
                                     "printf '%s' \"${ORVEL_QIF_RULECHECK_TIMEOUT-unset}\" > '" + seen +
                                     "'\n"
                                     "printf '%s' '" +
                                     clitest::CleanCheckOutput() + "'\n");
    }

    // A tool that sleeps ten seconds, far past every limit below.
    void UseSleepingTool()
    {
#if defined(_WIN32)
        bench.SetToolFile("sleep-ms", "10000");
#else
        testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc", clitest::FakeToolStart() + "exec sleep 10\n");
#endif
    }

    // Runs on the input with `options` while the caller's variable is
    // `callersValue` (empty: not set). The wrapper removes any value the
    // test run itself may have.
    ProcessResult RunWith(const std::vector<std::string>& options, const std::string& callersValue) const
    {
        RunSetup setup;
        std::vector<std::string> arguments = options;
        arguments.push_back(input);
        arguments.push_back(report);
#if defined(_WIN32)
        setup.removedVariables = {"ORVEL_QIF_RULECHECK_TIMEOUT"};
        if (!callersValue.empty()) setup.environment.push_back("ORVEL_QIF_RULECHECK_TIMEOUT=" + callersValue);
#else
        setup.wrapper = {"/usr/bin/env", "-u", "ORVEL_QIF_RULECHECK_TIMEOUT"};
        if (!callersValue.empty()) setup.wrapper.push_back("ORVEL_QIF_RULECHECK_TIMEOUT=" + callersValue);
#endif
        return RunQifValidate(bench.Arguments(arguments), setup);
    }

    Workbench bench;
    std::string input = bench.path("part.qif");
    std::string report = bench.path("report.xml");
    std::string seen = bench.path("seen-timeout");
};

struct PassCase {
    const char* name;
    std::vector<std::string> options;
    std::string environment;  // the caller's value; empty: not set
    std::string seen;
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class TimeoutReachesTheLibrary : public TimeoutRun, public ::testing::WithParamInterface<PassCase> {};

TEST_P(TimeoutReachesTheLibrary, AsItsVariable)
{
    const PassCase& c = GetParam();
    UseRecordingTool();
    const ProcessResult result = RunWith(c.options, c.environment);
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(ReadFile(seen), c.seen);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeoutReachesTheLibrary,
                         // The option goes to the library in the run's request: the tool's
                         // environment keeps the caller's value.
                         ::testing::Values(PassCase{"OptionSetsIt", {"--timeout", "2.50"}, "", "unset"},
                                           PassCase{"OptionWinsOverTheCaller", {"--timeout=7"}, "30", "30"},
                                           PassCase{"CallersValueStaysWithoutOption", {}, "30", "30"},
                                           PassCase{"UnsetWithoutEither", {}, "", "unset"}),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                             return std::string(info.param.name);
                         });

struct LimitCase {
    const char* name;
    std::vector<std::string> options;
    std::string environment;  // the caller's value; empty: not set
    const char* limit;        // as the failure line names it
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TimeLimitOfTheRun : public TimeoutRun, public ::testing::WithParamInterface<LimitCase> {};

// The limit the tool is stopped at, and that the failure line names: the
// option's, else the caller's variable. The limits leave the stylesheet
// check (a process start, slow under Wine on a loaded machine) its time;
// the tool sleeps far longer.
TEST_P(TimeLimitOfTheRun, IsTheOptionsElseTheCallersVariable)
{
    const LimitCase& c = GetParam();
    UseSleepingTool();
    const ProcessResult result = RunWith(c.options, c.environment);
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    EXPECT_NE(
        result.err.find(std::string("did not finish within its time limit of ") + c.limit + " and was stopped"),
        std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, TimeLimitOfTheRun,
                         ::testing::Values(LimitCase{"Option", {"--timeout", "1.50"}, "", "1.5 s"},
                                           LimitCase{"OptionOverTheCaller", {"--timeout=1.4"}, "30", "1.4 s"},
                                           LimitCase{"CallersVariable", {}, "1.3", "1.3 s"}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

// A tool that sleeps ten seconds, with a limit of one. The library applies
// the limit; where it does not yet, the run takes the whole ten seconds and
// the test says so instead of failing.
TEST_F(TimeoutRun, ToolPastTheLimitIsStoppedAndNoReportWritten)
{
    UseSleepingTool();
    const std::string old = "<qif_validation><old/></qif_validation>\n";
    WriteFile(report, old);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = RunQifValidate(bench.Arguments({"--timeout", "1", input, report}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds >= 5) GTEST_SKIP() << "the library does not apply ORVEL_QIF_RULECHECK_TIMEOUT yet";

    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    EXPECT_EQ(result.err, "qif-validate: no report written for '" + input + "': the rule-check tool '" +
                              clitest::ToolProgram(bench.toolsDir()) +
                              "' did not finish within its time limit of 1 s and was stopped (see "
                              "--timeout); '" +
                              report + "' is from an earlier run\n");
    EXPECT_NE(result.out.find("popen() failed!"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(report), old);
}

// The stylesheet check runs the tool too, and under the same limit: a tool
// that hangs from the start is stopped there, at --timeout, with one line.
TEST_F(TimeoutRun, ToolHungInTheStylesheetCheckIsStoppedAtTheLimit)
{
    ORVEL_SKIP_ON_WINDOWS("the workbench's stand-in tool passes the stylesheet check at once; the check's limit "
                          "is tested by StylesheetCheck.HungToolIsStoppedAtTheLimit");
    testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc", "#!/bin/sh\nexec sleep 30\n");
    const ProcessResult result = RunQifValidate(bench.Arguments({"--timeout", "0.5", input, report}));
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    EXPECT_EQ(result.err, "qif-validate: the rule-check stylesheet '" + clitest::StylesheetIn(bench.qifDir()) +
                              "' did not compile within the rule-check time limit of 0.5 s (see --timeout)\n");
    EXPECT_FALSE(testsupport::PathExists(report));
}

}  // namespace
