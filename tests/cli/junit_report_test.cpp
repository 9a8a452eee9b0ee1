// JUnit XML from the results: its structure, its escaping, its limit, and
// what a real JUnit reader (Debian's python3-junitparser) makes of it.
#include <gtest/gtest.h>

#include "batch_model_fixture.h"
#include "batch_test_support.h"
#include "cli_test_support.h"
#include "junit_report.h"
#include "test_support.h"

namespace {

using qifvalidate::JUnitXml;
using qifvalidate::kMaxJUnitLinesPerCase;
using testsupport::Attribute;
using testsupport::Child;
using testsupport::ChildElements;
using testsupport::TextContent;
using testsupport::XmlFile;

TEST(JUnitReport, OneCasePerDocumentWithFailuresAndErrors)
{
    const std::string xml = JUnitXml(batchtest::EveryOutcome());
    const auto file = XmlFile::FromString(xml);
    ASSERT_TRUE(file && file->ok()) << xml;
    const auto* suites = file->root();
    EXPECT_EQ(Attribute(suites, "tests"), "4");
    EXPECT_EQ(Attribute(suites, "failures"), "2");
    EXPECT_EQ(Attribute(suites, "errors"), "1");
    const auto* suite = Child(suites, "testsuite");
    ASSERT_NE(suite, nullptr);
    const auto cases = ChildElements(suite, "testcase");
    ASSERT_EQ(cases.size(), 4u);

    EXPECT_EQ(Attribute(cases[0], "name"), "models/ok.qif");
    EXPECT_EQ(Child(cases[0], "failure"), nullptr);
    EXPECT_EQ(TextContent(Child(cases[0], "system-out")), "report: out/models/ok.qif.xml\n");

    const auto* findings = Child(cases[1], "failure");
    ASSERT_NE(findings, nullptr);
    EXPECT_EQ(Attribute(findings, "type"), "rule-check");
    EXPECT_EQ(Attribute(findings, "message"), "models/edges.qif:120: quality: Over-used edge (G-SH-NM) "
                                              "[/QIFDocument/Product/Edge[3]{204}] (and 1 more)");

    const auto* schema = Child(cases[2], "failure");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(Attribute(schema, "type"), "schema");
    const std::vector<std::string> lines = clitest::Lines(TextContent(schema));
    ASSERT_EQ(lines.size(),
              4u);  // the error, the fatal error (two lines: its message has a line break), the finding
    EXPECT_NE(lines[0].find(":24:54: error: value 'MAYBE' not in enumeration"), std::string::npos);
    // The warning fails nothing; it is shown beside the report's path.
    EXPECT_NE(TextContent(Child(cases[2], "system-out")).find(":3:7: warning: a warning"), std::string::npos);

    const auto* error = Child(cases[3], "error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Attribute(error, "type"), "run");
    EXPECT_EQ(Attribute(error, "message"), "no report written: the rule-check tool printed nothing");
    EXPECT_EQ(TextContent(Child(cases[3], "system-err")).rfind("No root node in xsltproc.exe\nparser error", 0),
              0u);
}

TEST(JUnitReport, HostileTextArrivesEscapedAndWellFormed)
{
    const std::string xml = JUnitXml(batchtest::EveryOutcome());
    const auto file = XmlFile::FromString(xml);
    ASSERT_TRUE(file && file->ok());
    const auto cases = ChildElements(Child(file->root(), "testsuite"), "testcase");
    // Markup and quotes come back as they were; the control character and
    // the stray byte, which XML cannot hold, as U+FFFD.
    EXPECT_EQ(Attribute(cases[2], "name"), "we<ird>&\"'\xEF\xBF\xBD\xEF\xBF\xBD]]>.qif");
    EXPECT_NE(
        TextContent(Child(cases[2], "failure")).find("bad \"value\" <&> \xEF\xBF\xBD\xEF\xBF\xBD ]]> \\ end"),
        std::string::npos);
}

// One case's failure text holds kMaxJUnitLinesPerCase problem lines; past
// that, one line says how many more the report holds.
TEST(JUnitReport, LinesPerCaseAtTheLimit)
{
    // The two counts lie on either side of the cut: at the limit each finding gets its line, and
    // one more brings in the closing line.
    for (const std::size_t count : {kMaxJUnitLinesPerCase, kMaxJUnitLinesPerCase + 1}) {
        qifvalidate::RunResults results;
        results.files = {batchtest::Valid("many.qif")};
        auto& summary = *results.files[0].summary;
        // The count and the list are separate fields of the summary, so both are filled here and
        // must agree.
        summary.formatFindings = count;
        for (std::size_t i = 0; i < count; ++i)
            summary.findings.push_back(
                batchtest::Finding(qifvalidate::FindingSection::Format, std::to_string(i + 1), "", "finding", ""));
        const auto file = XmlFile::FromString(JUnitXml(results));
        ASSERT_TRUE(file && file->ok());
        const auto* failure = Child(ChildElements(Child(file->root(), "testsuite"), "testcase")[0], "failure");
        const std::vector<std::string> lines = clitest::Lines(TextContent(failure));
        if (count == kMaxJUnitLinesPerCase) {
            EXPECT_EQ(lines.size(), count);
            // The findings are numbered from 1, so a last line of 1000 also pins the limit itself
            // at 1000.
            EXPECT_EQ(lines.back(), "many.qif:1000: format: finding");
        } else {
            // 1001 findings give 1001 lines too: 1000 findings and the line that stands for the
            // one left out.
            EXPECT_EQ(lines.size(), kMaxJUnitLinesPerCase + 1);
            EXPECT_EQ(lines.back(), "1 more; the report out/many.qif.xml holds them all");
        }
        // The message counts the findings themselves, not the lines shown, so the limit does not
        // touch it: "and 999 more" at the limit, "and 1000 more" past it.
        EXPECT_EQ(Attribute(failure, "message"),
                  "many.qif:1: format: finding (and " + std::to_string(count - 1) + " more)");
    }
}

TEST(JUnitReport, RealReaderSeesEveryCase)
{
    const std::string missing = batchtest::JUnitReaderMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const testsupport::TempDir temp;
    testsupport::WriteFile(temp / "junit.xml", JUnitXml(batchtest::EveryOutcome()));
    const batchtest::ScriptResult read = batchtest::RunChecker("junit_reader_check.py", {temp / "junit.xml"});
    ASSERT_EQ(read.status, 0) << read.output;
    const std::vector<std::string> lines = clitest::Lines(read.output);
    ASSERT_EQ(lines.size(), 5u) << read.output;
    EXPECT_EQ(lines[0], "suite qif-validate tests=4 failures=2 errors=1");
    EXPECT_EQ(lines[1], "case models/ok.qif: passed");
    EXPECT_EQ(lines[2].rfind("case models/edges.qif: failure: models/edges.qif:120: quality: Over-used edge", 0),
              0u);
    EXPECT_NE(lines[3].find(": failure: "), std::string::npos);
    EXPECT_EQ(lines[4],
              "case /abs/broken model.qif: error: no report written: the rule-check tool printed nothing");
}

}  // namespace
