// A host whose validator cannot start the XML library: the run fails with
// "Exception: ..." and false, a later run fails with the reason, and the
// host lives on.
//
// Every case runs in a child process that has not used the XML library
// before, the parent never starts it either. The start fails in two ways:
//
// - an allocation of the start fails through the XML library's memory
//   manager (each of the first ones, then points spread over the start);
// - the address space runs out, under a limit a little above what the child
//   already uses. Just above it the start itself fails (measured on Linux
//   x86_64: any limit less than about 512 KiB above the child's size);
//   further up the start succeeds and a later stage runs out instead; far
//   enough up the run succeeds. The table spans all three, so the test does
//   not depend on where exactly the edges lie on a given machine.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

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

// Counts allocations and fails the one whose number is armed.
class FailingMemoryManager : public xercesc::MemoryManager {
public:
    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
    void* allocate(XMLSize_t size) override
    {
        ++count_;
        if (failAt_ != 0 && count_ == failAt_) throw xercesc::OutOfMemoryException();
        void* memory = std::malloc(size ? size : 1);
        if (!memory) throw xercesc::OutOfMemoryException();
        return memory;
    }
    void deallocate(void* p) override { std::free(p); }
    void Arm(unsigned long failAt) { failAt_ = failAt; }
    unsigned long count() const { return count_; }

private:
    unsigned long count_ = 0;
    unsigned long failAt_ = 0;
};

FailingMemoryManager g_allocator;

// In a child: `before` runs, a validator validates, `between` runs, and a
// fresh validator validates once more.
ChildRun TwoRunsInChild(const std::function<void()>& before, const std::function<void()>& between,
                        const std::string& document, const std::string& report, const std::string& outputFile)
{
    const std::string tools = testsupport::RealToolsDir();
    const std::string qif = testsupport::ResourcesDir();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(100);
        std::setvbuf(stdout, g_stdoutBuffer, _IOFBF, sizeof g_stdoutBuffer);
        before();
        int result = kChildFinished;
        {
            QIFValidator validator(document.c_str(), report.c_str(), tools.c_str(), qif.c_str());
            if (validator.Validate()) result |= kFirstRunWritten;
        }
        between();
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

// Validates under an address-space limit `headroomBytes` above what the
// child uses, then with the limit lifted.
ChildRun RunUnderLimit(long headroomBytes, const std::string& document, const std::string& report,
                       const std::string& outputFile)
{
    static rlimit original{};
    const auto limit = [headroomBytes] {
        ::getrlimit(RLIMIT_AS, &original);
        const rlimit limited{static_cast<rlim_t>(CurrentAddressSpace() + headroomBytes), original.rlim_max};
        if (::setrlimit(RLIMIT_AS, &limited) != 0) ::_exit(101);
    };
    const auto lift = [] { ::setrlimit(RLIMIT_AS, &original); };
    return TwoRunsInChild(limit, lift, document, report, outputFile);
}

// How many allocations a start of the XML library makes through its memory
// manager; counted in a child, so that this process never starts it.
unsigned long AllocationsOfAStart(const std::string& countFile)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        xercesc::XMLPlatformUtils::fgMemoryManager = &g_allocator;
        xercesc::XMLPlatformUtils::Initialize();
        testsupport::WriteFile(countFile, std::to_string(g_allocator.count()));
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return std::stoul(testsupport::ReadFile(countFile));
}

// The child ended by itself after its two runs; its status holds which of
// them wrote their report.
::testing::AssertionResult FinishedBothRuns(const ChildRun& run)
{
    if (!run.exited)
        return ::testing::AssertionFailure() << "killed by signal " << run.status << "\n" << run.output;
    if ((run.status & ~(kFirstRunWritten | kSecondRunWritten)) != kChildFinished)
        return ::testing::AssertionFailure() << "exit status " << run.status << "\n" << run.output;
    return ::testing::AssertionSuccess();
}

// Each of the first allocations of the start, then points spread over it,
// fails in a child whose validator is the first to start the XML library.
TEST(FailedStart, HostLivesOnWhenAnAllocationOfTheStartFails)
{
    testsupport::TempDir dir;
    const std::string document = testsupport::SamplesDir() + "/Plans/simplePlan.QIF";
    const unsigned long total = AllocationsOfAStart(dir / "count");
    ASSERT_GT(total, 12u);
    std::vector<unsigned long> points;
    for (unsigned long k = 1; k <= 12; ++k) points.push_back(k);
    for (unsigned long step = 1; step < 30; ++step) points.push_back(total * step / 30);
    points.push_back(total);
    int startFailures = 0;
    for (const unsigned long point : points) {
        SCOPED_TRACE("allocation " + std::to_string(point) + " of " + std::to_string(total));
        const auto arm = [point] {
            xercesc::XMLPlatformUtils::fgMemoryManager = &g_allocator;
            g_allocator.Arm(point);
        };
        const auto disarm = [] { g_allocator.Arm(0); };
        const ChildRun run = TwoRunsInChild(arm, disarm, document, dir / "report.xml", dir / "stdout.txt");
        ASSERT_TRUE(FinishedBothRuns(run));
        const bool first = run.status & kFirstRunWritten;
        const bool second = run.status & kSecondRunWritten;
        if (first) {
            EXPECT_TRUE(second);  // the XML library went on without what it could not allocate
            continue;
        }
        EXPECT_EQ(run.output.rfind("Exception: ", 0), 0u) << run.output;
        if (!second) {
            EXPECT_NE(run.output.find("\nException: " + std::string(kStartFailedEarlier)), std::string::npos)
                << run.output;
            ++startFailures;
        }
    }
    EXPECT_GT(startFailures, 0);
}

TEST(FailedStart, HostLivesOnWhenTheXmlLibraryCannotStart)
{
#if defined(ORVEL_SANITIZED_BUILD)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here allows";
#endif
    testsupport::TempDir dir;
    const std::string document = testsupport::SamplesDir() + "/Plans/simplePlan.QIF";
    const long KiB = 1024, MiB = 1024 * KiB;
    // Up to 256 MiB: a run's second thread (the rule-check tool's early
    // start) may get a malloc arena of its own, which takes 64 MiB of
    // address space at once.
    const std::vector<long> headrooms = {0,       64 * KiB, 128 * KiB, 256 * KiB, 512 * KiB, 1 * MiB,   2 * MiB,
                                         4 * MiB, 8 * MiB,  16 * MiB,  32 * MiB,  64 * MiB,  128 * MiB, 256 * MiB};
    int startFailures = 0, laterFailures = 0, written = 0;
    for (const long headroom : headrooms) {
        SCOPED_TRACE("headroom " + std::to_string(headroom / KiB) + " KiB");
        const ChildRun run = RunUnderLimit(headroom, document, dir / "report.xml", dir / "stdout.txt");
        ASSERT_TRUE(FinishedBothRuns(run));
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

// Memory that ends anywhere while the schema set is loaded from its image
// (16 to 48 MiB above what the child uses, in steps of 512 KiB): the load
// stops and the host lives on, whatever it was reading at that moment. The
// XML library's teardown of a half-read set allocates in destructors, where
// one more failure would end the process.
TEST(FailedStart, HostLivesOnWhereverMemoryEndsWhileTheSchemaSetLoads)
{
#if defined(ORVEL_SANITIZED_BUILD)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here allows";
#endif
    testsupport::TempDir dir;
    const std::string document = testsupport::SamplesDir() + "/Plans/simplePlan.QIF";
    const long KiB = 1024;
    for (long headroom = 16 * 1024 * KiB; headroom <= 48 * 1024 * KiB; headroom += 512 * KiB) {
        SCOPED_TRACE("headroom " + std::to_string(headroom / KiB) + " KiB");
        const ChildRun run = RunUnderLimit(headroom, document, dir / "report.xml", dir / "stdout.txt");
        ASSERT_TRUE(run.exited) << "killed by signal " << run.status << "\n" << run.output;
        ASSERT_EQ(run.status & ~(kFirstRunWritten | kSecondRunWritten), kChildFinished)
            << "exit status " << run.status << "\n"
            << run.output;
    }
}
