#include "os/report_file.h"

#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

using QIFValidation::os::ReportFile;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A failed Write skips Commit. The ReportFile is destroyed before the caller goes on, so tests see
// the folder after its cleanup.
bool WriteWhole(const std::string& path, const std::string& text)
{
    ReportFile file(path);
    return file.Write(text.data(), text.size()) && file.Commit();
}

// stat follows links, so this is the mode of the file a link leads to; 07777 drops the file type
// bits.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ReportFile, CreatesANewFileWithTheUsualPermissions)
{
    TempDir dir;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(WriteWhole(dir / "report.xml", "<r/>"));
    EXPECT_EQ(ReadFile(dir / "report.xml"), "<r/>");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.xml"});
    EXPECT_EQ(ModeOf(dir / "report.xml"), 0666u & ~mask);
}

TEST(ReportFile, ReplacesAnOldReportAndKeepsItsPermissions)
{
    ORVEL_SKIP_ON_WINDOWS("Windows files have no POSIX permission bits");
    TempDir dir;
    WriteFile(dir / "report.xml", "old old old old");
    ::chmod((dir / "report.xml").c_str(), 0640);
    ASSERT_TRUE(WriteWhole(dir / "report.xml", "new"));
    EXPECT_EQ(ReadFile(dir / "report.xml"), "new");
    EXPECT_EQ(ModeOf(dir / "report.xml"), 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.xml"});
}

TEST(ReportFile, UnfinishedWriteLeavesTheOldReportAndNoTemporaryFile)
{
    TempDir dir;
    WriteFile(dir / "report.xml", "old");
    {
        ReportFile file(dir / "report.xml");
        ASSERT_TRUE(file.Write("half", 4));
        // No Commit: the run failed later.
    }
    EXPECT_EQ(ReadFile(dir / "report.xml"), "old");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.xml"});
}

TEST(ReportFile, FollowsSymbolicLinks)
{
    ORVEL_SKIP_ON_WINDOWS("Unix symbolic links have no Windows form (Wine shows them as the files they lead to)");
    TempDir dir;
    ::mkdir((dir / "real").c_str(), 0755);
    WriteFile(dir / "real/target.xml", "old");
    ASSERT_EQ(::symlink("real/target.xml", (dir / "link.xml").c_str()), 0);
    ASSERT_TRUE(WriteWhole(dir / "link.xml", "new"));
    struct stat st;
    ASSERT_EQ(::lstat((dir / "link.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir / "real/target.xml"), "new");
    EXPECT_EQ(FolderEntries(dir / "real"), std::vector<std::string>{"target.xml"});

    // A dangling link gets its target created.
    ASSERT_EQ(::symlink("real/fresh.xml", (dir / "dangling.xml").c_str()), 0);
    ASSERT_TRUE(WriteWhole(dir / "dangling.xml", "fresh"));
    EXPECT_EQ(ReadFile(dir / "real/fresh.xml"), "fresh");
}

// As many links as the kernel follows in one path; one more, or a loop,
// fails and leaves every link as it was.
TEST(ReportFile, LinkChainUpToTheKernelsLimit)
{
    ORVEL_SKIP_ON_WINDOWS("Unix symbolic links have no Windows form (Wine shows them as the files they lead to)");
    constexpr int kLimit = 40;
    TempDir dir;
    auto chain = [&](const std::string& prefix, int links) {
        for (int i = 0; i < links; ++i) {
            const std::string target = i + 1 < links ? prefix + std::to_string(i + 1) : prefix + "target.xml";
            ::symlink(target.c_str(), (dir / (prefix + std::to_string(i))).c_str());
        }
        return dir / (prefix + "0");
    };
    ASSERT_TRUE(WriteWhole(chain("a", kLimit), "through 40 links"));
    EXPECT_EQ(ReadFile(dir / "atarget.xml"), "through 40 links");
    EXPECT_FALSE(WriteWhole(chain("b", kLimit + 1), "x"));
    EXPECT_FALSE(testsupport::PathExists(dir / "btarget.xml"));
    ::symlink("loop2", (dir / "loop1").c_str());
    ::symlink("loop1", (dir / "loop2").c_str());
    EXPECT_FALSE(WriteWhole(dir / "loop1", "x"));
    struct stat st;
    ASSERT_EQ(::lstat((dir / "loop1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(FolderEntries(dir.path()).size(),
              kLimit + (kLimit + 1) + 1 + 2u);  // both chains, atarget.xml, the loop
}

TEST(ReportFile, DevicesAreWrittenInPlace)
{
    ORVEL_SKIP_ON_WINDOWS("/dev/null has no Windows form; tests/windows/report_file_test.cpp writes NUL and CON");
    EXPECT_TRUE(WriteWhole("/dev/null", "discarded"));
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // Still a character device: the write went into the node and did not put a regular file in its
    // place.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(ReportFile, FullDeviceIsAFailure)
{
    if (!testsupport::PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail with "no space left". The error may surface in Write or in Commit,
    // since WriteWhole reports both.
    EXPECT_FALSE(WriteWhole("/dev/full", std::string(100000, 'x')));
}

TEST(ReportFile, FifoIsWrittenInPlace)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no FIFOs in the file system");
    TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing normally blocks until someone opens it for reading, so the reader
    // needs its own thread. The join below must come before received is read.
    std::thread reader([&] { received = ReadFile(fifo); });
    EXPECT_TRUE(WriteWhole(fifo, "through the pipe"));
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ReportFile, UnusablePathsFail)
{
    TempDir dir;
    EXPECT_FALSE(WriteWhole(dir / "no/such/folder/report.xml", "x"));
    EXPECT_FALSE(WriteWhole(dir.path(), "x"));  // a folder
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(WriteWhole(dir / "file/report.xml", "x"));  // a file as folder
    EXPECT_FALSE(WriteWhole("", "x"));
    // A folder nobody may create files in, root included.
    EXPECT_FALSE(WriteWhole("/proc/self/report.xml", "x"));
}

TEST(ReportFile, ReadOnlyFolderFails)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir((dir / "ro").c_str(), 0755);
    WriteFile(dir / "ro/report.xml", "old");
    ::chmod((dir / "ro").c_str(), 0555);
    const int result =
        testsupport::RunWithoutPrivileges([&] { return !WriteWhole(dir / "ro/report.xml", "new"); });
    ::chmod((dir / "ro").c_str(), 0755);
    if (result == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(result, 0) << "writing into a read-only folder did not fail";
    EXPECT_EQ(ReadFile(dir / "ro/report.xml"), "old");
    EXPECT_EQ(FolderEntries(dir / "ro"), std::vector<std::string>{"report.xml"});
}

TEST(ReportFile, NoDescriptorIsLeft)
{
    ORVEL_SKIP_ON_WINDOWS("/proc/self/fd has no Windows form (under Wine it lists Wine's own descriptors)");
    TempDir dir;
    auto count = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    const auto before = count();
    WriteWhole(dir / "a.xml", "x");
    WriteWhole(dir / "missing/a.xml", "x");
    {
        ReportFile unfinished(dir / "b.xml");
    }
    EXPECT_EQ(count(), before);
}

}  // namespace
