// Collecting what a validation prints, at the limit of what is kept.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include <gtest/gtest.h>

#include "batch_output_capture.h"

namespace {

using qifvalidate::kMaxCapturedBytes;
using qifvalidate::OutputCapture;

void WriteBytes(int fd, std::size_t count)
{
    const std::string text(count, 'x');
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(BatchCapture, BothStreamsAndChildProcessesAreCollected)
{
    std::string out;
    std::string err;
    {
        OutputCapture capture;
        std::cout << "library says" << std::flush;
        std::fprintf(stderr, "C stream\n");
        ASSERT_EQ(std::system("echo child >&2"), 0);
        capture.Finish(out, err);
    }
    EXPECT_EQ(out, "library says");
#if defined(_WIN32)
    // cmd.exe's echo keeps the blank before the redirection; its CR LF
    // comes back as LF.
    EXPECT_EQ(err, "C stream\nchild \n");
#else
    EXPECT_EQ(err, "C stream\nchild\n");
#endif
}

TEST(BatchCapture, KeepsExactlyTheLimit)
{
    std::string out;
    std::string err;
    OutputCapture capture;
    WriteBytes(STDOUT_FILENO, kMaxCapturedBytes);
    WriteBytes(STDERR_FILENO, kMaxCapturedBytes + 1);
    capture.Finish(out, err);
    EXPECT_EQ(out, std::string(kMaxCapturedBytes, 'x'));
    EXPECT_EQ(err, std::string(kMaxCapturedBytes, 'x') + "\n[1 more bytes left out]\n");
}

}  // namespace
