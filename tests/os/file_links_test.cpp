// The links followed from a report path to the file that is written.
#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "os/file_links.h"
#include "test_support.h"

using namespace QIFValidation::os;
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
    EXPECT_EQ(FollowLinks(temp / "plain.xml").path, temp / "plain.xml");
    EXPECT_EQ(FollowLinks(temp / "new.xml").path, temp / "new.xml");
    EXPECT_EQ(FollowLinks("bare.xml").path, "bare.xml");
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
    const FollowedPath followed = FollowLinks(temp / "first.xml");
    EXPECT_EQ(followed.path, temp / "sub/real.xml");
    EXPECT_FALSE(followed.kernelName);
    EXPECT_EQ(followed.error, 0);
}

TEST_F(FollowLinksTest, DanglingLinkLeadsToTheNameItPointsAt)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    Link("absent.xml", "dangling.xml");
    EXPECT_EQ(FollowLinks(temp / "dangling.xml").path, temp / "absent.xml");
}

TEST_F(FollowLinksTest, LinkIntoDevIsAKernelName)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no /dev or /proc, and Wine shows Unix links as the files they lead to");
    Link("/dev/null", "to-null.xml");
    EXPECT_TRUE(FollowLinks(temp / "to-null.xml").kernelName);
    EXPECT_TRUE(FollowLinks("/dev/stdout").kernelName);
    EXPECT_TRUE(FollowLinks("/proc/self/fd/1").kernelName);
}

// kMaxLinkHops links are followed; one more is a loop as far as the
// report is concerned.
TEST_F(FollowLinksTest, LongestChainIsFollowedAndOneMoreIsRefused)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    WriteFile(temp / "end.xml", "x");
    std::string next = "end.xml";
    for (int i = 0; i < kMaxLinkHops; ++i) {
        const std::string name = "hop" + std::to_string(i) + ".xml";
        Link(next, name);
        next = name;
    }
    const FollowedPath longest = FollowLinks(temp / next);
    EXPECT_EQ(longest.error, 0);
    EXPECT_EQ(longest.path, temp / "end.xml");
    Link(next, "one-more.xml");
    EXPECT_EQ(FollowLinks(temp / "one-more.xml").error, ELOOP);
}

TEST_F(FollowLinksTest, LoopIsRefused)
{
    ORVEL_SKIP_ON_WINDOWS(kNoLinks);
    Link("b.xml", "a.xml");
    Link("a.xml", "b.xml");
    EXPECT_EQ(FollowLinks(temp / "a.xml").error, ELOOP);
}
