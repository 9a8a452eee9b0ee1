// A batch with --html-pages: a page beside every report and an index that
// links them, with every name from the file system escaped.
#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "batch_html_pages.h"
#include "cli_test_support.h"
#include "command_line.h"
#include "exit_status.h"
#include "test_support.h"

using clitest::ProcessResult;
using clitest::RunQifValidate;
using testsupport::PathExists;
using testsupport::ReadFile;

namespace {

// Counts occurrences, overlapping ones included, because the search resumes one character after
// each match: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The href values of the index's links, percent-decoded: the paths below
// the report folder that a browser opens.
std::vector<std::string> LinkedPaths(const std::string& index)
{
    std::vector<std::string> paths;
    const std::string start = "<a href=\"";
    for (std::size_t at = index.find(start); at != std::string::npos; at = index.find(start, at + 1)) {
        const std::size_t begin = at + start.size();
        const std::string href = index.substr(begin, index.find('"', begin) - begin);
        std::string path;
        for (std::size_t i = 0; i < href.size(); ++i) {
            if (href[i] == '%' && i + 2 < href.size()) {
                path.push_back(static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                path.push_back(href[i]);
            }
        }
        paths.push_back(path);
    }
    return paths;
}

}  // namespace

TEST(BatchHtmlPages, EveryReportGetsItsPageAndTheIndexLinksThem)
{
    if (!testsupport::RealRuleChecksAvailable()) GTEST_SKIP() << "needs the assembled resources and xsltproc";
#if defined(_WIN32)
    // Windows file names hold no angle brackets; an ampersand must be
    // escaped too. The build's qif-validate.exe has no xsltproc.exe beside it.
    const std::string hostile = "R&D";
    const std::string escaped = "R&amp;D";
    const std::string percent = "R%26D";
    const std::vector<std::string> tools = {"--tools-dir", testsupport::RealToolsDir()};
#else
    const std::string hostile = "<script>x";
    const std::string escaped = "&lt;script&gt;";
    const std::string percent = "%3Cscript%3E";
    const std::vector<std::string> tools;
#endif
    testsupport::TempDir temp;
    ASSERT_EQ(::mkdir((temp / "in").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((temp / "in/sub").c_str(), 0755), 0);
    const std::string samples = testsupport::SamplesDir();
    testsupport::WriteFile(temp / ("in/" + hostile + ".qif"),
                           ReadFile(samples + "/SampleXSLTCheckInstanceFiles/check_y1_inch.QIF"));
    testsupport::WriteFile(temp / "in/clean.qif",
                           ReadFile(samples + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF"));
    testsupport::WriteFile(temp / "in/broken.qif", "not XML");
    testsupport::WriteFile(temp / "in/sub/nested.qif",
                           ReadFile(samples + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF"));

    std::vector<std::string> arguments = tools;
    const std::vector<std::string> batch = {"--report-dir", temp / "out", "--html-pages",
                                            "--jobs",       "2",          temp / "in"};
    arguments.insert(arguments.end(), batch.begin(), batch.end());
    const ProcessResult result = RunQifValidate(arguments);
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    const std::string index = ReadFile(temp / "out/index.html");
    EXPECT_EQ(Count(index, "<tr><td>"), 4u) << index;
    // Every link leads to its page: "./" and components joined by '/', on
    // Windows too, whose report paths hold '\\'.
    const std::vector<std::string> linked = LinkedPaths(index);
    EXPECT_EQ(linked.size(), 4u) << index;
    for (const std::string& path : linked) {
        ASSERT_EQ(path.compare(0, 2, "./"), 0) << path;
        EXPECT_EQ(path.find('\\'), std::string::npos) << path;
        EXPECT_NE(ReadFile(temp / ("out/" + path.substr(2))).find("<!DOCTYPE html>"), std::string::npos) << path;
    }
    EXPECT_NE(std::find(linked.begin(), linked.end(), "./sub/nested.qif.html"), linked.end()) << index;
    EXPECT_EQ(index.find(hostile), std::string::npos);
    EXPECT_NE(index.find(escaped), std::string::npos);
    EXPECT_NE(index.find(percent), std::string::npos);
    for (const std::string& page :
         {std::string("clean.qif.html"), std::string("broken.qif.html"), hostile + ".qif.html"})
        EXPECT_TRUE(PathExists(temp / ("out/" + page))) << page;
    EXPECT_NE(ReadFile(temp / "out/clean.qif.html").find("<!DOCTYPE html>"), std::string::npos);
}

TEST(BatchHtmlPages, PageNamesAndOptions)
{
    // Only the last extension is replaced, so the document's own ".QIF" stays. A name without an
    // extension gets ".html" added.
    EXPECT_EQ(qifvalidate::HtmlPageFor("out/sub/part.QIF.xml"), "out/sub/part.QIF.html");
    EXPECT_EQ(qifvalidate::HtmlPageFor("out/odd"), "out/odd.html");
    // With a single input and report the option is refused. The same option with "--report-dir" is
    // accepted below.
    EXPECT_EQ(qifvalidate::ParseCommandLine({"--html-pages", "a.qif", "r.xml"}).action,
              qifvalidate::Action::UsageError);
    const auto batch = qifvalidate::ParseCommandLine({"--report-dir", "out", "--html-pages", "in"});
    ASSERT_EQ(batch.action, qifvalidate::Action::Run);
    EXPECT_TRUE(batch.options.htmlPages);
}
