// Runs of qif-validate that share a report path with other runs, or whose
// report path is changed while they run. Each run's summary and status must
// come from its own report, and no path that changed during the run may be
// written through.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using clitest::BackgroundRun;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::Workbench;
using testsupport::FolderEntries;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::ReplaceAll;
using testsupport::WriteFile;

// Temporary files of the program or of the library, left in `folder`.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> left;
    for (const std::string& name : FolderEntries(folder))
        if (name.rfind(".qif-", 0) == 0 || name.rfind("cannot open", 0) == 0) left.push_back(name);
    return left;
}

// What one input gives when it has the report path to itself.
struct Reference {
    ProcessResult result;
    std::string report;
    std::string reportPath;
};

Reference RunAlone(const Workbench& bench, const std::string& input, const std::string& reportPath)
{
    Reference reference;
    reference.reportPath = reportPath;
    reference.result = RunQifValidate(bench.Arguments({input, reportPath}));
    reference.report = ReadFile(reportPath);
    return reference;
}

// Twenty runs, half on a valid and half on an invalid document, all on one
// report path, in two rounds. Before each run summarised its own private
// file, a run read back whatever report was at the shared path at that
// moment, and most rounds had a run with the other document's status.
TEST(ConcurrentRuns, EachRunGivesTheSummaryAndStatusOfItsOwnInput)
{
    constexpr int kRuns = 20;
    constexpr int kRounds = 2;
    Workbench bench;
    const std::string valid = bench.path("valid.qif");
    const std::string invalid = bench.path("invalid.qif");
    WriteFile(valid, clitest::CleanSampleText());
    WriteFile(invalid, clitest::SchemaErrorText());
    const Reference validAlone = RunAlone(bench, valid, bench.path("valid-alone.xml"));
    const Reference invalidAlone = RunAlone(bench, invalid, bench.path("invalid-alone.xml"));
    ASSERT_EQ(validAlone.result.status, qifvalidate::kExitClean) << validAlone.result.err;
    ASSERT_EQ(invalidAlone.result.status, qifvalidate::kExitProblems) << invalidAlone.result.err;
    ASSERT_NE(validAlone.report, invalidAlone.report);

    // Each tool waits until the round's tools have all started (at most
    // five seconds), so that the runs write and read their reports at about
    // the same moment.
    const std::string barrier = bench.path("barrier");
    ASSERT_EQ(::mkdir(barrier.c_str(), 0755), 0);
    WriteFile(bench.path("clean.xml"), clitest::CleanCheckOutput());
#if !defined(_WIN32)
    testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc",
                             clitest::FakeToolStart() +
                                 ": > \"$ORVEL_TEST_BARRIER/$$\"\n"
                                 "i=0\n"
                                 "while [ \"$(ls \"$ORVEL_TEST_BARRIER\" | wc -l)\" -lt " +
                                 std::to_string(kRuns) +
                                 " ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                                 "cat '" +
                                 bench.path("clean.xml") + "'\n");
#endif

    const std::string shared = bench.path("shared.xml");
    for (int round = 0; round < kRounds; ++round) {
        clitest::RunSetup setup;
        const std::string roundBarrier = barrier + "/" + std::to_string(round);
        ASSERT_EQ(::mkdir(roundBarrier.c_str(), 0755), 0);
#if defined(_WIN32)
        // The fake-tool program's barrier: its folder and the count.
        bench.SetToolFile("barrier", roundBarrier + "\n" + std::to_string(kRuns) + "\n");
#else
        setup.environment.push_back("ORVEL_TEST_BARRIER=" + roundBarrier);
#endif
        std::vector<std::unique_ptr<BackgroundRun>> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.push_back(
                std::make_unique<BackgroundRun>(bench.Arguments({i % 2 ? invalid : valid, shared}), setup));
        for (int i = 0; i < kRuns; ++i) {
            const Reference& own = i % 2 ? invalidAlone : validAlone;
            const ProcessResult result = runs[i]->Wait();
            EXPECT_EQ(result.status, own.result.status)
                << "round " << round << ", run " << i << ": " << result.err;
            EXPECT_EQ(result.err, ReplaceAll(own.result.err, own.reportPath, shared))
                << "round " << round << ", run " << i;
        }
        // One whole report, of one of the runs.
        const std::string final = ReadFile(shared);
        EXPECT_TRUE(final == validAlone.report || final == invalidAlone.report) << final;
        EXPECT_EQ(Leftovers(bench.temp().path()), std::vector<std::string>{});
    }
}

// Windows makes symbolic links only with a privilege, and Wine shows Unix
// links as the files they lead to.
constexpr const char* kNoLinks = "Wine shows Unix symbolic links as the files they lead to";

// The rule-check tool is the real xsltproc behind a script that first says
// it started and then waits a second, so that a test can change the report
// path while the run is surely still going.
class SwappedReportPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PathExists(testsupport::ResourcesDir() + "/QIFCheck/Check.xsl"))
            GTEST_SKIP() << "the resources folder holds no QIFCheck/Check.xsl yet";
        if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
        ASSERT_EQ(::mkdir(tools.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((tools + "/bin").c_str(), 0755), 0);
#if defined(_WIN32)
        // The fake-tool program: it records its start in "runs", waits, then
        // runs the cross-built xsltproc.exe; the stylesheet check passes
        // unrecorded, so that "runs" means the run itself.
        const std::string bin = tools + "/bin/";
        testsupport::InstallFakeTool(bin + "xsltproc.exe");
        WriteFile(bin + "output", "");
        WriteFile(bin + "skip-check", "");
        WriteFile(bin + "sleep-ms", "1000");
        WriteFile(bin + "delegate", testsupport::RealXsltproc());
        started = bin + "runs";
#else
        testsupport::WriteScript(tools + "/bin/xsltproc", clitest::FakeToolStart() + ": > '" + started +
                                                              "'\n"
                                                              "sleep 1\n"
                                                              "exec /usr/bin/xsltproc \"$@\"\n");
#endif
        WriteFile(input, clitest::CleanSampleText());
    }

    std::vector<std::string> Arguments() const
    {
        return {"--qif-dir", testsupport::ResourcesDir(), "--tools-dir", tools, input, report};
    }

    // `ln -sf TARGET PATH`: the new link replaces PATH in one rename.
    static void LinkOver(const std::string& target, const std::string& path)
    {
        const std::string fresh = path + ".new-link";
        ASSERT_EQ(::symlink(target.c_str(), fresh.c_str()), 0);
        ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
    }
    // `ln -f TARGET PATH`: a second name of TARGET replaces PATH.
    static void HardLinkOver(const std::string& target, const std::string& path)
    {
        const std::string fresh = path + ".new-link";
        ASSERT_EQ(::link(target.c_str(), fresh.c_str()), 0);
#if defined(_WIN32)
        // The C runtime's rename() does not replace an existing file.
        std::error_code error;
        std::filesystem::rename(std::filesystem::u8path(fresh), std::filesystem::u8path(path), error);
        ASSERT_FALSE(error) << error.message();
#else
        ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
#endif
    }

    testsupport::TempDir temp;
    std::string tools = temp / "tools";
    std::string started = temp / "tool-started";
    std::string input = temp / "in.qif";
    std::string report = temp / "r.xml";
};

enum class Before { Missing, OldReport };
enum class Swap { SymlinkToInput, HardLinkToInput };

struct SwapCase {
    const char* name;
    Before before;
    Swap swap;
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class ReportPathSwappedForTheInput : public SwappedReportPath, public ::testing::WithParamInterface<SwapCase> {};

// The resolved target now is the input: the run refuses to put its report
// there, and the input keeps every byte.
TEST_P(ReportPathSwappedForTheInput, IsRefusedAndTheInputStaysIntact)
{
    const SwapCase& c = GetParam();
    if (c.swap == Swap::SymlinkToInput) ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    if (c.before == Before::OldReport) WriteFile(report, "<old/>");
    const std::string inputBytes = ReadFile(input);
    BackgroundRun run(Arguments());
    ASSERT_TRUE(clitest::WaitForPath(started)) << "the rule-check tool never started";
    if (c.swap == Swap::SymlinkToInput)
        LinkOver(input, report);
    else
        HardLinkOver(input, report);
    const ProcessResult result = run.Wait();

    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    EXPECT_EQ(result.err, "qif-validate: report '" + report + "' now leads to the input '" + input +
                              "'; the report was not written\n");
    EXPECT_EQ(ReadFile(input), inputBytes);
    EXPECT_EQ(Leftovers(temp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportPathSwappedForTheInput,
    ::testing::Values(SwapCase{"NewReportBecomesSymlink", Before::Missing, Swap::SymlinkToInput},
                      SwapCase{"OldReportBecomesSymlink", Before::OldReport, Swap::SymlinkToInput},
                      SwapCase{"OldReportBecomesHardLink", Before::OldReport, Swap::HardLinkToInput}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// A report path that was a link when the run started: its target was
// resolved then and is what the report replaces, whatever the link names
// by the end. The input is never written.
TEST_F(SwappedReportPath, LinkRepointedToTheInputStillReplacesTheOldTarget)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    const std::string old = temp / "old-report.xml";
    WriteFile(old, "<old/>");
    ASSERT_EQ(::symlink(old.c_str(), report.c_str()), 0);
    const std::string inputBytes = ReadFile(input);
    BackgroundRun run(Arguments());
    ASSERT_TRUE(clitest::WaitForPath(started)) << "the rule-check tool never started";
    LinkOver(input, report);
    const ProcessResult result = run.Wait();

    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(ReadFile(input), inputBytes);
    EXPECT_NE(ReadFile(old).find("<qif_validation>"), std::string::npos) << ReadFile(old);
    EXPECT_EQ(Leftovers(temp.path()), std::vector<std::string>{});
}

// The path is turned into a link to some other file while the run goes:
// the report replaces the link itself, and the file it points to is left
// alone, since it was never the report's target.
TEST_F(SwappedReportPath, PathTurnedIntoALinkIsReplacedNotWrittenThrough)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    const std::string other = temp / "other.txt";
    WriteFile(other, "not a report");
    BackgroundRun run(Arguments());
    ASSERT_TRUE(clitest::WaitForPath(started)) << "the rule-check tool never started";
    LinkOver(other, report);
    const ProcessResult result = run.Wait();

    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(ReadFile(other), "not a report");
    struct stat st;
    ASSERT_EQ(::lstat(report.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(ReadFile(report).find("<qif_validation>"), std::string::npos);
}

}  // namespace
