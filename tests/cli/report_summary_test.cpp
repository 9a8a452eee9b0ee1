// The view every renderer shows, from the results model: here read by the
// one report reader from reports written by hand, so that the odd shapes
// another check set may write are covered as well as the validator's own.
#include "report_summary.h"

#include <ostream>

#include <gtest/gtest.h>

#include "html/html_report.h"
#include "test_support.h"

namespace {

using qifvalidate::DiagnosticKind;
using qifvalidate::FindingSection;
using qifvalidate::ReportResults;
using qifvalidate::ReportSummary;
using testsupport::TempDir;
using testsupport::WriteFile;

// A report as the validator writes it, with the given section contents.
std::string Report(const std::string& warnings, const std::string& errors, const std::string& fatalErrors,
                   const std::string& format, const std::string& quality, const std::string& semantic)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
           "<qif_validation>\n\n  <XSDValidation>\n"
           "    <Warnings count=\"0\">" +
           warnings +
           "</Warnings>\n"
           "    <Errors count=\"0\">" +
           errors +
           "</Errors>\n"
           "    <FatalErrors count=\"0\">" +
           fatalErrors +
           "</FatalErrors>\n"
           "  </XSDValidation>\n\n  <XSLTValidation>\n"
           "    <CheckFormat>" +
           format +
           "</CheckFormat>\n"
           "    <CheckQuality>" +
           quality +
           "</CheckQuality>\n"
           "    <CheckSemantic>" +
           semantic +
           "</CheckSemantic>\n"
           "  </XSLTValidation>\n\n</qif_validation>\n";
}

std::string Diagnostic(const std::string& line, const std::string& column, const std::string& message)
{
    // The message is not escaped here either. A test writes &lt; itself when it wants the parser
    // to see an entity.
    return "<SaxParserException line=\"" + line + "\" column=\"" + column + "\">" + message +
           "</SaxParserException>";
}

std::string Finding(const std::string& text)
{
    // Carries no line or code attribute, which suits the tests that only count findings.
    return "<Error><Report>" + text + "</Report><Node>/QIFDocument{1}</Node></Error>";
}

// Why the reader refuses the file; empty when it reads it.
std::string ReadError(const std::string& path, ReportResults& results)
{
    std::string error;
    if (!qifvalidate::ReadReportResults(path, results, error)) return error.empty() ? "refused" : error;
    return {};
}

std::string ReadError(const std::string& text)
{
    const TempDir dir;
    WriteFile(dir / "r.xml", text);
    ReportResults results;
    return ReadError(dir / "r.xml", results);
}

ReportSummary Parsed(const std::string& text)
{
    const TempDir dir;
    WriteFile(dir / "report.xml", text);
    ReportResults results;
    const std::string error = ReadError(dir / "report.xml", results);
    if (!error.empty()) ADD_FAILURE() << error;
    return qifvalidate::SummaryOf(results.diagnostics, results.findings, {}, "");
}

// Each finding with what its stylesheet gives: the line and code attributes
// of the project's stylesheet where present, its Report and Node texts.
TEST(ReportSummary, KeepsEachFindingWithItsLineCodeTextAndNode)
{
    const ReportSummary summary = Parsed(Report(
        "", "", "",
        "<Error line=\"12\" check=\"F1\"><Report>Set: n(3)\n  != 2</Report><Node>/QIFDocument/Set</Node></Error>",
        "<Error line=\"40\" code=\"G-SH-NM\"><Report>Over-used edge "
        "(G-SH-NM)</Report><Node>/Q/Edge{7}</Node></Error>"
        "<Odd>text only</Odd><Empty/>",
        "<Error><Report>Invalid reference</Report></Error>"));
    ASSERT_EQ(summary.findings.size(), 5u);
    const auto& f = summary.findings;
    EXPECT_EQ(f[0].section, FindingSection::Format);
    EXPECT_EQ(f[0].line, "12");
    EXPECT_EQ(f[0].check, "F1");
    EXPECT_EQ(f[0].text, "Set: n(3) != 2");
    EXPECT_EQ(f[0].node, "/QIFDocument/Set");
    EXPECT_EQ(f[1].section, FindingSection::Quality);
    EXPECT_EQ(f[1].code, "G-SH-NM");
    EXPECT_EQ(f[1].line, "40");
    // Elements of other kinds are findings all the same.
    EXPECT_EQ(f[2].text, "text only");
    EXPECT_EQ(f[2].node, "");
    EXPECT_EQ(f[3].text, "<Empty>");
    EXPECT_EQ(f[4].section, FindingSection::Semantic);
    EXPECT_EQ(f[4].line, "");
    EXPECT_EQ(f[4].code, "");
}

// Only a line number is a line: anything else would break the FILE:LINE:
// form that editors parse, and is dropped rather than printed.
TEST(ReportSummary, AFindingLineMustBeAPositiveNumber)
{
    for (const char* bad : {"", "0", "012", "-3", "3a", " 3", "123456789012345678901"}) {
        const ReportSummary summary = Parsed(
            Report("", "", "", std::string("<Error line=\"") + bad + "\"><Report>x</Report></Error>", "", ""));
        ASSERT_EQ(summary.findings.size(), 1u);
        EXPECT_EQ(summary.findings[0].line, "") << "'" << bad << "'";
    }
    const ReportSummary good =
        Parsed(Report("", "", "", "<Error line=\"12345678901234567890\"><Report>x</Report></Error>", "", ""));
    EXPECT_EQ(good.findings[0].line, "12345678901234567890");
}

// The three severities as written; a finding without one, or with another
// word or case (another check set), is a warning, so that it still fails a
// default run.
TEST(ReportSummary, AFindingKeepsItsSeverityElseIsAWarning)
{
    using qifvalidate::FindingSeverity;
    const std::pair<const char*, FindingSeverity> rows[] = {
        {" severity=\"error\"", FindingSeverity::Error},  {" severity=\"warning\"", FindingSeverity::Warning},
        {" severity=\"info\"", FindingSeverity::Info},    {"", FindingSeverity::Warning},
        {" severity=\"\"", FindingSeverity::Warning},     {" severity=\"Info\"", FindingSeverity::Warning},
        {" severity=\"note\"", FindingSeverity::Warning}, {" severity=\" error\"", FindingSeverity::Warning}};
    for (const auto& row : rows) {
        const ReportSummary summary =
            Parsed(Report("", "", "", "", std::string("<Error") + row.first + "><Report>x</Report></Error>", ""));
        ASSERT_EQ(summary.findings.size(), 1u);
        EXPECT_EQ(summary.findings[0].severity, row.second) << "'" << row.first << "'";
    }
}

TEST(ReportSummary, CleanReportHasNothing)
{
    // Empty sections written as <X/>, as the serializer does.
    const ReportSummary summary =
        Parsed("<?xml version=\"1.0\"?><qif_validation><XSDValidation><Warnings count=\"0\"/><Errors count=\"0\"/>"
               "<FatalErrors count=\"0\"/></XSDValidation><XSLTValidation><CheckFormat/><CheckQuality/>"
               "<CheckSemantic/></XSLTValidation></qif_validation>");
    EXPECT_EQ(summary.warnings + summary.errors + summary.fatalErrors, 0u);
    EXPECT_EQ(summary.formatFindings + summary.qualityFindings + summary.semanticFindings, 0u);
    EXPECT_TRUE(summary.diagnostics.empty());
    EXPECT_TRUE(summary.Clean());
}

TEST(ReportSummary, CountsEachSchemaListAndKeepsItsDiagnosticsInOrder)
{
    const ReportSummary summary = Parsed(
        Report(Diagnostic("1", "2", "w1") + Diagnostic("3", "4", "w2"), Diagnostic("10", "20", "e1"),
               Diagnostic("7", "1", "f1") + Diagnostic("8", "1", "f2") + Diagnostic("9", "1", "f3"), "", "", ""));
    EXPECT_EQ(summary.warnings, 2u);
    EXPECT_EQ(summary.errors, 1u);
    EXPECT_EQ(summary.fatalErrors, 3u);
    ASSERT_EQ(summary.diagnostics.size(), 6u);
    const std::vector<std::pair<DiagnosticKind, std::string>> expected{
        {DiagnosticKind::Warning, "w1"},    {DiagnosticKind::Warning, "w2"},
        {DiagnosticKind::Error, "e1"},      {DiagnosticKind::FatalError, "f1"},
        {DiagnosticKind::FatalError, "f2"}, {DiagnosticKind::FatalError, "f3"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(summary.diagnostics[i].kind, expected[i].first) << i;
        EXPECT_EQ(summary.diagnostics[i].message, expected[i].second) << i;
    }
    EXPECT_EQ(summary.diagnostics[2].line, "10");
    EXPECT_EQ(summary.diagnostics[2].column, "20");
}

TEST(ReportSummary, WarningsAloneAreClean)
{
    // Warnings are listed and counted, but they do not make a report unclean.
    EXPECT_TRUE(Parsed(Report(Diagnostic("1", "1", "w"), "", "", "", "", "")).Clean());
}

// What is listed counts, not what the count attribute claims.
TEST(ReportSummary, CountsTheListedDiagnosticsNotTheCountAttribute)
{
    // Both attributes contradict the content: Warnings claims 5 and lists none, Errors claims 0
    // and lists one. The summary must say 0 and 1, and so be unclean.
    const ReportSummary summary = Parsed(
        "<qif_validation><XSDValidation><Warnings count=\"5\"/><Errors count=\"0\">" + Diagnostic("1", "1", "e") +
        "</Errors><FatalErrors count=\"0\"/></XSDValidation><XSLTValidation><CheckFormat/><CheckQuality/>"
        "<CheckSemantic/></XSLTValidation></qif_validation>");
    EXPECT_EQ(summary.warnings, 0u);
    EXPECT_EQ(summary.errors, 1u);
    EXPECT_FALSE(summary.Clean());
}

TEST(ReportSummary, OnlySaxParserExceptionsAreDiagnostics)
{
    // The schema lists are stricter than the rule sections: there an element of an unknown kind
    // counts as a finding, here Note and Other are passed over.
    const ReportSummary summary =
        Parsed(Report("<Note>x</Note><!-- c -->", Diagnostic("1", "1", "e") + "<Other/>", "", "", "", ""));
    EXPECT_EQ(summary.warnings, 0u);
    EXPECT_EQ(summary.errors, 1u);
    EXPECT_EQ(summary.diagnostics.size(), 1u);
}

// One row of the table: the markup for the three rule sections, then the number of findings
// expected from each.
struct FindingCase {
    const char* name;
    std::string format;
    std::string quality;
    std::string semantic;
    std::size_t formatFindings;
    std::size_t qualityFindings;
    std::size_t semanticFindings;
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }

class FindingCount : public ::testing::TestWithParam<FindingCase> {};

TEST_P(FindingCount, CountsTheElementChildrenOfEachSection)
{
    const FindingCase& c = GetParam();
    const ReportSummary summary = Parsed(Report("", "", "", c.format, c.quality, c.semantic));
    EXPECT_EQ(summary.formatFindings, c.formatFindings);
    EXPECT_EQ(summary.qualityFindings, c.qualityFindings);
    EXPECT_EQ(summary.semanticFindings, c.semanticFindings);
    // The schema lists are empty in these reports, so whether the report is clean depends on the
    // findings alone.
    EXPECT_EQ(summary.Clean(), c.formatFindings + c.qualityFindings + c.semanticFindings == 0);
}

// The last argument builds each test's name from the row's name. GoogleTest wants such names
// unique and made of letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(
    Table, FindingCount,
    ::testing::Values(
        FindingCase{"OneInEach", Finding("a"), Finding("b"), Finding("c"), 1, 1, 1},
        FindingCase{"SeveralInOne", Finding("a") + Finding("b") + Finding("c"), "", "", 3, 0, 0},
        FindingCase{"OnlyQuality", "", Finding("Over-used edge (G-SH-NM): id=4, nEdgeRef(3)"), "", 0, 1, 0},
        // Text, comments and processing instructions are no findings.
        FindingCase{"TextAndCommentsDoNotCount", "\n   text  <!-- note --><?pi x?>", "  \n  ", "<!---->", 0, 0, 0},
        // A finding of a kind the reader does not know still fails the run.
        FindingCase{"AnyElementIsAFinding", "<Warning>x</Warning>", "<Unknown/>", "", 1, 1, 0},
        // Only direct children: the parts of a finding are not findings.
        FindingCase{"NestedElementsAreOneFinding", "<Error><Error><Error/></Error></Error>", "", "", 1, 0, 0}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

TEST(ReportSummary, SectionAttributesDoNotCount)
{
    const std::string text = Report("", "", "", "", "", "");
    std::string withAttributes = text;
    // 13 is the length of "<CheckFormat>", so exactly the opening tag is exchanged. Its closing
    // tag still matches, and the section stays empty but for the attributes.
    withAttributes.replace(withAttributes.find("<CheckFormat>"), 13, "<CheckFormat checked=\"12\" n=\"3\">");
    EXPECT_TRUE(Parsed(withAttributes).Clean());
}

TEST(ReportSummary, MessagesAreFlattenedToOneLine)
{
    const ReportSummary summary =
        Parsed(Report("", Diagnostic("1", "1", "\n  first line\r\n\tsecond   line  \n") + Diagnostic("2", "2", ""),
                      "", "", "", ""));
    ASSERT_EQ(summary.diagnostics.size(), 2u);
    EXPECT_EQ(summary.diagnostics[0].message, "first line second line");
    EXPECT_EQ(summary.diagnostics[1].message, "");
}

TEST(ReportSummary, MessagesAndEscapesComeOutAsUtf8)
{
    const ReportSummary summary = Parsed(Report(
        "", Diagnostic("1", "1", "value '\xc3\xa9t\xc3\xa9 &lt;&amp;&gt; &#x4E2D;&#x1F600;'"), "", "", "", ""));
    ASSERT_EQ(summary.diagnostics.size(), 1u);
    EXPECT_EQ(summary.diagnostics[0].message, "value '\xc3\xa9t\xc3\xa9 <&> \xe4\xb8\xad\xf0\x9f\x98\x80'");
}

// The model's place is a number: none is 0, as the parser gives it.
TEST(ReportSummary, MissingLineAndColumnAreZero)
{
    const ReportSummary summary =
        Parsed(Report("", "<SaxParserException>no place</SaxParserException>", "", "", "", ""));
    ASSERT_EQ(summary.diagnostics.size(), 1u);
    EXPECT_EQ(summary.diagnostics[0].line, "0");
    EXPECT_EQ(summary.diagnostics[0].column, "0");
}

// A report never needs anything from outside itself; a DOCTYPE naming a
// file that does not exist must not stop it being read.
TEST(ReportSummary, ExternalDtdIsNotLoaded)
{
    std::string text = Report("", "", "", "", "", "");
    // XML allows a DOCTYPE only after the XML declaration and before the root element, hence the
    // insertion right at the root's opening tag.
    text.insert(text.find("<qif_validation>"), "<!DOCTYPE qif_validation SYSTEM \"/nonexistent/report.dtd\">\n");
    EXPECT_TRUE(Parsed(text).Clean());
}

// One row of the table: a text that must be rejected and the words its error has to contain.
struct BrokenCase {
    const char* name;
    std::string text;
    std::string error;  // a part of the message
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenReport : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenReport, GivesNoResultsButAReason)
{
    const BrokenCase& c = GetParam();
    const std::string error = ReadError(c.text);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

std::string Without(const std::string& element)
{
    std::string text = Report("", "", "", "", "", "");
    const auto start = text.find("<" + element + " ") != std::string::npos ? text.find("<" + element + " ")
                                                                           : text.find("<" + element + ">");
    const std::string end = "</" + element + ">";
    const auto stop = text.find(end, start) + end.size();
    return text.erase(start, stop - start);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenReport,
    ::testing::Values(
        BrokenCase{"Empty", "", "r.xml: "},
        BrokenCase{"CutOff", Report("", "", "", "", "", "").substr(0, 120), "not well-formed (line "},
        BrokenCase{"NotXml", "Failed to write", "not well-formed"},
        BrokenCase{"OtherRoot", "<CheckReport/>", "the file is not a validation report"},
        BrokenCase{"NoSchemaSection", Without("XSDValidation"), "lacks one of its six sections"},
        BrokenCase{"NoRuleSection", Without("XSLTValidation"), "lacks one of its six sections"},
        BrokenCase{"NoWarnings", Without("Warnings"), "lacks one of its six sections"},
        BrokenCase{"NoErrors", Without("Errors"), "lacks one of its six sections"},
        BrokenCase{"NoFatalErrors", Without("FatalErrors"), "lacks one of its six sections"},
        BrokenCase{"NoFormat", Without("CheckFormat"), "lacks one of its six sections"},
        BrokenCase{"NoQuality", Without("CheckQuality"), "lacks one of its six sections"},
        BrokenCase{"NoSemantic", Without("CheckSemantic"), "lacks one of its six sections"},
        // The sections are found where the validator puts them, not anywhere.
        BrokenCase{"SectionsOneLevelTooDeep",
                   "<qif_validation><XSDValidation><Warnings/><Errors/><FatalErrors/></XSDValidation>"
                   "<XSLTValidation><CheckReport><CheckFormat/><CheckQuality/><CheckSemantic/></CheckReport>"
                   "</XSLTValidation></qif_validation>",
                   "lacks one of its six sections"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(ReadReportResults, ReadsAFileWhoseNameIsUtf8)
{
    const TempDir dir;
    const std::string path = dir / "Pr\xc3\xbc"
                                   "fbericht \xe2\x82\xac.xml";
    WriteFile(path, Report("", Diagnostic("3", "4", "e"), "", "", "", Finding("s")));
    ReportResults results;
    ASSERT_EQ(ReadError(path, results), "");
    const ReportSummary summary = qifvalidate::SummaryOf(results.diagnostics, results.findings, {}, "");
    EXPECT_EQ(summary.errors, 1u);
    EXPECT_EQ(summary.semanticFindings, 1u);
}

TEST(ReadReportResults, MissingFileAndFolderAreRefusedByName)
{
    const TempDir dir;
    ReportResults results;
    EXPECT_EQ(ReadError(dir / "absent.xml", results), dir / "absent.xml" + ": cannot open the report");
    EXPECT_NE(ReadError(dir.path(), results), "");
}

}  // namespace
