// SARIF 2.1.0 from the results: rule ids, locations, escaping, and the
// log checked against the official SARIF 2.1.0 JSON schema by a real
// JSON-schema validator (Debian's python3-jsonschema).
#include <gtest/gtest.h>

#include "batch_model_fixture.h"
#include "batch_test_support.h"
#include "check_catalogue.h"
#include "cli_test_support.h"
#include "sarif_report.h"
#include "test_support.h"

namespace {

using qifvalidate::FindingRuleId;
using qifvalidate::FindingSection;
using qifvalidate::SarifLog;

// The run's working folder, as the system gives one: with its drive on
// Windows.
#if defined(_WIN32)
const std::string kWorkingFolder = "C:\\work\\some dir";
const std::string kWorkingFolderUri = "file:///C:/work/some%20dir/";
#else
const std::string kWorkingFolder = "/work/some dir";
const std::string kWorkingFolderUri = "file:///work/some%20dir/";
#endif

std::string Log() { return SarifLog(batchtest::EveryOutcome(), "9.9.9", kWorkingFolder); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the schema check on `log`; "" when it passes.
std::string SchemaProblems(const std::string& log)
{
    const testsupport::TempDir temp;
    testsupport::WriteFile(temp / "log.sarif", log);
    const batchtest::ScriptResult check =
        batchtest::RunChecker("sarif_schema_check.py", {batchtest::SarifSchemaPath(), temp / "log.sarif"});
    return check.status == 0 ? "" : "status " + std::to_string(check.status) + ": " + check.output;
}

TEST(SarifReport, RuleIdsFromTheCheckCodeOrTheSection)
{
    using batchtest::Finding;
    EXPECT_EQ(FindingRuleId(Finding(FindingSection::Quality, "1", "G-SH-NM", "t", "n", "Q2")), "G-SH-NM");
    EXPECT_EQ(FindingRuleId(Finding(FindingSection::Format, "1", "", "t", "n", "set-count")), "set-count");
    EXPECT_EQ(FindingRuleId(Finding(FindingSection::Format, "1", "", "t", "n")), "qif-check/format");
    EXPECT_EQ(FindingRuleId(Finding(FindingSection::Quality, "", "", "t", "n")), "qif-check/quality");
    EXPECT_EQ(FindingRuleId(Finding(FindingSection::Semantic, "", "", "t", "n")), "qif-check/semantic");
}

TEST(SarifReport, OneResultPerDiagnosticAndFinding)
{
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "\"version\": \"2.1.0\""));
    EXPECT_TRUE(Has(log, "\"name\": \"qif-validate\", \"version\": \"9.9.9\""));
    // The schema error with its line and column, relative to %SRCROOT%.
    EXPECT_TRUE(Has(log,
                    "{\"ruleId\": \"xsd/error\", \"ruleIndex\": 1, \"level\": \"error\", \"message\": {\"text\": "
                    "\"value 'MAYBE' not in enumeration\"}, \"locations\": [{\"physicalLocation\": "
                    "{\"artifactLocation\": {\"uri\": \"we%3Cird%3E%26%22%27%01%FF%5D%5D%3E.qif\", "
                    "\"uriBaseId\": \"%SRCROOT%\"}, \"region\": {\"startLine\": 24, \"startColumn\": 54}}}]}"))
        << log;
    EXPECT_TRUE(Has(log, "\"ruleId\": \"xsd/warning\""));
    EXPECT_TRUE(Has(log, "\"level\": \"warning\""));
    // Line 0 is no place: the fatal error gets its document but no region.
    EXPECT_TRUE(Has(log, "{\"ruleId\": \"xsd/fatal-error\", \"ruleIndex\": 2, \"level\": \"error\", \"message\": "
                         "{\"text\": \"bad \\\"value\\\" <&> \\u0002\xEF\xBF\xBD ]]> \\\\ end\\nnext\"}, "
                         "\"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": "
                         "\"we%3Cird%3E%26%22%27%01%FF%5D%5D%3E.qif\", \"uriBaseId\": \"%SRCROOT%\"}}}]}"))
        << log;
    // A finding: the stylesheet's code as the rule, its line, and the
    // element's path as a logical location.
    EXPECT_TRUE(Has(log, "\"ruleId\": \"G-SH-NM\""));
    EXPECT_TRUE(Has(log, "\"region\": {\"startLine\": 120}}, \"logicalLocations\": [{\"fullyQualifiedName\": "
                         "\"/QIFDocument/Product/Edge[3]{204}\", \"kind\": \"element\"}]}]"))
        << log;
    EXPECT_TRUE(Has(log, "\"ruleId\": \"qif-check/semantic\""));
    // The failed run: a notification, and the invocation not successful.
    EXPECT_TRUE(Has(log, "\"executionSuccessful\": false, \"exitCode\": 2"));
#if defined(_WIN32)
    // A path without a drive is not absolute on Windows: relative to %SRCROOT%.
    const std::string brokenUri = "{\"uri\": \"/abs/broken%20model.qif\", \"uriBaseId\": \"%SRCROOT%\"}";
#else
    const std::string brokenUri = "{\"uri\": \"file:///abs/broken%20model.qif\"}";
#endif
    EXPECT_TRUE(
        Has(log, "{\"level\": \"error\", \"message\": {\"text\": \"/abs/broken model.qif: no report written: "
                 "the rule-check tool printed nothing\"}, \"locations\": [{\"physicalLocation\": "
                 "{\"artifactLocation\": " +
                     brokenUri + "}}]}"))
        << log;
    EXPECT_TRUE(Has(log,
                    "{\"level\": \"note\", \"message\": {\"text\": \"skipped 'models/pipe.qif': not a regular "
                    "file\"}}"));
    EXPECT_TRUE(Has(log, "\"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": \"" + kWorkingFolderUri + "\"}}"));
    std::size_t results = 0;
    for (std::size_t at = log.find("\"ruleId\""); at != std::string::npos; at = log.find("\"ruleId\"", at + 1))
        ++results;
    EXPECT_EQ(results, 3u + 1u + 2u);  // the schema case's three diagnostics and finding, the two findings
}

// A finding's level follows its severity (info is a note); one without a
// severity is a warning. The exit code in the log follows --fail-on.
TEST(SarifReport, LevelsFollowTheSeverityAndTheExitCodeThePolicy)
{
    using batchtest::Finding;
    using qifvalidate::FindingSeverity;
    struct Row {
        const char* code;
        FindingSeverity severity;
        const char* level;
    };
    const Row rows[] = {{"F2", FindingSeverity::Error, "error"},
                        {"G-SU-EM", FindingSeverity::Warning, "warning"},
                        {"X-EX-SELF", FindingSeverity::Info, "note"}};
    for (const Row& row : rows) {
        qifvalidate::RunResults results;
        qifvalidate::FileResult file = batchtest::Valid("part.qif");
        qifvalidate::RuleFinding finding = Finding(FindingSection::Format, "3", row.code, "text", "/QIFDocument");
        finding.severity = row.severity;
        file.summary->findings.push_back(finding);
        file.summary->formatFindings = 1;
        results.files.push_back(file);
        const std::string log = SarifLog(results, "1", kWorkingFolder);
        EXPECT_TRUE(Has(log, std::string("\"ruleId\": \"") + row.code + "\", \"ruleIndex\": 3, \"level\": \"" +
                                 row.level + "\""))
            << log;
        EXPECT_TRUE(Has(log, std::string("\"severity\": \"") + qifvalidate::SeverityName(row.severity) + "\""));
        EXPECT_TRUE(Has(log, row.severity == FindingSeverity::Info ? "\"exitCode\": 0" : "\"exitCode\": 1"))
            << log;
        results.failOn = qifvalidate::FailOn::Never;
        EXPECT_TRUE(Has(SarifLog(results, "1", kWorkingFolder), "\"exitCode\": 0"));
        const std::string problems = batchtest::SarifValidatorMissing();
        if (problems.empty()) {
            EXPECT_EQ(SchemaProblems(log), "");
        }
    }
}

// A rule of a code the checks page lists carries the page's heading, what
// the check finds and how to fix it; another code only names its section.
TEST(SarifReport, RulesOfKnownChecksTellWhatTheyFindAndHowToFixIt)
{
    using batchtest::Finding;
    qifvalidate::RunResults results;
    qifvalidate::FileResult file = batchtest::Valid("part.qif");
    file.summary->findings = {Finding(FindingSection::Format, "3", "F2", "t", "/QIFDocument"),
                              Finding(FindingSection::Quality, "4", "Z-ZZ", "t", "/QIFDocument")};
    file.summary->formatFindings = 1;
    file.summary->qualityFindings = 1;
    results.files.push_back(file);
    const std::string log = SarifLog(results, "1", kWorkingFolder);
    EXPECT_TRUE(Has(log,
                    "{\"id\": \"F2\", \"shortDescription\": {\"text\": \"Count attribute n does not match\"}, "
                    "\"fullDescription\": {\"text\": \"@n different from the items it counts"))
        << log;
    EXPECT_TRUE(Has(log, "\"help\": {\"text\": \"Make n equal to the number of items the element holds"));
    EXPECT_TRUE(
        Has(log, "{\"id\": \"Z-ZZ\", \"shortDescription\": {\"text\": \"QIF rule check, quality section\"}}"))
        << log;
    if (batchtest::SarifValidatorMissing().empty()) {
        EXPECT_EQ(SchemaProblems(log), "");
    }
}

// Every rule of a code the checks page lists points at the page's anchor
// of that code (a range, S11–S15, at its first), below the build's checks
// page URI; the anchor is there.
TEST(SarifReport, EveryCheckRulePointsAtItsAnchorOnTheChecksPage)
{
    using batchtest::Finding;
    const std::string page = qifvalidate::ChecksDocument();
    const std::vector<qifvalidate::CatalogueEntry> entries = qifvalidate::ParseCatalogue(page);
    ASSERT_FALSE(entries.empty());
    qifvalidate::RunResults results;
    qifvalidate::FileResult file = batchtest::Valid("part.qif");
    for (const qifvalidate::CatalogueEntry& entry : entries)
        file.summary->findings.push_back(Finding(FindingSection::Format, "3", entry.code, "t", "/QIFDocument"));
    file.summary->formatFindings = file.summary->findings.size();
    results.files.push_back(file);
    const std::string log = SarifLog(results, "1", kWorkingFolder);
    const std::string base = qifvalidate::ChecksDocUrl();
    EXPECT_EQ(base.rfind("file:", 0) == 0 || base.find("://") != std::string::npos, true) << base;
    EXPECT_EQ(base.find('#'), std::string::npos) << base;
    for (const qifvalidate::CatalogueEntry& entry : entries) {
        const std::string start = "{\"id\": \"" + entry.code + "\"";
        std::string rule;
        for (const std::string& line : clitest::Lines(log))
            if (line.find(start) != std::string::npos) rule = line;
        ASSERT_FALSE(rule.empty()) << entry.code;
        const bool codeHasAnchor = Has(page, "<a id=\"" + entry.code + "\"></a>");
        const std::string anchor = codeHasAnchor ? entry.code : entry.anchors.front();
        EXPECT_TRUE(Has(rule, "\"helpUri\": \"" + base + "#" + anchor + "\"}")) << rule;
        EXPECT_TRUE(Has(page, "<a id=\"" + anchor + "\"></a>")) << entry.code;
        // Only a range has no anchor of its own.
        EXPECT_TRUE(codeHasAnchor || Has(entry.code, "\xe2\x80\x93")) << entry.code;
    }
    if (batchtest::SarifValidatorMissing().empty()) {
        EXPECT_EQ(SchemaProblems(log), "");
    }
}

// A document below the working folder is named relative to %SRCROOT%, even
// when the run was given its absolute path; one outside it, or in a folder
// whose name only starts like it, keeps its absolute URI.
TEST(SarifReport, FilesBelowTheWorkingFolderAreRelativeToSrcRoot)
{
#if defined(_WIN32)
    const std::string sep = "\\";
    const std::string outsideUri = "file:///C:/work/some%20dirt/b.qif";
    const std::string elsewhereUri = "file:///C:/other/c.qif";
#else
    const std::string sep = "/";
    const std::string outsideUri = "file:///work/some%20dirt/b.qif";
    const std::string elsewhereUri = "file:///other/c.qif";
#endif
    const std::string parent = kWorkingFolder.substr(0, kWorkingFolder.rfind(sep));
    qifvalidate::RunResults results;
    results.files = {batchtest::Valid(kWorkingFolder + sep + "models" + sep + "a.qif"),
                     batchtest::Valid(kWorkingFolder + "t" + sep + "b.qif"),
                     batchtest::Valid(parent.substr(0, parent.rfind(sep)) + sep + "other" + sep + "c.qif")};
    const std::string log = SarifLog(results, "1", kWorkingFolder);
    EXPECT_TRUE(Has(log, "{\"location\": {\"uri\": \"models/a.qif\", \"uriBaseId\": \"%SRCROOT%\"}}")) << log;
    EXPECT_TRUE(Has(log, "{\"location\": {\"uri\": \"" + outsideUri + "\"}}")) << log;
    EXPECT_TRUE(Has(log, "{\"location\": {\"uri\": \"" + elsewhereUri + "\"}}")) << log;
}

TEST(SarifReport, ValidAgainstTheSarifSchema)
{
    const std::string missing = batchtest::SarifValidatorMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    EXPECT_EQ(SchemaProblems(Log()), "");
    qifvalidate::RunResults empty;
    EXPECT_EQ(SchemaProblems(SarifLog(empty, "1", "/")), "");
}

// The validator must be able to say no, or the test above proves nothing.
TEST(SarifReport, SchemaCheckRefusesABrokenLog)
{
    const std::string missing = batchtest::SarifValidatorMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string log = Log();
    const std::string level = "\"level\": \"warning\"";
    log.replace(log.find(level), level.size(), "\"level\": \"loud\"");
    EXPECT_NE(SchemaProblems(log), "");
    std::string badUri = Log();
    const std::string uri = "\"uri\": \"models/ok.qif\"";
    ASSERT_NE(badUri.find(uri), std::string::npos);
    badUri.replace(badUri.find(uri), uri.size(), "\"uri\": \"models/o k.qif\"");
    EXPECT_NE(SchemaProblems(badUri), "");
}

}  // namespace
