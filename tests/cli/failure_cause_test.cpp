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
#include "failure_cause.h"
#include "seconds_text.h"
#include "write_probe.h"

namespace {

using namespace std::chrono_literals;
using qifvalidate::FailureContext;
using qifvalidate::FailureLine;
using QIFValidation::FailureKind;
using testsupport::TempDir;
using testsupport::WriteFile;

class FailureLines : public ::testing::Test {
protected:
    FailureContext Context() const { return {"in.qif", report, "/t/bin/xsltproc", temp.path() + "/"}; }
    static QIFValidation::RunFailure Failure(FailureKind kind, std::chrono::milliseconds limit = 600000ms,
                                             const std::string& cause = "")
    {
        QIFValidation::RunFailure failure;
        failure.kind = kind;
        failure.timeLimit = limit;
        failure.cause = cause;
        return failure;
    }
    std::string Line(FailureKind kind, std::chrono::milliseconds limit = 600000ms,
                     const std::string& cause = "") const
    {
        return FailureLine(Failure(kind, limit, cause), Context());
    }

    TempDir temp;
    std::string report = temp / "r.xml";
};

TEST_F(FailureLines, NameTheCauseInAUsersWords)
{
    const std::string tool = "no report written for 'in.qif': the rule-check tool '/t/bin/xsltproc' ";
    struct Case {
        FailureKind kind;
        std::chrono::milliseconds limit;
        const char* cause;
        std::string line;
    };
    const Case cases[] = {
        {FailureKind::ToolNotStarted, 2500ms, "", tool + "could not be started"},
        {FailureKind::ToolTimedOut, 2500ms, "",
         tool + "did not finish within its time limit of 2.5 s and was stopped (see --timeout)"},
        {FailureKind::ToolPrintedNothing, 0ms, "", tool + "printed nothing (its own messages, if any, are above)"},
        {FailureKind::NoDocument, 0ms, "", tool + "printed nothing (its own messages, if any, are above)"},
        {FailureKind::BrokenToolOutput, 0ms, "",
         tool + "failed or printed no complete rule-check result (its own messages, if any, are above)"},
        {FailureKind::ReportNotCreated, 0ms, "",
         "no report written for 'in.qif': the report document could not be created"},
        {FailureKind::Exception, 0ms, "out of memory",
         "no report written for 'in.qif': the XML library failed: out of memory"},
        // Only the first line of a message that has several.
        {FailureKind::Exception, 0ms, "bad\nmore", "no report written for 'in.qif': the XML library failed: bad"},
        {FailureKind::XmlLibraryUnavailable, 0ms, "",
         "no report written for 'in.qif': the validator gave no reason"},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.kind, c.limit, c.cause), c.line);
    QIFValidation::RunFailure lost = Failure(FailureKind::Exception);
    lost.outOfMemory = true;
    EXPECT_EQ(FailureLine(lost, Context()),
              "no report written for 'in.qif': the XML library failed: out of memory");
}

// An old report at the path is named for what it is; a path that holds
// none, or no regular file, is not.
TEST_F(FailureLines, OlderReportIsSaidToBeFromAnEarlierRun)
{
    const std::string cause = "no report written for 'in.qif': the rule-check tool '/t/bin/xsltproc' printed "
                              "nothing (its own messages, if any, are above)";
    EXPECT_EQ(Line(FailureKind::ToolPrintedNothing), cause);
    WriteFile(report, "<qif_validation/>");
    EXPECT_EQ(Line(FailureKind::ToolPrintedNothing), cause + "; '" + report + "' is from an earlier run");
    FailureContext device = Context();
    device.reportFile = "/dev/null";
    EXPECT_EQ(FailureLine(Failure(FailureKind::ToolPrintedNothing), device), cause);
}

// A write that fails for a reason still there is named by the test write;
// one whose reason is gone says so rather than guess.
TEST_F(FailureLines, WriteFailureSaysWhyOrThatTheReasonIsGone)
{
    FailureContext gone = Context();
    gone.writeFolder = temp / "no such folder/";
    EXPECT_EQ(FailureLine(Failure(FailureKind::WriteFailed), gone),
              "no report written for 'in.qif': the report could not be written in '" + temp.path() +
                  "/no such folder': No such file or directory");
    const std::string line = Line(FailureKind::WriteFailed);
    EXPECT_EQ(line.rfind("no report written for 'in.qif': the report could not be written in '" + temp.path() +
                             "' for a reason that is gone now (a 64 KiB test write works, ",
                         0),
              0u)
        << line;
}

// The reason a batch, JUnit and SARIF give for a failed document: from the
// failure's kind and cause, one for every kind, never the library's fixed
// texts ("popen() failed!No root node in xsltproc.exe").
TEST_F(FailureLines, TheReasonOfAFailedDocumentComesFromItsKindAndCause)
{
    struct Case {
        FailureKind kind;
        std::chrono::milliseconds limit;
        const char* cause;
        const char* printed;
        std::string reason;
    };
    const Case cases[] = {
        {FailureKind::None, 0ms, "", "", "the validator gave no reason"},
        {FailureKind::ReportNotCreated, 0ms, "", "Failed to create document r.xml\n",
         "the report document could not be created"},
        {FailureKind::ToolNotStarted, 0ms, "", "popen() failed!No root node in xsltproc.exe",
         "the rule-check tool could not be started"},
        {FailureKind::ToolTimedOut, 600000ms, "", "No root node in xsltproc.exe",
         "the rule-check tool timed out after 600 s"},
        {FailureKind::ToolTimedOut, 2500ms, "", "", "the rule-check tool timed out after 2.5 s"},
        {FailureKind::ToolPrintedNothing, 0ms, "", "No root node in xsltproc.exe",
         "the rule-check tool printed nothing"},
        {FailureKind::NoDocument, 0ms, "", "No document in xsltproc.exe", "the rule-check tool printed nothing"},
        {FailureKind::BrokenToolOutput, 0ms, "", "Broken output from xsltproc.exe",
         "the rule-check tool failed or printed broken output"},
        {FailureKind::WriteFailed, 0ms, "No space left on device", "Failed to write to document r.xml\n",
         "write failed: No space left on device"},
        {FailureKind::Exception, 0ms, "bad\nmore", "Exception: bad\nmore\n", "the XML library failed: bad"},
        {FailureKind::XmlLibraryUnavailable, 0ms, "", "", "the XML library offers no document or serializer"},
    };
    for (const Case& c : cases) {
        QIFValidation::RunFailure failure = Failure(c.kind, c.limit, c.cause);
        failure.printed = c.printed;
        EXPECT_EQ(qifvalidate::RunFailureCause(failure, temp.path()), c.reason) << c.printed;
    }
    QIFValidation::RunFailure lost = Failure(FailureKind::Exception);
    lost.outOfMemory = true;
    EXPECT_EQ(qifvalidate::RunFailureCause(lost, temp.path()), "the XML library failed: out of memory");
    // A failed write the library knew no reason for: the test write's.
    EXPECT_EQ(qifvalidate::RunFailureCause(Failure(FailureKind::WriteFailed), temp / "gone/"),
              "the report could not be written in '" + temp / "gone" + "': No such file or directory");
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
            const bool expected =
                limit < qifvalidate::kWriteProbeBytes ? error == "File too large" : error.empty();
            ::_exit(expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit;
    }
}

TEST(SecondsText, SecondsAreWrittenShort)
{
    EXPECT_EQ(qifvalidate::SecondsText(600000ms), "600 s");
    EXPECT_EQ(qifvalidate::SecondsText(2500ms), "2.5 s");
    EXPECT_EQ(qifvalidate::SecondsText(1ms), "0.001 s");
}

TEST(LibraryOutput, EndsMidLine)
{
    EXPECT_TRUE(qifvalidate::EndsMidLine("No root node in xsltproc.exe"));
    EXPECT_FALSE(qifvalidate::EndsMidLine("Failed to write to document x\n"));
    EXPECT_FALSE(qifvalidate::EndsMidLine(""));
}

}  // namespace
