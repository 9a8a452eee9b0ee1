// Whole runs of qif-validate: the real schema stage, and a fake rule-check
// tool whose output each test fixes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include <ostream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "command_line.h"
#include "exit_status.h"

namespace {

using clitest::CheckOutput;
using clitest::Lines;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::Workbench;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::XmlFile;

std::string Finding(const std::string& text)
{
    return "<Error><Report>" + text + "</Report><Node>/QIFDocument/Product{1}</Node></Error>";
}

// The count attribute of one of the report's schema lists.
std::string ReportCount(const std::string& report, const std::string& list)
{
    const XmlFile file(report);
    if (!file.ok()) return "no report";
    return testsupport::Attribute(
        testsupport::Child(testsupport::Child(file.root(), "XSDValidation"), list.c_str()), "count");
}

// A line that starts with `prefix` and holds `part` somewhere after it.
bool HasLine(const std::string& text, const std::string& prefix, const std::string& part)
{
    for (const std::string& line : Lines(text))
        if (line.rfind(prefix, 0) == 0 && line.find(part, prefix.size()) != std::string::npos) return true;
    return false;
}

class EndToEnd : public ::testing::Test {
protected:
    ProcessResult Run(const std::string& documentText, std::vector<std::string> extra = {})
    {
        WriteFile(input, documentText);
        extra.push_back(input);
        extra.push_back(report);
        return RunQifValidate(bench.Arguments(extra));
    }

    Workbench bench;
    std::string input = bench.path("part.qif");
    std::string report = bench.path("report.xml");
};

TEST_F(EndToEnd, CleanSampleGivesZero)
{
    const ProcessResult result = Run(clitest::CleanSampleText());
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(
        Lines(result.err),
        (std::vector<std::string>{
            input + ": schema: 0 warnings, 0 errors, 0 fatal errors",
            input + ": rule checks: 0 format findings, 0 quality findings, 0 semantic findings",
            input + " is valid against the QIF schema and passes the rule checks; report written to " + report}));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReportCount(report, "Errors"), "0");
    EXPECT_TRUE(bench.ToolRan());
}

TEST_F(EndToEnd, SchemaErrorGivesOneWithItsPlace)
{
    const ProcessResult result = Run(clitest::SchemaErrorText());
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    const std::string errors = ReportCount(report, "Errors");
    ASSERT_NE(errors, "0");
    EXPECT_NE(result.err.find(input + ": schema: 0 warnings, " + errors + " error"), std::string::npos)
        << result.err;
    // The changed value sits on line 24 of the sample.
    EXPECT_TRUE(HasLine(result.err, input + ":24:", ": error: ")) << result.err;
    EXPECT_TRUE(HasLine(result.err, input + ":24:", "MAYBE")) << result.err;
    EXPECT_NE(result.err.find(input +
                              " fails to validate against the QIF schema: 1 schema error; report written to " +
                              report),
              std::string::npos)
        << result.err;
}

TEST_F(EndToEnd, SchemaErrorsNoteShowsOnTheTerminalInJUnitAndInSarif)
{
    const std::string junit = bench.path("results.junit.xml");
    const std::string sarif = bench.path("results.sarif");
    const ProcessResult result = Run(clitest::SchemaErrorText(), {"--junit", junit, "--sarif", sarif});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    const char* allowed = "allowed values: ";
    // The note follows its diagnostic, at the same place.
    const std::vector<std::string> lines = Lines(result.err);
    const auto error = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(input + ":24:", 0) == 0 && line.find(": error: value 'MAYBE'") != std::string::npos;
    });
    ASSERT_NE(error, lines.end()) << result.err;
    ASSERT_NE(error + 1, lines.end()) << result.err;
    EXPECT_EQ((error + 1)->rfind(input + ":24:", 0), 0u) << result.err;
    EXPECT_NE((error + 1)->find(std::string(": note: ") + allowed), std::string::npos) << result.err;
    EXPECT_NE((error + 1)->find("PASS"), std::string::npos) << result.err;
    EXPECT_NE(ReadFile(junit).find(std::string("not in enumeration; note: ") + allowed), std::string::npos)
        << ReadFile(junit);
    EXPECT_NE(ReadFile(sarif).find(std::string("not in enumeration; note: ") + allowed), std::string::npos)
        << ReadFile(sarif);
}

// An extra output that would overwrite the input, the report or another
// output is refused before anything runs: no report, exit status 2.
TEST_F(EndToEnd, ExtraOutputOnTheInputTheReportOrAnotherOutputIsRefusedBeforeValidating)
{
    struct Case {
        std::vector<std::string> options;
        std::string refusal;
    };
    const std::string other = bench.path("other.out");
    const std::vector<Case> cases = {
        {{"--junit", input}, "--junit '" + input + "' is the input of this run"},
        {{"--sarif", report}, "--sarif '" + report + "' is the report of this run"},
        {{"--junit", other, "--sarif", other}, "--sarif '" + other + "' is the --junit output of this run"},
        {{"--html", input}, "--html '" + input + "' is the input of this run"},
    };
    for (const Case& c : cases) {
        std::remove(report.c_str());
        const ProcessResult result = Run(clitest::CleanSampleText(), c.options);
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
        EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
        EXPECT_FALSE(PathExists(report)) << c.refusal;
        EXPECT_EQ(ReadFile(input), clitest::CleanSampleText()) << c.refusal;
        EXPECT_FALSE(bench.ToolRan()) << c.refusal;
    }
}

TEST_F(EndToEnd, DocumentCutOffGivesOneWithAFatalError)
{
    const ProcessResult result = Run(clitest::NotWellFormedText());
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_EQ(ReportCount(report, "FatalErrors"), "1");
    EXPECT_TRUE(HasLine(result.err, input + ":", ": fatal error: ")) << result.err;
    EXPECT_NE(result.err.find(", 1 fatal error\n"), std::string::npos) << result.err;
}

TEST_F(EndToEnd, QuietPrintsOnlyTheErrors)
{
    const ProcessResult clean = Run(clitest::CleanSampleText(), {"--quiet"});
    EXPECT_EQ(clean.status, qifvalidate::kExitClean);
    EXPECT_EQ(clean.err, "");

    const ProcessResult broken = Run(clitest::SchemaErrorText(), {"--quiet"});
    EXPECT_EQ(broken.status, qifvalidate::kExitProblems);
    const std::vector<std::string> lines = Lines(broken.err);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.rfind(input + ":24:", 0), 0u) << line;
}

struct FindingCase {
    const char* name;
    std::string toolOutput;
    std::string countLine;
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }

class RuleCheckFinding : public EndToEnd, public ::testing::WithParamInterface<FindingCase> {};

TEST_P(RuleCheckFinding, GivesOne)
{
    bench.SetToolOutput(GetParam().toolOutput);
    const ProcessResult result = Run(clitest::CleanSampleText());
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_NE(result.err.find(input + ": schema: 0 warnings, 0 errors, 0 fatal errors\n"), std::string::npos);
    EXPECT_NE(result.err.find(input + ": rule checks: " + GetParam().countLine + "\n"), std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuleCheckFinding,
    ::testing::Values(
        FindingCase{"Format", CheckOutput(Finding("Set size (n=2) differs from 1 children"), "", ""),
                    "1 format finding, 0 quality findings, 0 semantic findings"},
        FindingCase{"Quality", CheckOutput("", Finding("Over-used edge (G-SH-NM): id=4, nEdgeRef(3)"), ""),
                    "0 format findings, 1 quality finding, 0 semantic findings"},
        FindingCase{"Semantic", CheckOutput("", "", Finding("Id 99 refers to no element") + Finding("Id 98 too")),
                    "0 format findings, 0 quality findings, 2 semantic findings"}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

// A document that breaks only a rule check: under --quiet the finding is
// all that is printed, with the line its stylesheet gave; without a line,
// the file and the node path.
TEST_F(EndToEnd, QuietPrintsARuleOnlyFailureWithFileAndLine)
{
    bench.SetToolOutput(CheckOutput(
        "<Error line=\"31\" code=\"F1\"><Report>Set: n(2) != 1</Report><Node>/QIFDocument/Set</Node></Error>", "",
        Finding("Id 99 refers to no element")));
    const ProcessResult result = Run(clitest::CleanSampleText(), {"--quiet"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_EQ(result.err, input + ":31: format: Set: n(2) != 1 (F1) [/QIFDocument/Set]\n" + input +
                              ": semantic: Id 99 refers to no element [/QIFDocument/Product{1}]\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(EndToEnd, FindingsArePrintedBeforeTheCounts)
{
    bench.SetToolOutput(CheckOutput("", Finding("Over-used edge (G-SH-NM): id=4"), ""));
    const ProcessResult result = Run(clitest::CleanSampleText());
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_EQ(Lines(result.err),
              (std::vector<std::string>{
                  input + ": quality: Over-used edge (G-SH-NM): id=4 [/QIFDocument/Product{1}]",
                  input + ": schema: 0 warnings, 0 errors, 0 fatal errors",
                  input + ": rule checks: 0 format findings, 1 quality finding, 0 semantic findings",
                  input + " is valid against the QIF schema; 1 rule-check finding; report written to " + report}));
}

// A run that ends without a report leaves an older report alone, and the
// old file must not be summarised as if it were the new one.
TEST_F(EndToEnd, FailedRunGivesTwoAndKeepsTheOldReport)
{
    bench.SetToolOutput("<CheckReport><CheckFormat/><CheckQuality/></CheckReport>");
    const std::string old = "<qif_validation><XSDValidation/></qif_validation>";
    WriteFile(report, old);
    const ProcessResult result = Run(clitest::CleanSampleText());
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
    EXPECT_EQ(result.err, "qif-validate: no report written for '" + input + "': the rule-check tool '" +
                              clitest::ToolProgram(bench.toolsDir()) +
                              "' failed or printed no complete rule-check result (its own messages, "
                              "if any, are above); '" +
                              report + "' is from an earlier run\n");
    EXPECT_EQ(result.out, "Broken output from xsltproc.exe");
    EXPECT_EQ(ReadFile(report), old);
}

TEST_F(EndToEnd, ToolPrintingNothingGivesTwo)
{
    bench.SetToolOutput("");
    const ProcessResult result = Run(clitest::CleanSampleText());
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
    EXPECT_EQ(result.err, "qif-validate: no report written for '" + input + "': the rule-check tool '" +
                              clitest::ToolProgram(bench.toolsDir()) +
                              "' printed nothing (its own messages, if any, are above)\n");
    EXPECT_EQ(result.out, "No root node in xsltproc.exe");
    EXPECT_FALSE(PathExists(report));
}

// File names with blanks, quotes and non-ASCII bytes reach the library and
// the tool unchanged, and the report lands exactly where it was asked for.
TEST_F(EndToEnd, PathsPassThroughUnchanged)
{
    const std::string folder = bench.path("mit Leerzeichen & 'Quote'");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
#if defined(_WIN32)
    // Windows file names hold no double quote.
    input = folder + "/Pr\xc3\xbc"
                     "fteil (1).qif";
#else
    input = folder + "/Pr\xc3\xbc"
                     "fteil \"1\".qif";
#endif
    report = folder + "/Bericht \xe2\x82\xac.xml";
    const ProcessResult result = Run(clitest::CleanSampleText());
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_TRUE(PathExists(report));
    const std::vector<std::string> arguments = bench.ToolArguments();
    // The tool's options come first; the stylesheet and the document last.
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(arguments[arguments.size() - 2], clitest::StylesheetIn(bench.qifDir()));
    EXPECT_EQ(arguments.back(), input);
    EXPECT_EQ(Lines(result.err).back(),
              input + " is valid against the QIF schema and passes the rule checks; report written to " + report);
}

TEST_F(EndToEnd, RelativePathsAreTakenFromTheWorkingDirectory)
{
    WriteFile(input, clitest::CleanSampleText());
    const ProcessResult result =
        RunQifValidate(bench.Arguments({"part.qif", "relative-report.xml"}), bench.temp().path());
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_TRUE(PathExists(bench.path("relative-report.xml")));
    EXPECT_EQ(Lines(result.err).front().rfind("part.qif: schema: ", 0), 0u) << result.err;
}

// With the resources folder that the build assembles and Debian's xsltproc:
// what a user gets without any option. On Windows the tools dir is named:
// the build's qif-validate.exe has no xsltproc.exe beside it, so the
// cross-built one is the tool.
class DefaultResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PathExists(testsupport::ResourcesDir() + "/QIFCheck/Check.xsl"))
            GTEST_SKIP() << "the resources folder holds no QIFCheck/Check.xsl yet";
        if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
    }
    static ProcessResult Run(std::vector<std::string> arguments)
    {
#if defined(_WIN32)
        arguments.insert(arguments.begin(), {"--tools-dir", testsupport::RealToolsDir()});
#endif
        return RunQifValidate(arguments);
    }
    testsupport::TempDir temp;
};

TEST_F(DefaultResources, CleanSampleGivesZero)
{
    const std::string input =
        testsupport::SamplesDir() + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF";
    const ProcessResult result = Run({input, temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err << result.out;
    EXPECT_EQ(Lines(result.err).back(), input +
                                            " is valid against the QIF schema and passes the rule checks; "
                                            "report written to " +
                                            temp / "report.xml");
}

// A broken key reference: Xerces' error at the document's end, its own note
// naming the reference's line, element and id, and the rule checks' finding
// that names the element's path, once, among the findings.
TEST_F(DefaultResources, BrokenReferenceIsShownWithTheRuleChecksFinding)
{
    // The sample's one reference, to its actual component 3.
    const std::string reference = "<Id>3</Id>";
    std::string text = clitest::CleanSampleText();
    const auto at = text.find(reference);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, reference.size(), "<Id>99999</Id>");
    WriteFile(temp / "ref.qif", text);
    const ProcessResult result = Run({"--quiet", temp / "ref.qif", temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_GE(lines.size(), 3u) << result.err;
    EXPECT_NE(lines[0].find(": error: identity constraint key for element 'Results' not found"), std::string::npos)
        << result.err;
    const std::string referenceLine =
        std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    EXPECT_NE(
        lines[1].find(": note: line " + referenceLine + ": 'Id' refers to id '99999', but no ActualComponent"),
        std::string::npos)
        << result.err;
    EXPECT_EQ(lines[2].rfind(temp / "ref.qif", 0), 0u) << result.err;
    EXPECT_NE(lines[2].find(": semantic: Invalid reference: no element with id(99999)"), std::string::npos)
        << result.err;
    EXPECT_NE(lines[2].find("/ActualComponentIds/Id]"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("the rule checks find"), std::string::npos) << result.err;
}

TEST_F(DefaultResources, SchemaErrorGivesOne)
{
    WriteFile(temp / "bad.qif", clitest::SchemaErrorText());
    const ProcessResult result = Run({temp / "bad.qif", temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_TRUE(HasLine(result.err, temp / "bad.qif:24:", ": error: ")) << result.err;
}

// The schema stage reports the cut-off document as a fatal error and keeps
// it from xsltproc; the report holds the fatal error and a format finding
// saying that the rule checks were not run.
TEST_F(DefaultResources, DocumentCutOffGivesOneAndAReportWithItsFatalError)
{
    WriteFile(temp / "cut.qif", clitest::NotWellFormedText());
    const ProcessResult result = Run({temp / "cut.qif", temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(HasLine(result.err, temp / "cut.qif:", ": fatal error: ")) << result.err;
    EXPECT_NE(testsupport::ReadFile(temp / "report.xml").find("The rule checks were not run"), std::string::npos);
}

// A NIST model with one coedge taken out: the edge it used becomes a free
// edge. Plainly deleting the coedge also leaves its loop's n one too high,
// which is a format finding; with n corrected the free edge is the only
// defect, and free-edge findings are left out of the report by design.
std::string ModelWithoutACoedge(const testsupport::TempDir& temp, bool keepN)
{
    const std::string model = testsupport::SamplesDir() + "/NISTmodels/nist_ctc_01_asme1_ap242.qif";
    const std::string out = temp / (keepN ? "stale-n.qif" : "free-edge.qif");
#if defined(_WIN32)
    clitest::RunSetup xsltproc;
    xsltproc.program = testsupport::RealXsltproc();
    const ProcessResult made =
        RunQifValidate({"--nonet", "--stringparam", "keep-n", keepN ? "yes" : "no",
                        testsupport::SourceDir() + "/tests/stylesheet/drop_first_coedge.xsl", model},
                       xsltproc);
    if (made.status != 0) return {};
    WriteFile(out, made.out);
#else
    const std::string command = std::string("/usr/bin/xsltproc --nonet --stringparam keep-n ") +
                                (keepN ? "yes" : "no") + " '" + testsupport::SourceDir() +
                                "/tests/stylesheet/drop_first_coedge.xsl' '" + model + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
#endif
    return out;
}

TEST_F(DefaultResources, DeletedCoedgeGivesOne)
{
    const std::string input = ModelWithoutACoedge(temp, true);
    ASSERT_FALSE(input.empty());
    const ProcessResult result = Run({input, temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    const std::string report = testsupport::ReadFile(temp / "report.xml");
    EXPECT_NE(report.find("doesn't correspond to the specified \"n\" attribute"), std::string::npos) << report;
    EXPECT_EQ(report.find("Free edge (G-SH-FR)"), std::string::npos) << report;
}

// The free-edge finding itself never reaches the report; the checks that
// see the same defect from another side (an open edge in a closed shell, a
// loop that does not close, a shell that is not closed) do.
TEST_F(DefaultResources, FreeEdgeIsLeftOutOfTheReportButItsOtherFindingsStay)
{
    const std::string input = ModelWithoutACoedge(temp, false);
    ASSERT_FALSE(input.empty());
    const ProcessResult result = Run({input, temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    testsupport::XmlFile report(temp / "report.xml");
    ASSERT_TRUE(report.ok());
    auto* quality = testsupport::Child(testsupport::Child(report.root(), "XSLTValidation"), "CheckQuality");
    ASSERT_NE(quality, nullptr);
    std::vector<std::string> codes;
    for (const auto* finding : testsupport::ChildElements(quality)) {
        EXPECT_EQ(testsupport::TextContent(finding).find("Free edge (G-SH-FR):"), std::string::npos);
        codes.push_back(testsupport::Attribute(finding, "check"));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"X-SH-FR", "X-LO-IT", "X-SH-OP"}));
}

}  // namespace

namespace {

// --html writes the document's page beside the report, from this run's own
// report: its table holds the report's findings.
TEST_F(DefaultResources, HtmlOptionWritesThePageOfThisRun)
{
    const std::string input = testsupport::SamplesDir() + "/SampleXSLTCheckInstanceFiles/check_y1_inch.QIF";
    const ProcessResult result = Run({"--html", temp / "page.html", input, temp / "report.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    const std::string page = testsupport::ReadFile(temp / "page.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page.substr(0, 200);
    EXPECT_NE(page.find("G-SH-NM"), std::string::npos);
    EXPECT_TRUE(PathExists(temp / "report.xml"));
}

TEST(HtmlOption, WorksForOneDocumentOnly)
{
    const qifvalidate::CommandLine batch =
        qifvalidate::ParseCommandLine({"--html", "p.html", "--report-dir", "out", "a.qif"});
    EXPECT_EQ(batch.action, qifvalidate::Action::UsageError);
    EXPECT_NE(batch.error.find("--html"), std::string::npos);
    const qifvalidate::CommandLine single = qifvalidate::ParseCommandLine({"a.qif", "r.xml", "--html=p.html"});
    ASSERT_EQ(single.action, qifvalidate::Action::Run);
    EXPECT_EQ(single.options.htmlFile.value_or(""), "p.html");
}

}  // namespace

// --linked-documents: the linked files' findings are shown under their own
// names, in the terminal lines and in the SARIF log. Links one level past
// MaxRecursionLevel (D2) are info, which fails no run; --max-depth follows
// them.
TEST_F(DefaultResources, LinkedDocumentFindingsNameTheirOwnFile)
{
    const std::string folder = testsupport::SamplesDir() + "/ExternalReferencesAndQPIds/";
    const std::string input = folder + "Exploded_Statistics.QIF";
    const ProcessResult plain = Run({input, temp / "report.xml"});
    EXPECT_EQ(plain.status, qifvalidate::kExitClean) << plain.err << plain.out;

    const ProcessResult linked =
        Run({"--quiet", "--linked-documents", "--sarif", temp / "log.sarif", input, temp / "report.xml"});
    EXPECT_EQ(linked.status, qifvalidate::kExitClean) << linked.err << linked.out;
    const std::vector<std::string> lines = Lines(linked.err);
    ASSERT_EQ(lines.size(), 2u) << linked.err;
    EXPECT_EQ(lines[0], folder +
                            "Exploded_Results1.QIF:13: format: Maximum recursion level (D2): entry id=1, "
                            "URI(./Exploded_Plan.QIF) is not opened: the document is at depth 1, "
                            "MaxRecursionLevel(1) [/QIFDocument/ExternalQIFReferences/ExternalQIFDocument{1}]");
    EXPECT_EQ(lines[1].rfind(folder + "Exploded_Results2.QIF:13: format: ", 0), 0u) << lines[1];
    const std::string sarif = ReadFile(temp / "log.sarif");
    EXPECT_NE(sarif.find("Exploded_Results1.QIF"), std::string::npos) << sarif;
    EXPECT_NE(sarif.find("Exploded_Results2.QIF"), std::string::npos) << sarif;

    // A root given: a folder, or no run.
    const ProcessResult rooted =
        Run({"--quiet", "--linked-documents", "--linked-root", folder, input, temp / "report.xml"});
    EXPECT_EQ(Lines(rooted.err), lines);
    const ProcessResult notAFolder =
        Run({"--linked-documents", "--linked-root", input, input, temp / "report.xml"});
    EXPECT_EQ(notAFolder.status, qifvalidate::kExitNoReport);
    EXPECT_EQ(notAFolder.err, "qif-validate: the linked documents' root '" + input + "' is not a folder\n");
    const ProcessResult deeper =
        Run({"--quiet", "--linked-documents", "--max-depth", "2", input, temp / "report.xml"});
    EXPECT_EQ(deeper.status, qifvalidate::kExitClean) << deeper.err << deeper.out;
    EXPECT_EQ(deeper.err, "");
    const ProcessResult failOnInfo =
        Run({"--quiet", "--linked-documents", "--fail-on", "info", input, temp / "report.xml"});
    EXPECT_EQ(failOnInfo.status, qifvalidate::kExitProblems) << failOnInfo.err;
}
