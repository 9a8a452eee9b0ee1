#include <gtest/gtest.h>

#include "html_report.h"
#include "report_limits.h"
#include "test_support.h"

using qifvalidate::HtmlItemKind;
using qifvalidate::HtmlReportInput;

namespace {

std::string Report(const std::string& warnings, const std::string& quality, const std::string& format = "")
{
    return "<?xml version=\"1.0\"?>\n<qif_validation><XSDValidation><Warnings count=\"1\">" + warnings +
           "</Warnings><Errors count=\"0\"/><FatalErrors "
           "count=\"0\"/></XSDValidation><XSLTValidation><CheckFormat>" +
           format + "</CheckFormat><CheckQuality>" + quality +
           "</CheckQuality><CheckSemantic/></XSLTValidation></qif_validation>";
}

}  // namespace

TEST(HtmlReportItems, ShowsADiagnosticsNoteBesideItsMessageAndIgnoresOneOnAFinding)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(
        dir / "r.xml",
        Report("<SaxParserException line=\"3\" column=\"4\" note=\"the file is empty\">invalid document "
               "structure</SaxParserException>",
               "<Error note=\"not a diagnostic\"><Report>Over-used edge (G-SH-NM): id=5</Report></Error>"));
    HtmlReportInput input;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(dir / "r.xml", input, error)) << error;
    ASSERT_EQ(input.items.size(), 2u);
    EXPECT_EQ(input.items[0].message, "invalid document structure; note: the file is empty");
    EXPECT_EQ(input.items[1].message, "Over-used edge (G-SH-NM): id=5");
}

TEST(HtmlReportItems, ReadsDiagnosticsAndFindingsWithOrWithoutLineAndCode)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(
        dir / "r.xml",
        Report("<SaxParserException line=\"7\" column=\"9\"> a warning </SaxParserException>",
               "<Error code=\"X-1\" line=\"12\"><Report>Over-used edge (G-SH-NM): "
               "id=5</Report><Node>/Q/Edge[1]{5}</Node></Error>"
               "<Error><Report>Over-used edge (G-SH-NM): id=6</Report><Node>/Q/Edge[2]{6}</Node></Error>"
               "<Error><Report>no code here (lower-case)</Report></Error>"));
    HtmlReportInput input;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(dir / "r.xml", input, error)) << error;
    ASSERT_EQ(input.items.size(), 4u);
    EXPECT_EQ(input.items[0].kind, HtmlItemKind::SchemaWarning);
    EXPECT_EQ(input.items[0].message, "a warning");
    EXPECT_EQ(input.items[0].line, 7u);
    EXPECT_EQ(input.items[0].column, 9u);
    EXPECT_EQ(input.items[1].code, "X-1");  // the attribute wins over the message
    EXPECT_EQ(input.items[1].line, 12u);
    EXPECT_EQ(input.items[1].nodePath, "/Q/Edge[1]{5}");
    EXPECT_EQ(input.items[2].code, "G-SH-NM");
    EXPECT_EQ(input.items[2].line, 0u);
    EXPECT_EQ(input.items[3].code, "");
    EXPECT_EQ(input.counts.warnings, 1u);
    EXPECT_EQ(input.counts.qualityFindings, 3u);
    // Valid against the schema: findings do not make it fail to validate.
    EXPECT_EQ(input.verdict, "is valid with findings");
}

// Its line and path are in another file: the page shows neither this
// document's lines nor one of its elements for it.
TEST(HtmlReportItems, AFindingOfALinkedDocumentIsLabelledWithThatDocument)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(
        dir / "r.xml",
        Report("", "",
               "<Error check=\"F2\" code=\"F2\" depth=\"1\" document=\"sub/plan.QIF\" line=\"22\">"
               "<Report>n(5) != nElem(2)</Report><Node>/QIFDocument/Characteristics</Node></Error>"));
    HtmlReportInput input;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(dir / "r.xml", input, error)) << error;
    ASSERT_EQ(input.items.size(), 1u);
    EXPECT_EQ(input.items[0].message, "[sub/plan.QIF] n(5) != nElem(2)");
    EXPECT_EQ(input.items[0].line, 0u);
    EXPECT_EQ(input.items[0].nodePath, "sub/plan.QIF:/QIFDocument/Characteristics");
    EXPECT_EQ(input.counts.formatFindings, 1u);
}

TEST(HtmlReportItems, ACleanReportValidates)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "r.xml", Report("", ""));
    HtmlReportInput input;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(dir / "r.xml", input, error)) << error;
    EXPECT_TRUE(input.items.empty());
    EXPECT_EQ(input.verdict, "is valid");
}

TEST(HtmlReportItems, OtherFilesAreRefused)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not XML", "hello"},
        {"other root", "<x/>"},
        {"a section missing",
         "<qif_validation><XSDValidation><Warnings/><Errors/></XSDValidation></qif_validation>"},
        {"entity", "<!DOCTYPE q [<!ENTITY e SYSTEM \"/etc/passwd\">]><qif_validation>&e;</qif_validation>"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::WriteFile(dir / "r.xml", c.text);
        HtmlReportInput input;
        std::string error;
        EXPECT_FALSE(qifvalidate::ReadHtmlReportItems(dir / "r.xml", input, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(HtmlReportItems, LongTextsAreCutAtTheLimit)
{
    testsupport::TempDir dir;
    const std::string longText(qifvalidate::html::kMaxItemTextBytes + 100, 'm');
    testsupport::WriteFile(dir / "r.xml", Report("", "<Error><Report>" + longText + "</Report></Error>"));
    HtmlReportInput input;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(dir / "r.xml", input, error)) << error;
    // The letter is one byte, so the kept text fills the limit exactly, 100 bytes fewer than were
    // written.
    EXPECT_EQ(input.items.at(0).message.size(), qifvalidate::html::kMaxItemTextBytes);
}

// The tests run in the C locale: a UTF-8 name must open all the same.
TEST(HtmlReportItems, ReportAndDocumentPathsAreUtf8WhateverTheLocale)
{
    testsupport::TempDir dir;
    const std::string report = dir / "rapport-\xC3\xA9t\xC3\xA9.xml";
    const std::string document = dir / "pi\xC3\xA8"
                                       "ce.qif";
    testsupport::WriteFile(report, Report("", "<Error><Report>r</Report></Error>"));
    testsupport::WriteFile(document, "<QIFDocument/>\n");
    HtmlReportInput input;
    input.documentPath = document;
    std::string error, page;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(report, input, error)) << error;
    EXPECT_EQ(input.items.size(), 1u);
    ASSERT_TRUE(qifvalidate::BuildHtmlReport(input, page, error)) << error;
    EXPECT_NE(page.find("the document has no B-rep edges"), std::string::npos);
}
