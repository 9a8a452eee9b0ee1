// A document the rule checks were not run on is "not checked", with the
// reason: a status of the run in every renderer, never a finding, set by
// the stage that decided it. The report keeps its one CheckFormat element.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_html_pages.h"
#include "batch_model_fixture.h"
#include "batch_terminal.h"
#include "cli_test_support.h"
#include "exit_status.h"
#include "html/html_report.h"
#include "junit_report.h"
#include "sarif_report.h"
#include "summary_text.h"
#include "test_support.h"
#include "validator/environment.h"
#include "validator/run.h"

namespace {

using namespace qifvalidate;

constexpr char kReason[] = "the document is XML 1.1, which the rule-check tool cannot read";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ReportSummary NotChecked(bool withFatalError)
{
    ReportSummary summary;
    if (withFatalError) {
        summary.fatalErrors = 1;
        summary.diagnostics = {{DiagnosticKind::FatalError, "2", "5", "cut off", ""}};
    }
    summary.ruleChecksRan = false;
    summary.notCheckedReason = kReason;
    return summary;
}

FileResult File(const std::string& input, bool withFatalError)
{
    FileResult file = batchtest::Valid(input);
    file.summary = NotChecked(withFatalError);
    return file;
}

TEST(NotChecked, TerminalLinesSayItWithTheReason)
{
    const std::string notRun = std::string("p.qif: rule checks: not run: ") + kReason + "\n";
    struct Case {
        bool fatal;
        bool quiet;
        std::string text;
    };
    const Case cases[] = {
        {false, false,
         "p.qif: schema: 0 warnings, 0 errors, 0 fatal errors\n" + notRun +
             "p.qif is valid against the QIF schema; not checked: " + kReason + "; report written to r.xml\n"},
        {false, true, notRun},
        {true, false,
         "p.qif:2:5: fatal error: cut off\np.qif: schema: 0 warnings, 0 errors, 1 fatal error\n" + notRun +
             "p.qif fails to validate against the QIF schema: 1 fatal error; not checked: " + kReason +
             "; report written to r.xml\n"},
        {true, true, "p.qif:2:5: fatal error: cut off\n" + notRun},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryText(NotChecked(c.fatal), "p.qif", "r.xml", c.quiet), c.text) << c.fatal << c.quiet;
}

// Not a pass under any level but never: nobody checked the document.
TEST(NotChecked, FailsTheRunUnderEveryLevelButNever)
{
    const ReportSummary summary = NotChecked(false);
    EXPECT_FALSE(summary.Clean());
    for (const FailOn level : {FailOn::Error, FailOn::Warning, FailOn::Info})
        EXPECT_EQ(ExitStatusFor(summary, level), kExitProblems) << static_cast<int>(level);
    EXPECT_EQ(ExitStatusFor(summary, FailOn::Never), kExitClean);
}

TEST(NotChecked, TheBatchLinesTableAndIndexCountIt)
{
    RunResults results;
    results.files = {batchtest::Valid("ok.qif"), File("v11.qif", false), File("cut.qif", true)};
    EXPECT_EQ(clitest::Lines(FileBlock(results.files[1], false)).back(),
              std::string("v11.qif: valid against the QIF schema; not checked: ") + kReason +
                  "; report out/v11.qif.xml");
    EXPECT_EQ(clitest::Lines(FileBlock(results.files[2], false)).back(),
              std::string("cut.qif: fails to validate: 1 fatal error; not checked: ") + kReason +
                  "; report out/cut.qif.xml");
    EXPECT_EQ(OutcomeOf(results.files[1]), FileOutcome::NotChecked);
    EXPECT_EQ(OutcomeOf(results.files[2]), FileOutcome::FailedToValidate);
    const std::vector<std::string> table = clitest::Lines(ClosingTable(results, ""));
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0], "files  valid  valid with findings  not checked  fails to validate  failed to run");
    EXPECT_EQ(table[1], "    3      1                    0            1                  1              0");
    // Without one, the table the batch always printed.
    results.files.resize(1);
    EXPECT_TRUE(Has(ClosingTable(results, ""), "files  valid  valid with findings  fails to validate  failed to "
                                               "run\n"));
    results.files = {File("v11.qif", false)};
    const std::string index = BatchIndexPage(results, "out", {false});
    EXPECT_TRUE(Has(index, std::string("<td class=\"bad\">not checked: ") + kReason + "</td>")) << index;
    EXPECT_TRUE(Has(index, "0 failed to run, 1 not checked</p>")) << index;
}

TEST(NotChecked, JUnitSkipsTheCaseAndSarifNotifiesWithoutAResult)
{
    RunResults results;
    results.files = {File("v11.qif", false), File("cut.qif", true)};
    const std::string junit = JUnitXml(results);
    EXPECT_TRUE(Has(junit, "skipped=\"1\"")) << junit;
    EXPECT_TRUE(Has(junit, std::string("<skipped message=\"not checked: the rule checks were not run: ") +
                               kReason + "\"/>"))
        << junit;
    // Failing to validate stands; the status goes beside it.
    EXPECT_TRUE(Has(junit, std::string("report: out/cut.qif.xml\nnot checked: the rule checks were not run: ") +
                               kReason + "\n"))
        << junit;
    const std::string sarif = SarifLog(results, "1", "/w");
    EXPECT_TRUE(Has(sarif, std::string("{\"level\": \"warning\", \"message\": {\"text\": \"v11.qif: not checked: "
                                       "the rule checks were not run: ") +
                               kReason + "\"}"))
        << sarif;
    EXPECT_FALSE(Has(sarif, "\"ruleId\": \"qif-check/format\"")) << sarif;
}

TEST(NotChecked, ThePageHeadingSaysSo)
{
    HtmlReportInput input;
    input.documentPath = "/nonexistent/v11.qif";
    QIFValidation::Finding standIn;
    standIn.element = "Error";
    standIn.text = std::string("The rule checks were not run: ") + kReason + ".";
    FillHtmlReportInput({}, {standIn}, input, QIFValidation::RuleCheckStatus::NotRun(kReason));
    EXPECT_EQ(input.verdict, "is not checked");
    EXPECT_TRUE(input.items.empty());
    std::string page, error;
    ASSERT_TRUE(BuildHtmlReport(input, page, error)) << error;
    EXPECT_TRUE(Has(page, "<p class=\"verdict fail\" id=\"verdict\">/nonexistent/v11.qif is not checked</p>"));
    EXPECT_TRUE(Has(page, std::string("id=\"not-checked\">Not checked: the rule checks were not run: ") + kReason +
                              ".</p>"));
}

// The stage that refuses the document says so in the results, and the
// report holds what it always held.
TEST(NotChecked, TheStageThatRefusesTheDocumentSetsTheStatus)
{
    testsupport::EnsureXercesInitialized();
    const testsupport::TempDir dir;
    const std::string clean = clitest::CleanSampleText();
    std::string xml11 = clean;
    xml11.replace(xml11.find("version=\"1.0\""), 13, "version=\"1.1\"");
    struct Case {
        const char* name;
        std::string text;
        std::string reason;  // empty: the checks ran
    };
    const Case cases[] = {
        {"clean", clean, ""},
        {"xml 1.1", xml11, kReason},
        {"cut off", clitest::NotWellFormedText(),
         "the schema validation could not read the document to its end as well-formed XML (see its fatal "
         "errors)"},
    };
    for (const Case& c : cases) {
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        request.inputFile = dir / (std::string(c.name) + ".qif");
        request.reportFile = dir / (std::string(c.name) + ".xml");
        request.toolsDir = testsupport::RealToolsDir();
        request.qifDir = testsupport::ResourcesDir();
        testsupport::WriteFile(request.inputFile, c.text);
        const QIFValidation::RunResult run = QIFValidation::Run(request);
        ASSERT_TRUE(run.reportWritten) << c.name;
        EXPECT_EQ(run.ruleChecks.Ran(), c.reason.empty()) << c.name;
        EXPECT_EQ(run.ruleChecks.reason, c.reason) << c.name;
        if (c.reason.empty()) continue;
        EXPECT_TRUE(Has(testsupport::ReadFile(request.reportFile),
                        "<CheckFormat>\n      <Error>\n        <Report>The rule checks were not run: " + c.reason +
                            ".</Report>"))
            << c.name;
    }
}

TEST(NotChecked, QifValidateSaysSoAndFails)
{
    const testsupport::TempDir dir;
    std::string xml11 = clitest::CleanSampleText();
    xml11.replace(xml11.find("version=\"1.0\""), 13, "version=\"1.1\"");
    testsupport::WriteFile(dir / "v11.qif", xml11);
    std::vector<std::string> arguments = {dir / "v11.qif"};
#if defined(_WIN32)
    arguments.insert(arguments.begin(), {"--tools-dir", testsupport::RealToolsDir()});
#endif
    const clitest::ProcessResult result = clitest::RunQifValidate(arguments);
    EXPECT_EQ(result.status, kExitProblems) << result.err;
    const std::vector<std::string> lines = clitest::Lines(result.err);
    ASSERT_GE(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[lines.size() - 2], dir / "v11.qif" + ": rule checks: not run: " + kReason);
    EXPECT_EQ(lines.back(), dir / "v11.qif" + " is valid against the QIF schema; not checked: " + kReason);
}

}  // namespace
