// The public class's run (QIFValidatorImpl::Validate, reading the
// environment and printing as it goes) against Run() with a request filled
// from the same environment and its failure printed afterwards: the same
// report bytes, the same standard output, the same result.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_tool.h"
#include "test_support.h"
#include "validator/environment.h"
#include "validator/qif_validator_impl.h"
#include "validator/run.h"

namespace {

using testsupport::TempDir;

struct Outcome {
    bool written = false;
    std::string printed;
    std::string report;  // "<none>" when there is no file
};

std::string ReportOrNone(const std::string& path)
{
    return testsupport::PathExists(path) ? testsupport::ReadFile(path) : "<none>";
}

Outcome ThroughTheOldRun(const std::string& input, const std::string& report, const std::string& tools,
                         const std::string& qif)
{
    Outcome outcome;
    QIFValidation::QIFValidatorImpl impl(input.c_str(), report.c_str(), tools.c_str(), qif.c_str());
    testsupport::StdoutCapture capture;
    try {
        outcome.written = impl.Validate();
    } catch (...) {
        outcome.printed = "<thrown>";
    }
    outcome.printed += capture.Finish();
    outcome.report = ReportOrNone(report);
    return outcome;
}

Outcome ThroughRun(const std::string& input, const std::string& report, const std::string& tools,
                   const std::string& qif)
{
    QIFValidation::RunRequest request;
    request.inputFile = input;
    request.reportFile = report;
    request.toolsDir = tools;
    request.qifDir = qif;
    QIFValidation::ApplyEnvironment(request);
    const QIFValidation::RunResult result = QIFValidation::Run(request);
    std::ostringstream printed;
    QIFValidation::PrintFixedMessages(result.failure, printed);
    return {result.reportWritten, printed.str(), ReportOrNone(report)};
}

void ExpectSameOutcome(const std::string& input, const std::string& tools, const std::string& qif,
                       const std::string& reportFolder, const std::string& label)
{
    TempDir dir;
    const std::string folder = reportFolder.empty() ? dir.path() : reportFolder;
    const Outcome old = ThroughTheOldRun(input, folder + "/old.xml", tools, qif);
    const Outcome now = ThroughRun(input, folder + "/new.xml", tools, qif);
    EXPECT_EQ(old.written, now.written) << label;
    std::string expected = old.printed;
    // The report path is part of the report failures' messages.
    for (auto at = expected.find("/old.xml"); at != std::string::npos; at = expected.find("/old.xml", at))
        expected.replace(at, 8, "/new.xml");
    EXPECT_EQ(expected, now.printed) << label;
    EXPECT_EQ(old.report, now.report) << label;
}

TEST(RunEquivalence, EverySampleGivesTheSameReportAndOutput)
{
    const std::vector<std::string> samples = testsupport::SampleDocuments();
    ASSERT_EQ(samples.size(), 58u);
    for (const std::string& sample : samples)
        ExpectSameOutcome(sample, testsupport::RealToolsDir(), testsupport::ResourcesDir(), "", sample);
}

TEST(RunEquivalence, EveryFailureGivesTheSameOutput)
{
    const std::string qif = testsupport::ResourcesDir();
    const std::string sample = testsupport::SampleDocuments().front();
    struct Case {
        const char* label;
        std::string output;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"printed nothing", "", 0},
        {"not XML", "garbage", 0},
        {"no root", "<?xml version=\"1.0\"?>", 0},
        {"unclosed root", "<CheckReport><CheckFormat/>", 0},
        {"a section missing", "<R><CheckFormat/><CheckQuality/></R>", 0},
        {"failed with output", "<R><CheckFormat/><CheckQuality/><CheckSemantic/></R>", 1},
        {"clean", "<R><CheckFormat/><CheckQuality/><CheckSemantic/></R>", 0},
    };
    for (const Case& c : cases) {
        rulechecktest::FakeTool tool;
        tool.Serve(c.output, c.exitCode);
        ExpectSameOutcome(sample, tool.toolsDir(), qif, "", c.label);
    }
    TempDir empty;
    ExpectSameOutcome(sample, empty.path(), qif, "", "tool missing");
    ExpectSameOutcome(sample, testsupport::RealToolsDir(), qif, empty / "missing/folder", "report unwritable");
    const std::string broken = empty / "broken.qif";
    testsupport::WriteFile(broken, "<QIFDocument");
    ExpectSameOutcome(broken, testsupport::RealToolsDir(), qif, "", "document refused");
    ExpectSameOutcome(empty / "absent.qif", testsupport::RealToolsDir(), qif, "", "document missing");
}

TEST(RunEquivalence, TheEnvironmentReachesTheRequest)
{
    const std::string qif = testsupport::ResourcesDir();
    const std::string sample = testsupport::SampleDocuments().back();
    const std::vector<std::pair<const char*, const char*>> settings = {
        {"ORVEL_QIF_SCHEMA_CACHE", "0"},
        {"ORVEL_QIF_GRAMMAR_IMAGE", "0"},
        {"ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS", "0"},
        {"ORVEL_QIF_LINKED_DOCUMENTS", "1"},
    };
    for (const auto& [name, value] : settings) {
        setenv(name, value, 1);
        ExpectSameOutcome(sample, testsupport::RealToolsDir(), qif, "", name);
        unsetenv(name);
    }
}

}  // namespace
