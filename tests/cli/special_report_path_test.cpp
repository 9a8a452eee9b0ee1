// Whole runs of qif-validate whose report path is not a regular file: a
// FIFO, a device, /dev/stdout. The report must reach it once, the summary
// and exit status must be those of a regular file, and no temporary folder
// may stay behind.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::RunSetup;
using clitest::Workbench;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::ReplaceAll;
using testsupport::WriteFile;

// Reads a FIFO from its own thread, as another program would.
class FifoReader {
public:
    explicit FifoReader(std::string path) : path_(std::move(path))
    {
        thread_ = std::thread([this] {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                bytes_.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
            done_ = true;
        });
    }
    ~FifoReader() { Finish(); }

    // Waits for the reader. A run that never opened the FIFO leaves the
    // reader waiting in open(); opening and closing it here lets it go. The
    // open fails until the reader has reached its own open().
    const std::string& Finish()
    {
        if (!thread_.joinable()) return bytes_;
        while (!done_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        thread_.join();
        return bytes_;
    }

private:
    std::string path_;
    std::string bytes_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

std::string Finding()
{
    return clitest::CheckOutput("<Error><Report>Set size (n=2) differs from 1 "
                                "children</Report><Node>/QIFDocument/Product{1}</Node></Error>",
                                "", "");
}

class SpecialReportPath : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(input, clitest::CleanSampleText()); }

    ProcessResult Run(const std::string& reportPath, RunSetup setup = {})
    {
        setup.environment.push_back("TMPDIR=" + tmp.path());
        return RunQifValidate(bench.Arguments({input, reportPath}), setup);
    }

    // The same run to a regular file: what every special path must match.
    ProcessResult RunToRegularFile() { return Run(regularReport); }

    Workbench bench;
    testsupport::TempDir tmp;  // the runs' TMPDIR
    std::string input = bench.path("part.qif");
    std::string regularReport = bench.path("regular.xml");
};

enum class Kind { Fifo, LinkToFifo, DevNull };
#if defined(_WIN32)
const std::string kNullDevice = "NUL";
#else
const std::string kNullDevice = "/dev/null";
#endif

struct SpecialCase {
    const char* name;
    Kind kind;
    bool withFinding;
    int status;
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class ReportToSpecialFile : public SpecialReportPath, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(ReportToSpecialFile, GivesTheSummaryAndStatusOfARegularFile)
{
    const SpecialCase& c = GetParam();
    if (c.kind != Kind::DevNull) ORVEL_SKIP_ON_WINDOWS("Windows has no FIFOs");
    if (c.withFinding) bench.SetToolOutput(Finding());
    const ProcessResult regular = RunToRegularFile();
    ASSERT_EQ(regular.status, c.status) << regular.err << regular.out;

    // Windows: NUL, which is written in place.
    std::string reportPath = kNullDevice;
    std::unique_ptr<FifoReader> reader;
    if (c.kind != Kind::DevNull) {
        const std::string fifo = bench.path("report.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        reportPath = fifo;
        if (c.kind == Kind::LinkToFifo) {
            reportPath = bench.path("report-link.xml");
            ASSERT_EQ(::symlink(fifo.c_str(), reportPath.c_str()), 0);
        }
        reader = std::make_unique<FifoReader>(fifo);
    }
    const ProcessResult result = Run(reportPath);
    EXPECT_EQ(result.status, c.status) << result.err << result.out;
#if defined(_WIN32)
    // A Windows device name can hide in a file name ("nul.xml"): the line
    // says a device took the report.
    const std::string shown = c.kind == Kind::DevNull ? "the device " + reportPath : reportPath;
#else
    const std::string shown = reportPath;
#endif
    EXPECT_EQ(result.err, ReplaceAll(regular.err, regularReport, shown));
    EXPECT_EQ(result.out, "");
    // Whole, byte for byte what a regular file gets, and only once.
    if (reader) {
        EXPECT_EQ(reader->Finish(), ReadFile(regularReport));
    }
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportToSpecialFile,
    ::testing::Values(SpecialCase{"FifoClean", Kind::Fifo, false, qifvalidate::kExitClean},
                      SpecialCase{"FifoWithFinding", Kind::Fifo, true, qifvalidate::kExitProblems},
                      SpecialCase{"LinkToFifoClean", Kind::LinkToFifo, false, qifvalidate::kExitClean},
                      SpecialCase{"DevNullClean", Kind::DevNull, false, qifvalidate::kExitClean},
                      SpecialCase{"DevNullWithFinding", Kind::DevNull, true, qifvalidate::kExitProblems}),
    [](const ::testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

TEST_F(SpecialReportPath, DevStdoutOnAPipeGetsTheReport)
{
    ORVEL_SKIP_ON_WINDOWS("/dev/stdout has no Windows form");
    bench.SetToolOutput(Finding());
    const ProcessResult regular = RunToRegularFile();
    RunSetup setup;
    setup.stdoutPipe = true;
    const ProcessResult result = Run("/dev/stdout", setup);
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
    EXPECT_EQ(result.out, ReadFile(regularReport));
    EXPECT_EQ(result.err, ReplaceAll(regular.err, regularReport, "/dev/stdout"));
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
}

// Standard output on a regular file: the library writes that file itself,
// in place, and the file stays the same file.
TEST_F(SpecialReportPath, DevStdoutOnARegularFileGetsTheReportInPlace)
{
    ORVEL_SKIP_ON_WINDOWS("/dev/stdout has no Windows form");
    const ProcessResult regular = RunToRegularFile();
    const std::string out = bench.path("stdout.txt");
    WriteFile(out, "");
    struct stat before;
    ASSERT_EQ(::stat(out.c_str(), &before), 0);
    RunSetup setup;
    setup.stdoutFile = out;
    const ProcessResult result = Run("/dev/stdout", setup);
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err;
    EXPECT_EQ(ReadFile(out), ReadFile(regularReport));
    struct stat after;
    ASSERT_EQ(::stat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(result.err, ReplaceAll(regular.err, regularReport, "/dev/stdout"));
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
}

// A device that refuses the bytes: the run ends without a report, after
// the validation, with the temporary folder gone.
TEST_F(SpecialReportPath, CopyThatFailsGivesTwo)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no device that refuses every write, as /dev/full does");
    const ProcessResult result = Run("/dev/full");
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    EXPECT_EQ(result.err, "qif-validate: cannot write the report to '/dev/full': No space left on device\n");
    EXPECT_TRUE(bench.ToolRan());
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
}

// A failed run never writes the FIFO; the temporary folder goes all the same.
TEST_F(SpecialReportPath, FailedRunToAFifoLeavesNothingBehind)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no FIFOs");
    bench.SetToolOutput("");
    const std::string fifo = bench.path("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo);
    const ProcessResult result = Run(fifo);
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    // Nothing of an earlier run is at a FIFO to speak of.
    EXPECT_EQ(result.err, "qif-validate: no report written for '" + input + "': the rule-check tool '" +
                              bench.toolsDir() +
                              "/bin/xsltproc' printed nothing (its own messages, if any, are above)\n");
    EXPECT_EQ(reader.Finish(), "");
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{});
}

// The temporary folder is made before the validation starts; a regular
// report path does not need one at all.
TEST_F(SpecialReportPath, UnusableTmpdirMattersOnlyForASpecialFile)
{
    ORVEL_SKIP_ON_WINDOWS("NUL is written in place: Windows needs no temporary folder for a special report path");
    RunSetup setup;
    setup.environment.push_back("TMPDIR=" + bench.path("no such folder"));
    const ProcessResult special = RunQifValidate(bench.Arguments({input, "/dev/null"}), setup);
    EXPECT_EQ(special.status, qifvalidate::kExitNoReport);
    EXPECT_EQ(special.err, "qif-validate: cannot create a temporary folder in '" + bench.path("no such folder") +
                               "' for the report: No such file or directory\n");
    EXPECT_FALSE(bench.ToolRan());

    const ProcessResult regular = RunQifValidate(bench.Arguments({input, regularReport}), setup);
    EXPECT_EQ(regular.status, qifvalidate::kExitClean) << regular.err << regular.out;
    EXPECT_TRUE(testsupport::PathExists(regularReport));
}

}  // namespace
