// Where a report lands: the file that the private report becomes once
// renamed into place. (The links followed: tests/os/file_links_test.cpp.)
#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"
#include "report_folder.h"

namespace {

using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::Workbench;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Windows makes symbolic links only with a privilege, and Wine shows Unix
// links as the files they lead to: the link cases are POSIX ones.
constexpr const char* kNoLinks = "Wine shows Unix symbolic links as the files they lead to";

class PlacedReport : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(input, clitest::CleanSampleText()); }

    unsigned ModeOf(const std::string& path) const
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    }

    Workbench bench;
    std::string input = bench.path("part.qif");
    std::string report = bench.path("report.xml");
};

// The private file is made for the owner alone; once in place, a replaced
// report has its old permissions again.
TEST_F(PlacedReport, ReplacedReportKeepsItsPermissions)
{
    ORVEL_SKIP_ON_WINDOWS("Windows files have no POSIX permission bits");
    WriteFile(report, "<old/>");
    ASSERT_EQ(::chmod(report.c_str(), 0640), 0);
    const ProcessResult result = RunQifValidate(bench.Arguments({input, report}));
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(ModeOf(report), 0640u);
}

TEST_F(PlacedReport, NewReportGetsTheUmasksPermissions)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no umask");
    clitest::RunSetup setup;
    setup.wrapper = {"/bin/sh", "-c", "umask 027; exec \"$@\"", "sh"};
    const ProcessResult result = RunQifValidate(bench.Arguments({input, report}), setup);
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(ModeOf(report), 0640u);
}

// A link in one folder to a report in another: the private file is made
// beside the target (a rename cannot cross file systems), the target is
// replaced and the link stays a link.
TEST_F(PlacedReport, LinkedReportReplacesItsTargetAndKeepsTheLink)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    const std::string elsewhere = bench.path("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    WriteFile(elsewhere + "/real.xml", "<old/>");
    ASSERT_EQ(::symlink("elsewhere/real.xml", report.c_str()), 0);
    const ProcessResult result = RunQifValidate(bench.Arguments({input, report}));
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    struct stat st;
    ASSERT_EQ(::lstat(report.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(ReadFile(elsewhere + "/real.xml").find("<qif_validation>"), std::string::npos);
    EXPECT_EQ(clitest::Lines(result.err).back(),
              input + " is valid against the QIF schema and passes the rule checks; report written to " + report);
}

}  // namespace
