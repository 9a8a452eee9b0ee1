/*
 * Opens files in a temporary folder through the reader class and checks the bytes read, what it
 * refuses to open and how its descriptor is flagged.
 */
#include "os/input_file.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "test_support.h"

using QIFValidation::os::InputFile;
using QIFValidation::os::IsReadableFile;
using testsupport::TempDir;

namespace {

TEST(InputFile, ReadsAFileWithAnOddName)
{
    TempDir dir;
#if defined(_WIN32)
    // No Windows file name holds '"'.
    const std::string path = dir / "odd \xC3\xA9 # % ' $(x).qif";
#else
    const std::string path = dir / "odd \xC3\xA9 # % ' \" $(x).qif";
#endif
    testsupport::WriteFile(path, "hello");
    InputFile file(path);
    ASSERT_TRUE(file.IsOpen());
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // After the five bytes, 0 means end of file.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
}

TEST(InputFile, MissingFilesAndFoldersDoNotOpen)
{
    TempDir dir;
    EXPECT_FALSE(InputFile(dir / "missing").IsOpen());
    // POSIX lets a folder be opened for reading, so a successful open alone isn't enough to accept
    // a path.
    EXPECT_FALSE(InputFile(dir.path()).IsOpen());
    EXPECT_FALSE(IsReadableFile(dir.path()));
    EXPECT_FALSE(IsReadableFile(""));
}

TEST(InputFile, DescriptorIsNotInheritedByChildren)
{
    ORVEL_SKIP_ON_WINDOWS("/proc/self/fd and fcntl(F_GETFD) have no Windows form");
    TempDir dir;
    testsupport::WriteFile(dir / "f", "x");
    InputFile file(dir / "f");
    ASSERT_TRUE(file.IsOpen());
    // The descriptor just opened is the highest one; it must be close-on-exec.
    bool found = false;
    // Starts after the three standard streams and looks for the descriptor by the file it leads
    // to.
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0) continue;
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        // readlink adds no terminating zero, so the length has to come from its result.
        if (n > 0 && std::string(target, n) == dir / "f") {
            found = true;
            EXPECT_TRUE(flags & FD_CLOEXEC);
        }
    }
    // Without this the test would pass when no descriptor matched.
    EXPECT_TRUE(found);
}

}  // namespace
