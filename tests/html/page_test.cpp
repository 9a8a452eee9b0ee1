#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <regex>

#include "html_report.h"
#include "report_limits.h"
#include "test_support.h"

using qifvalidate::HtmlItemKind;
using qifvalidate::HtmlReportInput;
using qifvalidate::HtmlReportItem;

namespace {

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A failed build is recorded with its error but doesn't stop the test; the checks that follow then
// run on whatever text was returned.
std::string Page(const HtmlReportInput& input)
{
    std::string page, error;
    EXPECT_TRUE(qifvalidate::BuildHtmlReport(input, page, error)) << error;
    return page;
}

}  // namespace

// Every text from the document and the report is untrusted.
TEST(HtmlPage, HostileTextsNeverBecomeMarkup)
{
    ORVEL_SKIP_ON_WINDOWS("the document's name holds '<' and '>', which no Windows file name can");
    testsupport::TempDir dir;
    const std::string name = dir / "<script>alert(1)<!--.qif";
    testsupport::WriteFile(name, "<QIFDocument>\n<!-- </script><script>alert(2)</script> -->\n</QIFDocument>\n");
    HtmlReportInput input;
    input.documentPath = name;
    input.verdict = "fails <b>";
    HtmlReportItem item;
    item.kind = HtmlItemKind::Quality;
    item.code = "\"><script>alert(3)</script>";
    item.message = "</td></tr></table><script>alert(4)</script>";
    item.nodePath = "/QIFDocument/<script>alert(5)</script>{1}";
    item.line = 2;
    input.items.push_back(item);
    input.counts.qualityFindings = 1;
    const std::string page = Page(input);
    // The page's own scripts only: the items, the model and the table's
    // script (no geometry, so no viewer).
    EXPECT_EQ(Count(page, "<script"), 3u) << page.substr(0, 3000);
    for (const char* raw : {"<script>alert(1)", "<script>alert(2)", "<script>alert(3)", "<script>alert(4)",
                            "<script>alert(5)", "<b>"})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    EXPECT_NE(page.find("&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos);  // the context line
    EXPECT_NE(page.find("&lt;/td&gt;&lt;/tr&gt;"), std::string::npos);
}

TEST(HtmlPage, ADocumentWithoutGeometrySaysSo)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "plan.qif", "<QIFDocument><Product/></QIFDocument>");
    HtmlReportInput input;
    input.documentPath = dir / "plan.qif";
    input.verdict = "is valid";
    const std::string page = Page(input);
    EXPECT_NE(page.find("data-state=\"no-geometry\""), std::string::npos);
    EXPECT_NE(page.find("the document has no B-rep edges"), std::string::npos);
    EXPECT_NE(page.find("id=\"no-items\""), std::string::npos);
    // Self-contained: nothing is loaded from anywhere.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

// Digits in the items' "kind" column of the page's data: one per item.
std::size_t ItemsInData(const std::string& page)
{
    const std::size_t at = page.find("\"kind\":\"");
    if (at == std::string::npos) return 0;
    const std::size_t first = at + 8;
    return page.find('"', first) - first;
}

// The script draws every row from the data; the markup holds the first
// rows, and without scripts the page says the rest are elsewhere.
TEST(HtmlPage, TheTableHoldsItemsUpToTheLimitAndSaysHowManyAreLeftOut)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "d.qif", "<QIFDocument/>");
    using qifvalidate::html::kMaxPageItems;
    using qifvalidate::html::kRowsInMarkup;
    struct Case {
        std::size_t items, inData, inMarkup;
        bool leftOutNotice, noScriptNotice;
    };
    for (const Case& c : {Case{kRowsInMarkup, kRowsInMarkup, kRowsInMarkup, false, false},
                          Case{kRowsInMarkup + 1, kRowsInMarkup + 1, kRowsInMarkup, false, true},
                          Case{kMaxPageItems, kMaxPageItems, kRowsInMarkup, false, true},
                          Case{kMaxPageItems + 1, kMaxPageItems, kRowsInMarkup, true, true}}) {
        HtmlReportInput input;
        input.documentPath = dir / "d.qif";
        input.items.resize(c.items);
        input.counts.errors = c.items;
        const std::string page = Page(input);
        EXPECT_EQ(ItemsInData(page), c.inData) << c.items;
        EXPECT_NE(page.find("data-rows=\"" + std::to_string(c.inData) + "\""), std::string::npos) << c.items;
        EXPECT_EQ(Count(page, "<tr tabindex"), c.inMarkup) << c.items;
        EXPECT_EQ(page.find("1 more are in the XML report only") != std::string::npos, c.leftOutNotice) << c.items;
        EXPECT_EQ(page.find("Without JavaScript the table shows the first") != std::string::npos, c.noScriptNotice)
            << c.items;
    }
}

// Items on nearby lines share their context: each document line is in the
// page's data once, however many items show it.
TEST(HtmlPage, EachContextLineIsInTheDataOnce)
{
    testsupport::TempDir dir;
    std::string document;
    // Context is shown only for well-formed XML: line 1 opens the root, line 12 closes it.
    for (int line = 1; line <= 12; ++line)
        document += std::string(line == 1 ? "<r>" : "") + "<l" + std::to_string(line) + "/>" +
                    (line == 12 ? "</r>" : "") + "\n";
    testsupport::WriteFile(dir / "d.qif", document);
    HtmlReportInput input;
    input.documentPath = dir / "d.qif";
    for (const std::uint64_t line : {9u, 2u, 3u, 9u}) {
        HtmlReportItem item;
        item.line = line;
        input.items.push_back(item);
    }
    const std::string page = Page(input);
    EXPECT_NE(page.find("\"lineNumbers\":[1,2,3,4,5,7,8,9,10,11]"), std::string::npos);
    for (int line = 1; line <= 11; ++line)
        EXPECT_EQ(Count(page, std::string(line == 1 ? "\"\\u003cr\\u003e" : "\"") + "\\u003cl" +
                                  std::to_string(line) + "/\\u003e\""),
                  line == 6 ? 0u : 1u)
            << line;
}

TEST(HtmlPage, ContextLinesAreEscapedAndCut)
{
    testsupport::TempDir dir;
    const std::string longLine(1000, 'z');
    testsupport::WriteFile(dir / "d.qif",
                           "<QIFDocument>\n<a>&lt;x&gt;</a>\n<b>" + longLine + "</b>\n</QIFDocument>\n");
    HtmlReportInput input;
    input.documentPath = dir / "d.qif";
    HtmlReportItem item;
    item.line = 3;
    input.items.push_back(item);
    const std::string page = Page(input);
    EXPECT_NE(page.find("&amp;lt;x&amp;gt;"), std::string::npos);  // line 2, shown as written
    EXPECT_EQ(page.find(longLine), std::string::npos);
    EXPECT_NE(page.find(std::string(197, 'z') + "\xE2\x80\xA6"), std::string::npos);
    EXPECT_NE(page.find("class=\"hit\""), std::string::npos);
}

TEST(HtmlPage, ThePageNeverReplacesTheDocument)
{
    testsupport::TempDir dir;
    const std::string document = dir / "d.qif";
    testsupport::WriteFile(document, "<QIFDocument/>");
    // A hard link is the same file under an unrelated name, with no link to follow. Comparing
    // paths can't find it; comparing the files can.
    ASSERT_EQ(link(document.c_str(), (dir / "hard.html").c_str()), 0);
#if defined(_WIN32)
    // No Unix symbolic links on Windows (Wine shows them as the files they lead to).
    const std::vector<std::string> targets{document, dir / "hard.html", dir / "./d.qif"};
#else
    ASSERT_EQ(symlink(document.c_str(), (dir / "soft.html").c_str()), 0);
    const std::vector<std::string> targets{document, dir / "hard.html", dir / "soft.html", dir / "./d.qif"};
#endif
    for (const std::string& target : targets) {
        HtmlReportInput input;
        input.documentPath = document;
        std::string error;
        EXPECT_FALSE(qifvalidate::WriteHtmlReport(input, target, error)) << target;
        EXPECT_NE(error.find("would replace the document"), std::string::npos) << error;
        EXPECT_EQ(testsupport::ReadFile(document), "<QIFDocument/>");
    }
}

TEST(HtmlPage, WritingReplacesAnOldPageWholeAndLeavesNoTemporaryFile)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "d.qif", "<QIFDocument/>");
    testsupport::WriteFile(dir / "p.html", "old");
    HtmlReportInput input;
    input.documentPath = dir / "d.qif";
    std::string error;
    ASSERT_TRUE(qifvalidate::WriteHtmlReport(input, dir / "p.html", error)) << error;
    // The doctype is 15 characters long, so this compares just the start of the page.
    EXPECT_EQ(testsupport::ReadFile(dir / "p.html").compare(0, 15, "<!DOCTYPE html>"), 0);
    // The folder doesn't exist, so the write must fail; the count below also covers what this
    // failed attempt might have left.
    EXPECT_FALSE(qifvalidate::WriteHtmlReport(input, dir / "missing-folder/p.html", error));
    std::size_t entries = 0;
    // If the folder can't be opened the loop doesn't run, the count stays 0 and the final check
    // fails.
    for (DIR* d = opendir(dir.path().c_str()); d;) {
        dirent* e = readdir(d);
        if (!e) {
            closedir(d);
            break;
        }
        // Leaves out "." and "..", which readdir lists too.
        if (e->d_name[0] != '.') ++entries;
    }
    // The document and the page.
    EXPECT_EQ(entries, 2u);
}
