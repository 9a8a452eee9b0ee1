// Run(): what it tells of each way a run can end, and the fixed messages a
// front prints from it.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_tool.h"
#include "test_support.h"
#include "validator/environment.h"
#include "validator/run.h"

namespace {

using QIFValidation::FailureKind;
using testsupport::TempDir;

QIFValidation::RunRequest RequestFor(const std::string& input, const std::string& report, const std::string& tools)
{
    // The options as the tests' environment sets them: a stand-in tool runs
    // unconfined.
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    request.inputFile = input;
    request.reportFile = report;
    request.toolsDir = tools;
    request.qifDir = testsupport::ResourcesDir();
    return request;
}

std::string Printed(const QIFValidation::RunFailure& failure)
{
    std::ostringstream out;
    QIFValidation::PrintFixedMessages(failure, out);
    return out.str();
}

TEST(Run, EachEndOfTheToolGivesItsKindAndTheFixedMessages)
{
    testsupport::EnsureXercesInitialized();
    const std::string sample = testsupport::SampleDocuments().front();
    const std::string clean = "<R><CheckFormat/><CheckQuality/><CheckSemantic/></R>";
    struct Case {
        const char* label;
        std::string output;
        int exitCode;
        FailureKind kind;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"clean", clean, 0, FailureKind::None, ""},
        {"printed nothing", "", 0, FailureKind::ToolPrintedNothing, "No root node in xsltproc.exe"},
        {"no root", "<?xml version=\"1.0\"?>", 0, FailureKind::ToolPrintedNothing, "No root node in xsltproc.exe"},
        {"not XML", "garbage", 0, FailureKind::ToolPrintedNothing, "No root node in xsltproc.exe"},
        {"unclosed root", "<CheckReport><CheckFormat/>", 0, FailureKind::BrokenToolOutput,
         "Broken output from xsltproc.exe"},
        {"a section missing", "<R><CheckFormat/><CheckQuality/></R>", 0, FailureKind::BrokenToolOutput,
         "Broken output from xsltproc.exe"},
        {"failed with output", clean, 1, FailureKind::BrokenToolOutput, "Broken output from xsltproc.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rulechecktest::FakeTool tool;
        tool.Serve(c.output, c.exitCode);
        TempDir dir;
        const QIFValidation::RunResult result =
            QIFValidation::Run(RequestFor(sample, dir / "r.xml", tool.toolsDir()));
        EXPECT_EQ(result.failure.kind, c.kind);
        EXPECT_EQ(Printed(result.failure), c.printed);
        EXPECT_EQ(result.reportWritten, c.kind == FailureKind::None);
        EXPECT_EQ(testsupport::PathExists(dir / "r.xml"), c.kind == FailureKind::None);
    }
}

TEST(Run, AToolThatDidNotStartIsTheCauseOfTheEmptyOutputThatFollows)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const QIFValidation::RunResult result =
        QIFValidation::Run(RequestFor(testsupport::SampleDocuments().front(), dir / "r.xml", dir / "no-tools"));
    EXPECT_EQ(result.failure.kind, FailureKind::ToolNotStarted);
    EXPECT_EQ(Printed(result.failure), "popen() failed!No root node in xsltproc.exe");
    EXPECT_FALSE(result.reportWritten);
    // The schema stage ran, and its diagnostics are there all the same.
    EXPECT_GT(result.times.schema.count(), 0);
}

TEST(Run, AReportThatCannotBeWrittenNamesItsPathOnALineOfItsOwn)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const std::string report = dir / "missing/folder/r.xml";
    const QIFValidation::RunResult result = QIFValidation::Run(
        RequestFor(testsupport::SampleDocuments().front(), report, testsupport::RealToolsDir()));
    EXPECT_EQ(result.failure.kind, FailureKind::WriteFailed);
    EXPECT_TRUE(result.failure.flush);
    EXPECT_EQ(Printed(result.failure), "Failed to write to document " + report + "\n");
    EXPECT_FALSE(result.reportWritten);
    EXPECT_TRUE(result.findings.empty());
}

TEST(Run, ARefusedDocumentGivesItsReportWithTheReasonAsAFinding)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    testsupport::WriteFile(dir / "broken.qif", "<QIFDocument");
    const QIFValidation::RunResult result =
        QIFValidation::Run(RequestFor(dir / "broken.qif", dir / "r.xml", testsupport::RealToolsDir()));
    EXPECT_EQ(result.failure.kind, FailureKind::None);
    EXPECT_TRUE(result.reportWritten);
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_EQ(result.diagnostics.back().kind, QIFValidation::Diagnostic::Kind::FatalError);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0].section, QIFValidation::Finding::Section::Format);
    EXPECT_EQ(result.findings[0].node, "/");
    EXPECT_NE(result.findings[0].text.find("The rule checks were not run"), std::string::npos);
}

TEST(Run, ATimedOutToolNamesTheLimitOfTheRequest)
{
    ORVEL_SKIP_ON_WINDOWS("the stand-in tool that sleeps is a POSIX shell script");
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    testsupport::WriteScript(dir / "bin/xsltproc", "#!/bin/sh\nexec sleep 100\n");
    QIFValidation::RunRequest request =
        RequestFor(testsupport::SampleDocuments().front(), dir / "r.xml", dir.path());
    request.ruleCheckTimeLimit = std::chrono::milliseconds(300);
    const QIFValidation::RunResult result = QIFValidation::Run(request);
    EXPECT_EQ(result.failure.kind, FailureKind::ToolTimedOut);
    EXPECT_EQ(result.failure.timeLimit.count(), 300);
    EXPECT_EQ(Printed(result.failure), "popen() failed!No root node in xsltproc.exe");
}

}  // namespace
