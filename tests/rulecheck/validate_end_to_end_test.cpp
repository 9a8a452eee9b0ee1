// Whole runs through the exported class: the schema stage, then the
// rule-check stage with the real xsltproc and the tests' own stylesheet, and
// the report file that comes of both.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "fake_tool.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::ChildElements;
using testsupport::NodeName;
using testsupport::TempDir;

namespace {

struct RunOutcome {
    bool result;
    std::string printed;
};

RunOutcome Validate(const std::string& input, const std::string& report, const std::string& tools,
                    const std::string& qif)
{
    testsupport::StdoutCapture capture;
    QIFValidation::QIFValidator validator(input.c_str(), report.c_str(), tools.c_str(), qif.c_str());
    const bool result = validator.Validate();
    return {result, capture.Finish()};
}

}  // namespace

TEST(ValidateEndToEnd, WritesBothSectionsForEverySampleDocument)
{
    const rulechecktest::StylesheetFolder qif(true);
    TempDir out;
    for (const std::string& document : testsupport::SampleDocuments()) {
        SCOPED_TRACE(document);
        const std::string report = out / "report.xml";
        const RunOutcome run = Validate(document, report, testsupport::RealToolsDir(), qif.path());
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.printed, "");
        testsupport::XmlFile file(report);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(NodeName(file.root()), "qif_validation");
        const auto sections = ChildElements(file.root());
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(NodeName(sections[0]), "XSDValidation");
        EXPECT_EQ(NodeName(sections[1]), "XSLTValidation");
        const auto ruleCheck = ChildElements(sections[1]);
        ASSERT_EQ(ruleCheck.size(), 3u);
        EXPECT_EQ(NodeName(ruleCheck[0]), "CheckFormat");
        EXPECT_EQ(testsupport::Attribute(ruleCheck[0], "root"), "QIFDocument");
        // The stylesheet's free-edge finding is gone, its other one kept.
        EXPECT_EQ(ChildElements(ruleCheck[1], "Error").size(), 1u);
        EXPECT_EQ(NodeName(ruleCheck[2]), "CheckSemantic");
        fs::remove(report);
    }
}

// A failed rule-check stage writes no report: an older one stays as it was.
TEST(ValidateEndToEnd, BrokenToolOutputLeavesAnOlderReportUnchanged)
{
    const rulechecktest::StylesheetFolder qif(true);
    rulechecktest::FakeTool tool;
    tool.Serve("<R><CheckFormat/><CheckFormat/><CheckQuality/><CheckSemantic/></R>");
    TempDir out;
    const std::string report = out / "report.xml";
    testsupport::WriteFile(report, "older report");
    const std::string document =
        testsupport::SamplesDir() + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF";
    const RunOutcome run = Validate(document, report, tool.toolsDir(), qif.path());
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.printed, "Broken output from xsltproc.exe");
    EXPECT_EQ(testsupport::ReadFile(report), "older report");
}
