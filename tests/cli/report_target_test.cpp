// Where a report lands: the links followed from the report path, and the
// file that the private report becomes once renamed into place.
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

class FollowLinksTest : public ::testing::Test {
protected:
    void Link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(::symlink(target.c_str(), (temp / name).c_str()), 0);
    }
    testsupport::TempDir temp;
};

TEST_F(FollowLinksTest, PlainFileAndMissingNameAreTheirOwnTarget)
{
    WriteFile(temp / "plain.xml", "x");
    EXPECT_EQ(qifvalidate::FollowLinks(temp / "plain.xml").path, temp / "plain.xml");
    EXPECT_EQ(qifvalidate::FollowLinks(temp / "new.xml").path, temp / "new.xml");
    EXPECT_EQ(qifvalidate::FollowLinks("bare.xml").path, "bare.xml");
}

// A relative target is taken from the link's folder, not the working one.
// Windows makes symbolic links only with a privilege, and Wine shows Unix
// links as the files they lead to: the link cases are POSIX ones.
constexpr const char* kNoLinks = "Wine shows Unix symbolic links as the files they lead to";

TEST_F(FollowLinksTest, ChainOfRelativeAndAbsoluteLinks)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    ASSERT_EQ(::mkdir((temp / "sub").c_str(), 0755), 0);
    WriteFile(temp / "sub/real.xml", "x");
    Link("sub/middle.xml", "first.xml");
    Link(temp / "sub/last.xml", "sub/middle.xml");
    Link("real.xml", "sub/last.xml");
    const qifvalidate::FollowedPath followed = qifvalidate::FollowLinks(temp / "first.xml");
    EXPECT_EQ(followed.path, temp / "sub/real.xml");
    EXPECT_FALSE(followed.kernelName);
    EXPECT_EQ(followed.error, 0);
}

TEST_F(FollowLinksTest, DanglingLinkLeadsToTheNameItPointsAt)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    Link("absent.xml", "dangling.xml");
    EXPECT_EQ(qifvalidate::FollowLinks(temp / "dangling.xml").path, temp / "absent.xml");
}

TEST_F(FollowLinksTest, LinkIntoDevIsAKernelName)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no /dev or /proc, and Wine shows Unix links as the files they lead to");
    Link("/dev/null", "to-null.xml");
    EXPECT_TRUE(qifvalidate::FollowLinks(temp / "to-null.xml").kernelName);
    EXPECT_TRUE(qifvalidate::FollowLinks("/dev/stdout").kernelName);
    EXPECT_TRUE(qifvalidate::FollowLinks("/proc/self/fd/1").kernelName);
}

// kMaxLinkHops links are followed; one more is a loop as far as the
// report is concerned.
TEST_F(FollowLinksTest, LongestChainIsFollowedAndOneMoreIsRefused)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    WriteFile(temp / "end.xml", "x");
    std::string next = "end.xml";
    for (int i = 0; i < qifvalidate::kMaxLinkHops; ++i) {
        const std::string name = "hop" + std::to_string(i) + ".xml";
        Link(next, name);
        next = name;
    }
    const qifvalidate::FollowedPath longest = qifvalidate::FollowLinks(temp / next);
    EXPECT_EQ(longest.error, 0);
    EXPECT_EQ(longest.path, temp / "end.xml");
    Link(next, "one-more.xml");
    EXPECT_EQ(qifvalidate::FollowLinks(temp / "one-more.xml").error, ELOOP);
}

TEST_F(FollowLinksTest, LoopIsRefused)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    Link("b.xml", "a.xml");
    Link("a.xml", "b.xml");
    EXPECT_EQ(qifvalidate::FollowLinks(temp / "a.xml").error, ELOOP);
}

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
