// A host whose address space runs out while the validator starts the XML
// library: the run fails with "Exception: ..." and false, and the host
// lives on.
//
// Each case runs in a child process that has not used the XML library
// before, under an address-space limit a little above what the child
// already uses. Just above it, the start itself fails (measured on Linux
// x86_64: any limit less than about 512 KiB above the child's size); further
// up the start succeeds and a later stage runs out instead; far enough up
// the run succeeds. The table spans all three, so the test does not depend
// on where exactly the edges lie on a given machine.
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "test_support.h"

using QIFValidation::QIFValidator;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEL_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVEL_SANITIZED_BUILD 1
#endif
#endif

constexpr const char* kStartFailedEarlier = "the XML library could not be started in this process";

// What a child reports through its exit status.
constexpr int kFirstRunWritten = 1;
constexpr int kSecondRunWritten = 2;
constexpr int kChildFinished = 16;

long CurrentAddressSpace()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

char g_stdoutBuffer[1 << 16];  // the child's stdio buffer, so writing needs no allocation

struct ChildRun {
    bool exited = false;
    int status = 0;  // exit status, or the signal
    std::string output;
};

// In a child: validates under the limit, lifts the limit and validates with a
// fresh validator once more.
ChildRun RunUnderLimit(long headroomBytes, const std::string& document, const std::string& report,
                       const std::string& outputFile)
{
    const std::string tools = testsupport::RealToolsDir();
    const std::string qif = testsupport::ResourcesDir();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(100);
        std::setvbuf(stdout, g_stdoutBuffer, _IOFBF, sizeof g_stdoutBuffer);
        rlimit original{};
        ::getrlimit(RLIMIT_AS, &original);
        const rlimit limited{static_cast<rlim_t>(CurrentAddressSpace() + headroomBytes), original.rlim_max};
        if (::setrlimit(RLIMIT_AS, &limited) != 0) ::_exit(101);
        int result = kChildFinished;
        {
            QIFValidator validator(document.c_str(), report.c_str(), tools.c_str(), qif.c_str());
            if (validator.Validate()) result |= kFirstRunWritten;
        }
        ::setrlimit(RLIMIT_AS, &original);
        {
            QIFValidator validator(document.c_str(), report.c_str(), tools.c_str(), qif.c_str());
            if (validator.Validate()) result |= kSecondRunWritten;
        }
        std::fflush(stdout);
        ::_exit(result);
    }
    ChildRun run;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    run.output = testsupport::ReadFile(outputFile);
    return run;
}

TEST(FailedStart, HostLivesOnWhenTheXmlLibraryCannotStart)
{
#if defined(ORVEL_SANITIZED_BUILD)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here allows";
#endif
    testsupport::TempDir dir;
    const std::string document = testsupport::SamplesDir() + "/Plans/simplePlan.QIF";
    const long KiB = 1024, MiB = 1024 * KiB;
    const std::vector<long> headrooms = {0,       64 * KiB, 128 * KiB, 256 * KiB, 512 * KiB, 1 * MiB, 2 * MiB,
                                         4 * MiB, 8 * MiB,  16 * MiB,  32 * MiB,  64 * MiB,  128 * MiB};
    int startFailures = 0, laterFailures = 0, written = 0;
    for (const long headroom : headrooms) {
        SCOPED_TRACE("headroom " + std::to_string(headroom / KiB) + " KiB");
        const ChildRun run = RunUnderLimit(headroom, document, dir / "report.xml", dir / "stdout.txt");
        ASSERT_TRUE(run.exited) << "killed by signal " << run.status << "\n" << run.output;
        ASSERT_EQ(run.status & ~(kFirstRunWritten | kSecondRunWritten), kChildFinished)
            << "exit status " << run.status << "\n" << run.output;
        const bool first = run.status & kFirstRunWritten;
        const bool second = run.status & kSecondRunWritten;
        if (first) {
            EXPECT_TRUE(second);
            ++written;
            continue;
        }
        // A later stage that ran out may also fail to start the rule-check
        // tool ("popen() failed!"); every failure says something.
        EXPECT_FALSE(run.output.empty());
        if (second) {
            ++laterFailures;  // the start succeeded; a later stage ran out
        } else {
            // The start failed, and the later run says why it cannot run.
            EXPECT_EQ(run.output.rfind("Exception: ", 0), 0u) << run.output;
            EXPECT_NE(run.output.find("\nException: " + std::string(kStartFailedEarlier)), std::string::npos)
                << run.output;
            ++startFailures;
        }
    }
    EXPECT_GT(startFailures, 0) << "no limit made the start fail";
    EXPECT_GT(laterFailures, 0) << "no limit let the start succeed and a later stage fail";
    EXPECT_GT(written, 0) << "no limit let the run succeed";
}

}  // namespace
