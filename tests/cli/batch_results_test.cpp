// The one model of a run's results: the findings read from a report, and
// the outcome of each document.
#include <gtest/gtest.h>

#include "batch_model_fixture.h"
#include "batch_results.h"
#include "report_summary.h"

namespace {

using namespace qifvalidate;

std::string Report(const std::string& format, const std::string& quality, const std::string& semantic)
{
    return "<?xml version=\"1.0\"?><qif_validation><XSDValidation><Warnings count=\"0\"/><Errors count=\"0\"/>"
           "<FatalErrors count=\"0\"/></XSDValidation><XSLTValidation><CheckFormat>" +
           format + "</CheckFormat><CheckQuality>" + quality + "</CheckQuality><CheckSemantic>" + semantic +
           "</CheckSemantic></XSLTValidation></qif_validation>";
}

TEST(BatchResults, FindingsAreReadWithTheirLineCodeTextAndNode)
{
    const ReportReadResult read = ParseReportSummary(
        Report(
            "<Error check=\"set-count\" code=\"set-count\" line=\"12\"><Report>n is 3,\n  but 2 entries</Report>"
            "<Node>/QIFDocument/A{1}</Node></Error>",
            "<Error code=\"G-SH-NM\" line=\"40\"><Report>Over-used edge (G-SH-NM)</Report>"
            "<Node>/QIFDocument/Edge[2]{7}</Node></Error>",
            // Neither attributes nor children: still a finding, never clean.
            "<Surprise>something else</Surprise>"),
        "report.xml");
    ASSERT_TRUE(read.summary) << read.error;
    const std::vector<RuleFinding>& findings = read.summary->findings;
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].section, FindingSection::Format);
    EXPECT_EQ(findings[0].line, "12");
    EXPECT_EQ(findings[0].code, "set-count");
    EXPECT_EQ(findings[0].check, "set-count");
    EXPECT_EQ(findings[0].text, "n is 3, but 2 entries");
    EXPECT_EQ(findings[0].node, "/QIFDocument/A{1}");
    EXPECT_EQ(findings[1].section, FindingSection::Quality);
    EXPECT_EQ(findings[1].code, "G-SH-NM");
    EXPECT_EQ(findings[2].section, FindingSection::Semantic);
    EXPECT_EQ(findings[2].line, "");
    EXPECT_EQ(findings[2].code, "");
    EXPECT_EQ(findings[2].text, "something else");
    EXPECT_EQ(findings[2].node, "");
    EXPECT_EQ(read.summary->formatFindings + read.summary->qualityFindings + read.summary->semanticFindings,
              findings.size());
}

TEST(BatchResults, OutcomeOfEachDocument)
{
    const RunResults results = batchtest::EveryOutcome();
    EXPECT_EQ(OutcomeOf(results.files[0]), FileOutcome::Valid);
    EXPECT_EQ(OutcomeOf(results.files[1]), FileOutcome::WithFindings);
    EXPECT_EQ(OutcomeOf(results.files[2]), FileOutcome::FailedToValidate);
    EXPECT_EQ(OutcomeOf(results.files[3]), FileOutcome::FailedToRun);
    // A schema warning alone fails nothing.
    FileResult warned = batchtest::Valid("w.qif");
    warned.summary->warnings = 1;
    warned.summary->diagnostics = {{DiagnosticKind::Warning, "1", "1", "w", ""}};
    EXPECT_EQ(OutcomeOf(warned), FileOutcome::Valid);
    // Only a fatal error: failed to validate, as schema errors are.
    FileResult fatal = batchtest::Valid("f.qif");
    fatal.summary->fatalErrors = 1;
    EXPECT_EQ(OutcomeOf(fatal), FileOutcome::FailedToValidate);
    const Tally tally = TallyOf(results);
    EXPECT_EQ(tally.files, 4u);
    EXPECT_EQ(tally.valid + tally.withFindings + tally.failedToValidate + tally.failedToRun, 4u);
}

}  // namespace
