// Whole runs through the public interface.
#include <cstring>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using testsupport::Attribute;
using testsupport::Child;
using testsupport::ChildElements;
using testsupport::NodeName;
using testsupport::StdoutCapture;
using validatortest::ReadReport;
using validatortest::RunFolder;

namespace {

// Relative to the samples folder: CopySample puts SamplesDir() and a slash in front of it, and so
// does the test that edits the text itself.
const char* kPlan = "Plans/simplePlan.QIF";

// Follows one canned tool output into the finished report. The input holds both things the report
// must keep and things it must drop, so the checks below compare the tree part by part instead of
// matching the whole text.
TEST(ValidateRun, WritesTheWholeReport)
{
    RunFolder run;
    // CheckFormat and CheckSemantic carry attributes that must survive, CheckQuality one that must
    // not. Of its two findings the free edge, nEdgeRef(1), is expected to vanish and the over-used
    // edge, nEdgeRef(3), to stay.
    run.SetToolOutput(
        "<CheckReport><CheckFormat a=\"1\"><Error><Report>format</Report></Error></CheckFormat>"
        "<CheckQuality q=\"dropped\">\n  <Error><Report>Free edge (G-SH-FR): id=3, nEdgeRef(1)</Report></Error>\n"
        "  <Error><Report>Over-used edge (G-SH-NM): id=4, nEdgeRef(3)</Report></Error>\n</CheckQuality>"
        "<CheckSemantic s=\"2\"/></CheckReport>");
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string report = run.path("report.xml");

    // Capturing starts before the validator is constructed, so the empty string expected from
    // Finish covers the constructor as well as the run.
    StdoutCapture out;
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    EXPECT_TRUE(validator.Validate());
    EXPECT_EQ(out.Finish(), "");

    const std::string text = testsupport::ReadFile(report);
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // text stops before the closing "?>", which leaves room for further items in the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << text;
    EXPECT_NE(text.find("\n  <XSDValidation>"), std::string::npos) << "not pretty-printed:\n" << text;

    testsupport::XmlFile xml(report);
    ASSERT_TRUE(xml.ok());
    EXPECT_EQ(NodeName(xml.root()), "qif_validation");
    const auto sections = ChildElements(xml.root());
    // ASSERT rather than EXPECT, because the lines below index into the vector and would read past
    // its end if a section were absent.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(NodeName(sections[0]), "XSDValidation");
    EXPECT_EQ(NodeName(sections[1]), "XSLTValidation");

    const auto lists = ChildElements(sections[0]);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(NodeName(lists[0]), "Warnings");
    EXPECT_EQ(NodeName(lists[1]), "Errors");
    EXPECT_EQ(NodeName(lists[2]), "FatalErrors");
    for (auto* list : lists) {
        EXPECT_EQ(Attribute(list, "count"), "0");
        // An empty list has no child node of any kind. A text node holding only a line break or
        // indentation would fail this too.
        EXPECT_EQ(list->getFirstChild(), nullptr);
    }

    const auto checks = ChildElements(sections[1]);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(NodeName(checks[0]), "CheckFormat");
    EXPECT_EQ(Attribute(checks[0], "a"), "1");
    EXPECT_EQ(NodeName(checks[1]), "CheckQuality");
    // The q attribute from the tool output is gone, while a and s on the neighbouring checks are
    // carried over.
    EXPECT_FALSE(checks[1]->hasAttributes());
    const auto findings = ChildElements(checks[1]);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(testsupport::TextContent(findings[0]).find("Over-used edge"), std::string::npos);
    EXPECT_EQ(NodeName(checks[2]), "CheckSemantic");
    EXPECT_EQ(Attribute(checks[2], "s"), "2");
}

// What the schema stage could not read to its end never reaches the tool,
// but the run still writes a report with the stage's diagnostics and a
// format finding that says why the rule checks were not run.
TEST(ValidateRun, AFatalErrorKeepsTheToolAwayAndStillGivesAReport)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string plan = testsupport::ReadFile(testsupport::SamplesDir() + "/Plans/simplePlan.QIF");
    std::string deep = "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\">";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    deep += "</QIFDocument>";
    const Case cases[] = {
        {"Truncated", plan.substr(0, plan.size() / 2)},
        {"NotXml", "this is not XML"},
        {"JunkAfterRoot", plan + "<more/>"},
        {"UnknownEncoding",
         "<?xml version=\"1.0\" encoding=\"ARMSCII-8\"?>\n" + plan.substr(plan.find("<QIFDocument"))},
        {"UnsupportedVersion", "<?xml version=\"2.0\"?>\n" + plan.substr(plan.find("<QIFDocument"))},
        {"TooDeep", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder run;
        const std::string document = run.path("broken.qif");
        testsupport::WriteFile(document, c.text);
        StdoutCapture out;
        QIFValidator validator(document.c_str(), run.path("r.xml").c_str(), run.toolsDir().c_str(),
                               run.qifDir().c_str());
        EXPECT_TRUE(validator.Validate());
        EXPECT_EQ(out.Finish(), "");
        EXPECT_EQ(run.ToolRuns(), 0);
        const auto counts = ReadReport(run.path("r.xml"));
        ASSERT_TRUE(counts.parsed);
        EXPECT_NE(counts.fatalErrors, "0");
        EXPECT_TRUE(counts.hasRuleCheckSection);
        EXPECT_NE(testsupport::ReadFile(run.path("r.xml")).find("The rule checks were not run"),
                  std::string::npos);
    }
}

// XML 1.0 reads every "1.x" version as 1.0, and so do both stages; the
// version once escaped the library as an exception that aborted the host.
TEST(ValidateRun, AnyOneDotVersionIsReadAsXml10)
{
    RunFolder run;
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/Plans/simplePlan.QIF");
    // Whatever stood before the root element is replaced, so the 1.5 declaration is the only one
    // and comes first.
    text = "<?xml version=\"1.5\"?>\n" + text.substr(text.find("<QIFDocument"));
    const std::string document = run.path("v15.qif");
    testsupport::WriteFile(document, text);
    StdoutCapture out;
    QIFValidator validator(document.c_str(), run.path("r.xml").c_str(), run.toolsDir().c_str(),
                           run.qifDir().c_str());
    EXPECT_TRUE(validator.Validate());
    EXPECT_EQ(out.Finish(), "");
    // One tool run shows that the document passed the schema stage; a fatal error there would have
    // left the count at 0.
    EXPECT_EQ(run.ToolRuns(), 1);
    const auto counts = ReadReport(run.path("r.xml"));
    ASSERT_TRUE(counts.parsed);
    EXPECT_EQ(counts.fatalErrors, "0");
}

// Schema errors that leave the document readable do not stop the tool.
TEST(ValidateRun, SchemaErrorsStillReachTheRuleCheck)
{
    RunFolder run;
    const std::string document = run.path("invalid.qif");
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/Plans/simplePlan.QIF");
    // 6 is the length of "<QPId>". The first one is put back behind an empty element, so the tags
    // still balance and the parser can read to the end.
    text.replace(text.find("<QPId>"), 6, "<Unknown/><QPId>");
    testsupport::WriteFile(document, text);
    QIFValidator validator(document.c_str(), run.path("r.xml").c_str(), run.toolsDir().c_str(),
                           run.qifDir().c_str());
    EXPECT_TRUE(validator.Validate());
    EXPECT_EQ(run.ToolRuns(), 1);
    const auto counts = ReadReport(run.path("r.xml"));
    ASSERT_TRUE(counts.parsed);
    EXPECT_NE(counts.errors, "0");
    EXPECT_EQ(counts.fatalErrors, "0");
}

// Runs twice against the same bad tool output: first over an existing report, then with a report
// path where no file exists yet.
TEST(ValidateRun, FailedRuleCheckWritesNoReportAndKeepsTheOldOne)
{
    RunFolder run;
    // Well-formed, but CheckSemantic is absent, and that alone must make the run fail.
    run.SetToolOutput("<CheckReport><CheckFormat/><CheckQuality/></CheckReport>");
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string report = run.path("report.xml");
    // Not XML on purpose: a run that touched the file in any way would change this text.
    testsupport::WriteFile(report, "previous report");

    StdoutCapture out;
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    EXPECT_FALSE(validator.Validate());
    EXPECT_EQ(out.Finish(), "Broken output from xsltproc.exe");
    EXPECT_EQ(testsupport::ReadFile(report), "previous report");

    const std::string fresh = run.path("fresh.xml");
    QIFValidator second(document.c_str(), fresh.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    // Only keeps the expected message off the test's own output. It starts after the first capture
    // has finished, so the two do not overlap.
    StdoutCapture quiet;
    EXPECT_FALSE(second.Validate());
    quiet.Finish();
    EXPECT_FALSE(testsupport::PathExists(fresh));
}

TEST(ValidateRun, MissingToolIsAFailedRun)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    // Just a name: nothing creates this folder, so there is no bin/xsltproc below it to start.
    const std::string tools = run.path("empty-tools");
    StdoutCapture out;
    QIFValidator validator(document.c_str(), run.path("r.xml").c_str(), tools.c_str(), run.qifDir().c_str());
    EXPECT_FALSE(validator.Validate());
    // The tool's empty output then has no root node.
    EXPECT_EQ(out.Finish(), "popen() failed!No root node in xsltproc.exe");
    EXPECT_FALSE(testsupport::PathExists(run.path("r.xml")));
}

TEST(ValidateRun, TwoRunsWriteTheReportTwice)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string report = run.path("report.xml");
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    ASSERT_TRUE(validator.Validate());
    EXPECT_EQ(testsupport::ReadFile(report).find("second"), std::string::npos);

    run.SetToolOutput(
        "<CheckReport><CheckFormat>second</CheckFormat><CheckQuality/><CheckSemantic/></CheckReport>");
    ASSERT_TRUE(validator.Validate());
    EXPECT_NE(testsupport::ReadFile(report).find("<CheckFormat>second</CheckFormat>"), std::string::npos);
    EXPECT_EQ(run.ToolRuns(), 2);
}

// Diagnostics must not pile up in the validator: if the first run's error were carried over, the
// second report would say 2.
TEST(ValidateRun, SecondRunOfAnInvalidDocumentCountsOnlyItsOwnDiagnostics)
{
    RunFolder run;
    const std::string document = run.path("bad.qif");
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan);
    // An undeclared attribute on one start tag leaves the end tag matching and is expected to give
    // exactly one error, which makes an exact count possible.
    text.replace(text.find("<QPId>"), 6, "<QPId bogus=\"1\">");
    testsupport::WriteFile(document, text);
    const std::string report = run.path("report.xml");
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    ASSERT_TRUE(validator.Validate());
    EXPECT_EQ(ReadReport(report).errors, "1");
    ASSERT_TRUE(validator.Validate());
    EXPECT_EQ(ReadReport(report).errors, "1");
}

}  // namespace
