// The one model of a run's results: the findings read from a report, and
// the outcome of each document.
#include <gtest/gtest.h>

#include "batch_model_fixture.h"
#include "batch_results.h"
#include "report_summary.h"

namespace {

using namespace qifvalidate;

// The results model's findings as the renderers see them: each on one line,
// and an element of any kind a finding.
TEST(BatchResults, FindingsKeepTheirLineCodeTextAndNode)
{
    using QIFValidation::Finding;
    const auto finding = [](Finding::Section section, const char* element, const char* line, const char* code,
                            const char* text, const char* node) {
        Finding f;
        f.section = section;
        f.element = element;
        f.line = line;
        f.code = code;
        f.check = code;
        f.text = text;
        f.node = node;
        return f;
    };
    const std::vector<Finding> model = {
        finding(Finding::Section::Format, "Error", "12", "set-count", "n is 3,\n  but 2 entries",
                "/QIFDocument/A{1}"),
        finding(Finding::Section::Quality, "Error", "40", "G-SH-NM", "Over-used edge (G-SH-NM)",
                "/QIFDocument/Edge[2]{7}"),
        // Neither attributes nor children: still a finding, never clean.
        finding(Finding::Section::Semantic, "Surprise", "", "", "something else", "")};
    const ReportSummary summary = SummaryOf({}, model, {}, "");
    const std::vector<RuleFinding>& findings = summary.findings;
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
    EXPECT_EQ(summary.formatFindings + summary.qualityFindings + summary.semanticFindings, findings.size());
    EXPECT_FALSE(summary.Clean());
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
