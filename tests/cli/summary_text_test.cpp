#include "summary_text.h"

#include <ostream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using qifvalidate::DiagnosticKind;
using qifvalidate::ExitStatusFor;
using qifvalidate::FindingSection;
using qifvalidate::kMaxLinesPerList;
using qifvalidate::ReportSummary;
using qifvalidate::RuleFinding;
using qifvalidate::SummaryText;
using qifvalidate::VerdictLine;

ReportSummary WithDiagnostics()
{
    ReportSummary summary;
    summary.warnings = 1;
    summary.errors = 2;
    summary.fatalErrors = 1;
    summary.diagnostics = {{DiagnosticKind::Warning, "3", "7", "a warning", ""},
                           {DiagnosticKind::Error, "10", "2", "first error", ""},
                           {DiagnosticKind::Error, "11", "4", "second error", ""},
                           {DiagnosticKind::FatalError, "40", "1", "cut off", ""}};
    summary.semanticFindings = 2;
    return summary;
}

TEST(SummaryText, CleanRunNamesTheFileTheCountsAndTheReport)
{
    EXPECT_EQ(
        SummaryText(ReportSummary{}, "part.qif", "out/report.xml", false),
        "part.qif: schema: 0 warnings, 0 errors, 0 fatal errors\n"
        "part.qif: rule checks: 0 format findings, 0 quality findings, 0 semantic findings\n"
        "part.qif is valid against the QIF schema and passes the rule checks; report written to out/report.xml\n");
}

TEST(SummaryText, OneLinePerDiagnosticThenTheCounts)
{
    // The input path is repeated in full, folder included, at the start of each line. The verdict
    // counts errors and fatal errors apart and leaves the warning out.
    EXPECT_EQ(SummaryText(WithDiagnostics(), "dir/part.qif", "r.xml", false),
              "dir/part.qif:3:7: warning: a warning\n"
              "dir/part.qif:10:2: error: first error\n"
              "dir/part.qif:11:4: error: second error\n"
              "dir/part.qif:40:1: fatal error: cut off\n"
              "dir/part.qif: schema: 1 warning, 2 errors, 1 fatal error\n"
              "dir/part.qif: rule checks: 0 format findings, 0 quality findings, 2 semantic findings\n"
              "dir/part.qif fails to validate against the QIF schema: 2 schema errors, 1 fatal error; "
              "2 rule-check findings; report written to r.xml\n");
}

TEST(SummaryText, SingularForOne)
{
    ReportSummary summary;
    summary.errors = 1;
    summary.formatFindings = 1;
    summary.qualityFindings = 1;
    summary.semanticFindings = 1;
    const std::string text = SummaryText(summary, "p.qif", "r.xml", false);
    // The comma after "1 error" and the line end after the last word pin the singular: "1 errors"
    // would not match.
    EXPECT_NE(text.find("0 warnings, 1 error, 0 fatal errors\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 format finding, 1 quality finding, 1 semantic finding\n"), std::string::npos) << text;
}

RuleFinding Finding(FindingSection section, std::string line, std::string text, std::string node = "",
                    std::string code = "", std::string check = "")
{
    return RuleFinding{
        section, std::move(line), std::move(code), std::move(check), std::move(text), std::move(node), {}};
}

// The counts that go with the findings held.
ReportSummary WithFindings(std::vector<RuleFinding> findings)
{
    ReportSummary summary;
    // Counting has to come before the move below, which leaves the parameter without its findings.
    // The switch has no default, so a new section would go uncounted until it gets a case here.
    for (const RuleFinding& finding : findings) {
        switch (finding.section) {
        case FindingSection::Format: ++summary.formatFindings; break;
        case FindingSection::Quality: ++summary.qualityFindings; break;
        case FindingSection::Semantic: ++summary.semanticFindings; break;
        }
    }
    summary.findings = std::move(findings);
    return summary;
}

// A finding with the line its stylesheet gives is printed like a compiler
// diagnostic without a column; one without a line names the file alone.
TEST(SummaryText, FindingsGetOneLineEachWithTheirLineWhereKnown)
{
    const ReportSummary summary =
        WithFindings({Finding(FindingSection::Format, "12", "EdgeSet: n(3) != 2", "/QIFDocument/Product/EdgeSet"),
                      Finding(FindingSection::Quality, "40", "Over-used edge (G-SH-NM): edge 7",
                              "/QIFDocument/Edge{7}", "G-SH-NM"),
                      Finding(FindingSection::Quality, "", "Fragmented curve", "/QIFDocument/Curve{9}", "G-CU-FG"),
                      Finding(FindingSection::Semantic, "", "Invalid reference", "")});
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", false),
              "p.qif:12: format: EdgeSet: n(3) != 2 [/QIFDocument/Product/EdgeSet]\n"
              "p.qif:40: quality: Over-used edge (G-SH-NM): edge 7 [/QIFDocument/Edge{7}]\n"
              "p.qif: quality: Fragmented curve (G-CU-FG) [/QIFDocument/Curve{9}]\n"
              "p.qif: semantic: Invalid reference\n"
              "p.qif: schema: 0 warnings, 0 errors, 0 fatal errors\n"
              "p.qif: rule checks: 1 format finding, 2 quality findings, 1 semantic finding\n"
              "p.qif is valid against the QIF schema; 4 rule-check findings; report written to r.xml\n");
}

// A rule-only failure under --quiet: the finding is all there is to see.
TEST(SummaryText, QuietPrintsARuleOnlyFailureWithItsLine)
{
    const ReportSummary summary =
        WithFindings({Finding(FindingSection::Format, "7", "Set: n(2) != 1", "/QIFDocument/Set")});
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", true),
              "p.qif:7: format: Set: n(2) != 1 [/QIFDocument/Set]\n");
}

TEST(SummaryText, QuietKeepsOnlyErrorsAndFatalErrors)
{
    EXPECT_EQ(SummaryText(WithDiagnostics(), "p.qif", "r.xml", true), "p.qif:10:2: error: first error\n"
                                                                      "p.qif:11:4: error: second error\n"
                                                                      "p.qif:40:1: fatal error: cut off\n");
}

TEST(SummaryText, QuietIsSilentWithoutErrors)
{
    ReportSummary summary;
    summary.warnings = 1;
    summary.diagnostics = {{DiagnosticKind::Warning, "1", "1", "w", ""}};
    summary.formatFindings = 3;
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", true), "");
    EXPECT_EQ(SummaryText(ReportSummary{}, "p.qif", "r.xml", true), "");
}

// Past the cap, one line says how many more there are and where they are.
TEST(SummaryText, LongListsAreCutWithTheNumberLeftOut)
{
    ReportSummary summary;
    summary.errors = kMaxLinesPerList + 3;
    for (std::size_t i = 0; i < summary.errors; ++i)
        summary.diagnostics.push_back({DiagnosticKind::Error, std::to_string(i + 1), "1", "e", ""});
    std::vector<RuleFinding> findings;
    for (std::size_t i = 0; i < kMaxLinesPerList; ++i)
        findings.push_back(Finding(FindingSection::Quality, std::to_string(i + 1), "q"));
    findings.push_back(Finding(FindingSection::Semantic, "", "s"));
    const ReportSummary withFindings = WithFindings(findings);
    summary.qualityFindings = withFindings.qualityFindings;
    summary.semanticFindings = withFindings.semanticFindings;
    summary.findings = withFindings.findings;

    const std::vector<std::string> lines = clitest::Lines(SummaryText(summary, "p.qif", "r.xml", true));
    // The cap exactly: 50 errors and a line for the 3 left out; 50 quality
    // findings and no such line; the one semantic finding.
    ASSERT_EQ(lines.size(), kMaxLinesPerList + 1 + kMaxLinesPerList + 1);
    EXPECT_EQ(lines[kMaxLinesPerList - 1], "p.qif:" + std::to_string(kMaxLinesPerList) + ":1: error: e");
    EXPECT_EQ(lines[kMaxLinesPerList], "p.qif: 3 more schema errors not shown (all are in r.xml)");
    EXPECT_EQ(lines[2 * kMaxLinesPerList], "p.qif:" + std::to_string(kMaxLinesPerList) + ": quality: q");
    EXPECT_EQ(lines.back(), "p.qif: semantic: s");

    summary.errors = kMaxLinesPerList + 1;
    summary.diagnostics.resize(summary.errors);
    EXPECT_NE(SummaryText(summary, "p.qif", "r.xml", true).find("p.qif: 1 more schema error not shown"),
              std::string::npos);
}

// Xerces names neither the reference nor its value; the rule checks' own
// unresolved-reference findings follow the first such error as notes.
TEST(SummaryText, KeyNotFoundErrorIsFollowedByTheUnresolvedReferences)
{
    ReportSummary summary = WithFindings(
        {Finding(FindingSection::Semantic, "100",
                 "Invalid reference: no element with id(9999) in the document for DatumDefinitionId",
                 "/QIFDocument/Datum/DatumDefinitionId"),
         Finding(FindingSection::Semantic, "", "Id 8 is used twice", "/QIFDocument/X", "", "S9"),
         Finding(FindingSection::Semantic, "", "no element with id(77)", "/QIFDocument/Ids", "", "X-REF")});
    summary.errors = 2;
    const std::string keyError = "identity constraint key for element 'QIFDocument' not found";
    summary.diagnostics = {{DiagnosticKind::Error, "1837", "15", keyError, ""},
                           {DiagnosticKind::Error, "1837", "15", keyError, ""}};
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", true),
              "p.qif:1837:15: error: " + keyError + "\n" +
                  "p.qif:100: note: the rule checks find: Invalid reference: no element with id(9999) in the "
                  "document for DatumDefinitionId [/QIFDocument/Datum/DatumDefinitionId]\n"
                  "p.qif: note: the rule checks find: no element with id(77) [/QIFDocument/Ids]\n"
                  "p.qif:1837:15: error: " +
                  keyError + "\n" +
                  "p.qif:100: semantic: Invalid reference: no element with id(9999) in the document for "
                  "DatumDefinitionId [/QIFDocument/Datum/DatumDefinitionId]\n"
                  "p.qif: semantic: Id 8 is used twice [/QIFDocument/X]\n"
                  "p.qif: semantic: no element with id(77) [/QIFDocument/Ids]\n");
}

// A key error with a note of its own already names its reference, line and
// id: the rule checks' findings are not repeated as notes under it.
TEST(SummaryText, KeyNotFoundErrorWithItsOwnNoteGetsNoRuleCheckNotes)
{
    ReportSummary summary = WithFindings(
        {Finding(FindingSection::Semantic, "100", "Invalid reference: no element with id(9999) in the document",
                 "/QIFDocument/Datum/DatumDefinitionId")});
    summary.errors = 1;
    const std::string keyError = "identity constraint key for element 'QIFDocument' not found";
    const std::string note =
        "line 100: 'DatumDefinitionId' refers to id '9999', but no DatumDefinition has that id";
    summary.diagnostics = {{DiagnosticKind::Error, "1837", "15", keyError, note}};
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", true),
              "p.qif:1837:15: error: " + keyError + "\n" + "p.qif:1837:15: note: " + note + "\n" +
                  "p.qif:100: semantic: Invalid reference: no element with id(9999) in the document "
                  "[/QIFDocument/Datum/DatumDefinitionId]\n");
}

// Without a finding from the stylesheet nothing is added: no position is
// made up.
TEST(SummaryText, KeyNotFoundErrorAloneGetsNoNote)
{
    ReportSummary summary;
    summary.errors = 1;
    summary.diagnostics = {
        {DiagnosticKind::Error, "9", "2", "identity constraint key for element 'QIFDocument' not found", ""}};
    EXPECT_EQ(SummaryText(summary, "p.qif", "r.xml", true),
              "p.qif:9:2: error: identity constraint key for element 'QIFDocument' not found\n");
}

// One row of the verdict table. The line field holds only the middle of the sentence; the test
// adds the file name before it and the report path after it.
struct VerdictCase {
    const char* name;
    std::size_t warnings, errors, fatalErrors, findings;
    const char* line;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

// The closing line tells a schema failure from rule-check findings alone.
TEST_P(Verdict, SaysWhichKindOfProblemThereIs)
{
    const VerdictCase& c = GetParam();
    ReportSummary summary;
    summary.warnings = c.warnings;
    summary.errors = c.errors;
    summary.fatalErrors = c.fatalErrors;
    summary.semanticFindings = c.findings;
    EXPECT_EQ(VerdictLine(summary, "p.qif", "r.xml"),
              std::string("p.qif ") + c.line + "; report written to r.xml");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    ::testing::Values(
        VerdictCase{"Clean", 0, 0, 0, 0, "is valid against the QIF schema and passes the rule checks"},
        VerdictCase{"WarningsOnly", 2, 0, 0, 0, "is valid against the QIF schema and passes the rule checks"},
        VerdictCase{"OneFinding", 0, 0, 0, 1, "is valid against the QIF schema; 1 rule-check finding"},
        VerdictCase{"Findings", 1, 0, 0, 2, "is valid against the QIF schema; 2 rule-check findings"},
        VerdictCase{"Errors", 0, 3, 0, 0, "fails to validate against the QIF schema: 3 schema errors"},
        VerdictCase{"FatalError", 0, 0, 1, 1,
                    "fails to validate against the QIF schema: 1 fatal error; 1 rule-check finding"},
        VerdictCase{"Both", 0, 1, 2, 0,
                    "fails to validate against the QIF schema: 1 schema error, 2 fatal errors"}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// The input's name is printed as given, bytes and all.
TEST(SummaryText, FileNamesAreUnchanged)
{
    const std::string input = "Pr\xc3\xbc"
                              "f teil:1.qif";
    const std::string text = SummaryText(WithDiagnostics(), input, "B\xc3\xa9richt.xml", false);
    EXPECT_EQ(text.rfind(input + ":3:7: warning: a warning\n", 0), 0u) << text;
    EXPECT_NE(text.find("report written to B\xc3\xa9richt.xml\n"), std::string::npos) << text;
}

struct StatusCase {
    const char* name;
    // A pointer to member, so that one test body can set whichever counter the row names.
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
    // Clean() has to agree with the exit status: true for the warning row, false for the other
    // five.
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

// Complements the table, where each row sets one counter to 1: here they are all zero.
TEST(ExitStatus, NothingAtAllIsClean) { EXPECT_EQ(ExitStatusFor(ReportSummary{}), qifvalidate::kExitClean); }

}  // namespace
