// The line that says why a run wrote no report, from the library's own
// messages and what qif-validate sees around the run.
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "effective_timeout.h"
#include "failure_cause.h"
#include "library_output.h"
#include "rulecheck/rule_check_limits.h"
#include "write_probe.h"

namespace {

using namespace std::chrono_literals;
using qifvalidate::ClassifyFailure;
using qifvalidate::Failure;
using qifvalidate::FailureContext;
using qifvalidate::FailureLine;
using qifvalidate::RunOutcome;
using testsupport::TempDir;
using testsupport::WriteFile;

struct ClassifyCase {
    const char* name;
    const char* output;  // what the library printed
    std::chrono::milliseconds elapsed;
    Failure failure;
};
void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, ReadsTheLibrarysMessages)
{
    const ClassifyCase& c = GetParam();
    EXPECT_EQ(ClassifyFailure(RunOutcome{c.output, c.elapsed, 1000ms}), c.failure);
}

// "popen() failed!" is followed by "No root node" in the same run; a run
// that stopped the tool took at least the tool's time limit.
INSTANTIATE_TEST_SUITE_P(
    Table, Classify,
    ::testing::Values(
        ClassifyCase{"NotStarted", "popen() failed!No root node in xsltproc.exe", 999ms, Failure::ToolNotStarted},
        ClassifyCase{"TimedOutAtTheLimit", "popen() failed!No root node in xsltproc.exe", 1000ms,
                     Failure::ToolTimedOut},
        ClassifyCase{"PrintedNothing", "No root node in xsltproc.exe", 5000ms, Failure::ToolPrintedNothing},
        ClassifyCase{"NoDocument", "No document in xsltproc.exe", 0ms, Failure::ToolPrintedNothing},
        ClassifyCase{"Broken", "Broken output from xsltproc.exe", 0ms, Failure::BrokenToolOutput},
        ClassifyCase{"WriteFailed", "Failed to write to document /x/r.xml\n", 0ms, Failure::WriteFailed},
        ClassifyCase{"NotCreated", "Failed to create document /x/r.xml\n", 0ms, Failure::ReportNotCreated},
        ClassifyCase{"Exception", "Exception: out of memory\n", 0ms, Failure::LibraryException},
        ClassifyCase{"Nothing", "", 0ms, Failure::Unknown}),
    [](const ::testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

class FailureLines : public ::testing::Test {
protected:
    FailureContext Context() const { return {"in.qif", report, "/t/bin/xsltproc", temp.path() + "/", ""}; }
    std::string Line(const std::string& output, std::chrono::milliseconds elapsed = 0ms,
                     std::chrono::milliseconds limit = 600000ms) const
    {
        return FailureLine(RunOutcome{output, elapsed, limit}, Context());
    }

    TempDir temp;
    std::string report = temp / "r.xml";
};

TEST_F(FailureLines, NameTheCauseInAUsersWords)
{
    EXPECT_EQ(Line("popen() failed!No root node in xsltproc.exe", 10ms),
              "no report written for 'in.qif': the rule-check tool '/t/bin/xsltproc' could not be started");
    EXPECT_EQ(Line("popen() failed!No root node in xsltproc.exe", 2600ms, 2500ms),
              "no report written for 'in.qif': the rule-check tool '/t/bin/xsltproc' did not finish within its "
              "time limit of 2.5 s and was stopped (see --timeout)");
    EXPECT_EQ(Line("Exception: out of memory\n"), "no report written for 'in.qif': the XML library failed: out of memory");
    EXPECT_EQ(Line(""), "no report written for 'in.qif': the validator gave no reason");
    FailureContext caught = Context();
    caught.caught = "boom";
    EXPECT_EQ(FailureLine(RunOutcome{"", 0ms, 1000ms}, caught), "no report written for 'in.qif': the validator failed: boom");
}

// An old report at the path is named for what it is; a path that holds
// none, or no regular file, is not.
TEST_F(FailureLines, OlderReportIsSaidToBeFromAnEarlierRun)
{
    const std::string cause = "no report written for 'in.qif': the rule-check tool '/t/bin/xsltproc' printed "
                              "nothing (its own messages, if any, are above)";
    EXPECT_EQ(Line("No root node in xsltproc.exe"), cause);
    WriteFile(report, "<qif_validation/>");
    EXPECT_EQ(Line("No root node in xsltproc.exe"), cause + "; '" + report + "' is from an earlier run");
    FailureContext device = Context();
    device.reportFile = "/dev/null";
    EXPECT_EQ(FailureLine(RunOutcome{"No root node in xsltproc.exe", 0ms, 1000ms}, device), cause);
}

// A write that fails for a reason still there is named by the test write;
// one whose reason is gone says so rather than guess.
TEST_F(FailureLines, WriteFailureSaysWhyOrThatTheReasonIsGone)
{
    FailureContext gone = Context();
    gone.writeFolder = temp / "no such folder/";
    EXPECT_EQ(FailureLine(RunOutcome{"Failed to write to document x\n", 0ms, 1000ms}, gone),
              "no report written for 'in.qif': the report could not be written in '" + temp.path() +
                  "/no such folder': No such file or directory");
    const std::string line = Line("Failed to write to document x\n");
    EXPECT_EQ(line.rfind("no report written for 'in.qif': the report could not be written in '" + temp.path() +
                             "' for a reason that is gone now (a 64 KiB test write works, ",
                         0),
              0u)
        << line;
}

TEST(WriteProbe, LeavesNothingBehind)
{
    TempDir temp;
    EXPECT_EQ(qifvalidate::WriteProbeError(temp.path()), "");
#if defined(_WIN32)
    // A Windows folder's link count says nothing of its entries.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::u8path(temp.path())));
#else
    struct stat st;
    ASSERT_EQ(::stat(temp.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);  // no entry but . and ..
#endif
}

// The file size limit stops the test write as it stopped the library's:
// one byte under the probe's size fails, the probe's size passes.
TEST(WriteProbe, FileSizeLimitIsNamed)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no file size limit (setrlimit) and no fork");
    TempDir temp;
    for (const rlim_t limit : {static_cast<rlim_t>(qifvalidate::kWriteProbeBytes - 1),
                               static_cast<rlim_t>(qifvalidate::kWriteProbeBytes)}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit bound{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &bound);
            const std::string error = qifvalidate::WriteProbeError(temp.path());
            const bool expected = limit < qifvalidate::kWriteProbeBytes ? error == "File too large" : error.empty();
            ::_exit(expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit;
    }
}

// The library's own reading of its variable, so that "stopped at the time
// limit" names the limit it really applied.
TEST(EffectiveTimeout, ReadsTheVariableAsTheLibraryDoes)
{
    EXPECT_EQ(qifvalidate::kLibraryDefaultTimeout, std::chrono::milliseconds(QIFValidation::kRuleCheckTimeout));
    EXPECT_EQ(qifvalidate::kLibraryLongestTimeout,
              std::chrono::milliseconds(QIFValidation::kLongestRuleCheckTimeout));
    for (const char* text : {"", "0", "0.0", "10", "2.5", ".5", "3.", "0.0001", "0.0010", "1.0001", "604799.999",
                             "604799.9991", "604800", "604800.5", "99999999999999999999999", "1e3", "-1", " 1", "1 ",
                             "1s", ".", "1.2.3", "00012"}) {
        const auto library = QIFValidation::ParseTimeoutSeconds(text);
        EXPECT_EQ(qifvalidate::EffectiveTimeout(std::string(text)),
                  library.value_or(std::chrono::milliseconds(QIFValidation::kRuleCheckTimeout)))
            << "'" << text << "'";
    }
    EXPECT_EQ(qifvalidate::EffectiveTimeout(std::nullopt), qifvalidate::kLibraryDefaultTimeout);
}

TEST(EffectiveTimeout, SecondsAreWrittenShort)
{
    EXPECT_EQ(qifvalidate::SecondsText(600000ms), "600 s");
    EXPECT_EQ(qifvalidate::SecondsText(2500ms), "2.5 s");
    EXPECT_EQ(qifvalidate::SecondsText(1ms), "0.001 s");
}

// The library's messages still reach standard output, byte for byte and at
// once; the copy keeps the first kMaxKeptLibraryOutput bytes.
TEST(LibraryOutput, PassesEverythingOnAndKeepsTheStart)
{
    std::ostringstream target;
    std::string copied;
    {
        std::streambuf* const previous = std::cout.rdbuf(target.rdbuf());
        {
            const qifvalidate::LibraryOutputCopy copy;
            std::cout << "popen() failed!";
            std::cout << 'N' << std::string(qifvalidate::kMaxKeptLibraryOutput, 'x') << std::endl;
            copied = copy.Text();
        }
        std::cout << "after";
        std::cout.rdbuf(previous);
    }
    EXPECT_EQ(target.str(), "popen() failed!N" + std::string(qifvalidate::kMaxKeptLibraryOutput, 'x') + "\nafter");
    EXPECT_EQ(copied.size(), qifvalidate::kMaxKeptLibraryOutput);
    EXPECT_EQ(copied.rfind("popen() failed!N", 0), 0u);
}

TEST(LibraryOutput, EndsMidLine)
{
    EXPECT_TRUE(qifvalidate::EndsMidLine("No root node in xsltproc.exe"));
    EXPECT_FALSE(qifvalidate::EndsMidLine("Failed to write to document x\n"));
    EXPECT_FALSE(qifvalidate::EndsMidLine(""));
}

}  // namespace
