#include "summary_text.h"

#include <ostream>

#include <gtest/gtest.h>

#include "exit_status.h"

namespace {

using qifvalidate::DiagnosticKind;
using qifvalidate::ExitStatusFor;
using qifvalidate::ReportSummary;
using qifvalidate::SummaryText;

ReportSummary WithDiagnostics()
{
    ReportSummary summary;
    summary.warnings = 1;
    summary.errors = 2;
    summary.fatalErrors = 1;
    summary.diagnostics = {{DiagnosticKind::Warning, "3", "7", "a warning"},
                           {DiagnosticKind::Error, "10", "2", "first error"},
                           {DiagnosticKind::Error, "11", "4", "second error"},
                           {DiagnosticKind::FatalError, "40", "1", "cut off"}};
    summary.semanticFindings = 2;
    return summary;
}

TEST(SummaryText, CleanRunNamesTheFileTheCountsAndTheReport)
{
    EXPECT_EQ(SummaryText(ReportSummary{}, "part.qif", "out/report.xml", false),
              "part.qif: schema: 0 warnings, 0 errors, 0 fatal errors\n"
              "part.qif: rule checks: 0 format findings, 0 quality findings, 0 semantic findings\n"
              "part.qif validates; report written to out/report.xml\n");
}

TEST(SummaryText, OneLinePerDiagnosticThenTheCounts)
{
    EXPECT_EQ(SummaryText(WithDiagnostics(), "dir/part.qif", "r.xml", false),
              "dir/part.qif:3:7: warning: a warning\n"
              "dir/part.qif:10:2: error: first error\n"
              "dir/part.qif:11:4: error: second error\n"
              "dir/part.qif:40:1: fatal error: cut off\n"
              "dir/part.qif: schema: 1 warning, 2 errors, 1 fatal error\n"
              "dir/part.qif: rule checks: 0 format findings, 0 quality findings, 2 semantic findings\n"
              "dir/part.qif fails to validate; report written to r.xml\n");
}

TEST(SummaryText, SingularForOne)
{
    ReportSummary summary;
    summary.errors = 1;
    summary.formatFindings = 1;
    summary.qualityFindings = 1;
    summary.semanticFindings = 1;
    const std::string text = SummaryText(summary, "p.qif", "r.xml", false);
    EXPECT_NE(text.find("0 warnings, 1 error, 0 fatal errors\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 format finding, 1 quality finding, 1 semantic finding\n"), std::string::npos) << text;
}

TEST(SummaryText, QuietKeepsOnlyErrorsAndFatalErrors)
{
    EXPECT_EQ(SummaryText(WithDiagnostics(), "p.qif", "r.xml", true),
              "p.qif:10:2: error: first error\n"
              "p.qif:11:4: error: second error\n"
              "p.qif:40:1: fatal error: cut off\n");
}

TEST(SummaryText, QuietIsSilentWithoutErrors)
{
    ReportSummary summary;
    summary.warnings = 1;
    summary.diagnostics = {{DiagnosticKind::Warning, "1", "1", "w"}};
    summary.formatFindings = 3;
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", true), "");
    EXPECT_EQ(SummaryText(ReportSummary{}, "p.qif", "r.xml", true), "");
}

// The input's name is printed as given, bytes and all.
TEST(SummaryText, FileNamesAreUnchanged)
{
    const std::string input = "Pr\xc3\xbc" "f teil:1.qif";
    const std::string text = SummaryText(WithDiagnostics(), input, "B\xc3\xa9richt.xml", false);
    EXPECT_EQ(text.rfind(input + ":3:7: warning: a warning\n", 0), 0u) << text;
    EXPECT_NE(text.find("report written to B\xc3\xa9richt.xml\n"), std::string::npos) << text;
}

struct StatusCase {
    const char* name;
    std::size_t ReportSummary::*counter;
    int status;
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ExitStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, FollowsWhatTheReportHolds)
{
    ReportSummary summary;
    summary.*(GetParam().counter) = 1;
    EXPECT_EQ(ExitStatusFor(summary), GetParam().status);
    EXPECT_EQ(summary.Clean(), GetParam().status == qifvalidate::kExitClean);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatus,
    ::testing::Values(StatusCase{"Warning", &ReportSummary::warnings, qifvalidate::kExitClean},
                      StatusCase{"Error", &ReportSummary::errors, qifvalidate::kExitProblems},
                      StatusCase{"FatalError", &ReportSummary::fatalErrors, qifvalidate::kExitProblems},
                      StatusCase{"FormatFinding", &ReportSummary::formatFindings, qifvalidate::kExitProblems},
                      StatusCase{"QualityFinding", &ReportSummary::qualityFindings, qifvalidate::kExitProblems},
                      StatusCase{"SemanticFinding", &ReportSummary::semanticFindings, qifvalidate::kExitProblems}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(ExitStatus, NothingAtAllIsClean) { EXPECT_EQ(ExitStatusFor(ReportSummary{}), qifvalidate::kExitClean); }

}  // namespace
