// Known findings: how a finding is keyed, the baseline file, and whole runs
// that write one and are then judged against it.
#include "baseline.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_model_fixture.h"
#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using qifvalidate::Baseline;
using qifvalidate::BaselineElement;
using qifvalidate::FindingSection;
using qifvalidate::ReportSummary;

TEST(BaselineElement, IsThePathFromTheNearestIdElseTheWholePath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/QIFDocument/Product/TopologySet/EdgeSet/Edge[4]{2888}", "{2888}"},
        {"/QIFDocument/DatumReferenceFrames/DatumReferenceFrame{3}/Datums/Datum[2]/CompoundDatum",
         "{3}/Datums/Datum[2]/CompoundDatum"},
        {"/QIFDocument/Transforms", "/QIFDocument/Transforms"},
        {"CheckParameters.xml:/CheckParameters/Parameter[@name='MaxLinks']",
         "CheckParameters.xml:/CheckParameters/Parameter[@name='MaxLinks']"},
        {"/A{", "/A{"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BaselineElement(c.first), c.second) << c.first;
}

TEST(Baseline, RefusesWhatNoRunWrote)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "not well-formed"},
        {"<qif_validate_baseline>", "not well-formed"},
        {"<baseline/>", "its root is not qif_validate_baseline"},
        {"<qif_validate_baseline><entry/></qif_validate_baseline>", "an element other than finding"},
        {"<qif_validate_baseline><finding document=\"a.qif\"/></qif_validate_baseline>",
         "without its document or code"},
        {"<qif_validate_baseline><finding code=\"F2\"/></qif_validate_baseline>", "without its document or code"},
    };
    for (const auto& c : cases) {
        Baseline baseline;
        const auto problem = Baseline::Parse(c.first, "b.xml", baseline);
        ASSERT_TRUE(problem.has_value()) << c.first;
        EXPECT_NE(problem->find(c.second), std::string::npos) << *problem;
    }
}

// An entry stands for one finding: a second one like it is new, and so is
// the same finding in another document or under another code.
TEST(Baseline, EachEntryTakesOutOneFinding)
{
    Baseline baseline;
    ASSERT_FALSE(Baseline::Parse("<qif_validate_baseline>"
                                 "<finding document=\"a.qif\" code=\"X-REF\" element=\"{7}/Id\"/>"
                                 "<finding document=\"a.qif\" code=\"F2\" element=\"/QIFDocument/Transforms\"/>"
                                 "</qif_validate_baseline>",
                                 "b.xml", baseline));
    ReportSummary summary;
    using batchtest::Finding;
    summary.findings = {Finding(FindingSection::Semantic, "10", "X-REF", "first", "/Q/P{7}/Id"),
                        Finding(FindingSection::Semantic, "11", "X-REF", "second", "/Q/R[2]{7}/Id"),
                        Finding(FindingSection::Format, "99", "F2", "moved", "/QIFDocument/Transforms"),
                        Finding(FindingSection::Format, "3", "F1", "other code", "/QIFDocument/Transforms")};
    summary.formatFindings = 2;
    summary.semanticFindings = 2;
    ReportSummary other = summary;
    baseline.Remove(summary, "a.qif");
    ASSERT_EQ(summary.findings.size(), 2u);
    EXPECT_EQ(summary.findings[0].text, "second");
    EXPECT_EQ(summary.findings[1].text, "other code");
    EXPECT_EQ(summary.knownFindings, 2u);
    EXPECT_EQ(summary.formatFindings, 1u);
    EXPECT_EQ(summary.semanticFindings, 1u);
    baseline.Remove(other, "b.qif");
    EXPECT_EQ(other.findings.size(), 4u);
    EXPECT_EQ(other.knownFindings, 0u);
}

// The real tools on check_car (an F2 error, two X-EX-SELF infos).
class BaselineRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::WriteFile(document, testsupport::ReadFile(testsupport::SamplesDir() +
                                                               "/SampleXSLTCheckInstanceFiles/check_car.QIF"));
    }
    clitest::ProcessResult Run(std::vector<std::string> arguments)
    {
#if defined(_WIN32)
        arguments.insert(arguments.begin(), {"--tools-dir", testsupport::RealToolsDir()});
#endif
        arguments.push_back(document);
        arguments.push_back(temp / "report.xml");
        return clitest::RunQifValidate(arguments);
    }
    testsupport::TempDir temp;
    std::string document = temp / "car.qif";
    std::string baseline = temp / "baseline.xml";
};

TEST_F(BaselineRun, KnownFindingsFailNothingNewOnesDo)
{
    const clitest::ProcessResult written = Run({"--disable", "F2", "--write-baseline", baseline});
    EXPECT_EQ(written.status, qifvalidate::kExitClean) << written.err;
    const std::string text = testsupport::ReadFile(baseline);
    EXPECT_NE(text.find("code=\"X-EX-SELF\" element=\"{2001}\""), std::string::npos) << text;
    EXPECT_EQ(text.find("F2"), std::string::npos) << text;

    // F2 is new: it alone is shown and fails the run.
    const clitest::ProcessResult judged = Run({"--baseline", baseline, "--fail-on", "info"});
    EXPECT_EQ(judged.status, qifvalidate::kExitProblems) << judged.err;
    EXPECT_NE(judged.err.find("(F2)"), std::string::npos) << judged.err;
    EXPECT_EQ(judged.err.find("X-EX-SELF"), std::string::npos) << judged.err;
    EXPECT_NE(judged.err.find("1 rule-check finding (2 known findings left out)"), std::string::npos)
        << judged.err;
}

// A finding is matched by its element, not its line: lines added above
// every finding leave them known.
TEST_F(BaselineRun, LinesAddedAboveTheFindingsKeepThemKnown)
{
    ASSERT_EQ(Run({"--write-baseline", baseline}).status, qifvalidate::kExitProblems);
    std::string text = testsupport::ReadFile(document);
    const std::size_t declarationEnd = text.find("?>") + 2;
    text.insert(declarationEnd, "\n\n\n<!-- three more lines -->\n");
    testsupport::WriteFile(document, text);
    const clitest::ProcessResult judged = Run({"--baseline", baseline, "--fail-on", "info"});
    EXPECT_EQ(judged.status, qifvalidate::kExitClean) << judged.err;
    EXPECT_NE(judged.err.find("(3 known findings left out)"), std::string::npos) << judged.err;
}

TEST_F(BaselineRun, AnUnreadableBaselineStopsTheRunWithTwo)
{
    testsupport::WriteFile(baseline, "<other/>");
    const clitest::ProcessResult result = Run({"--baseline", baseline});
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
    EXPECT_NE(result.err.find("is not a baseline written by --write-baseline"), std::string::npos) << result.err;
    EXPECT_FALSE(testsupport::PathExists(temp / "report.xml"));
}

}  // namespace
