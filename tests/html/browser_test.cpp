// The pages in a real browser: headless Chromium opens pages built from
// real documents and real reports, and the tests read what it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include <unistd.h>

#include "browser_session.h"
#include "html_report.h"
#include "test_support.h"

using testsupport::Child;
using testsupport::ChildElements;
using testsupport::TextContent;

namespace {

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The report's diagnostics and findings, read independently of the page
// builder: messages in report order.
std::vector<std::string> ReportMessages(const std::string& reportPath)
{
    testsupport::XmlFile report(reportPath);
    std::vector<std::string> messages;
    if (!report.ok()) return messages;
    xercesc::DOMElement* xsd = Child(report.root(), "XSDValidation");
    for (const char* list : {"Warnings", "Errors", "FatalErrors"})
        for (xercesc::DOMElement* e : ChildElements(Child(xsd, list), "SaxParserException"))
            messages.push_back(Trim(TextContent(e)));
    xercesc::DOMElement* xslt = Child(report.root(), "XSLTValidation");
    for (const char* section : {"CheckFormat", "CheckQuality", "CheckSemantic"})
        for (xercesc::DOMElement* e : ChildElements(Child(xslt, section))) {
            xercesc::DOMElement* text = Child(e, "Report");
            messages.push_back(Trim(TextContent(text ? text : e)));
        }
    return messages;
}

std::string SamplePath(const std::string& relative) { return testsupport::SamplesDir() + "/" + relative; }

// Document + real report + page, in `dir`.
std::string BuildPage(const testsupport::TempDir& dir, const std::string& document, const std::string& stem,
                      std::string* reportOut = nullptr, const std::string& shownName = "")
{
    const std::string report = dir / (stem + ".xml");
    const std::string page = dir / (stem + ".html");
    EXPECT_TRUE(htmltest::ValidateToReport(document, report)) << document;
    qifvalidate::HtmlReportInput input;
    input.documentPath = document;
    input.documentName = shownName;
    std::string error;
    EXPECT_TRUE(qifvalidate::ReadHtmlReportItems(report, input, error)) << error;
    EXPECT_TRUE(qifvalidate::WriteHtmlReport(input, page, error)) << error;
    if (reportOut) *reportOut = report;
    return page;
}

#define SKIP_WITHOUT_BROWSER()                                                                                    \
    do {                                                                                                          \
        const std::string reason = htmltest::BrowserUnavailableReason();                                          \
        if (!reason.empty()) GTEST_SKIP() << reason;                                                              \
    } while (0)

void ExpectCleanPage(const htmltest::PageView& view)
{
    EXPECT_EQ(view.Number("consoleErrorsCount"), 0) << testing::PrintToString(view.All("consoleErrors"));
    EXPECT_EQ(view.Number("requestsCount"), 0) << testing::PrintToString(view.All("requests"));
    EXPECT_EQ(view.Number("dialogs"), 0);
}

}  // namespace

// The two pages CONTRIBUTING.md names (the README shows one): screenshots kept in the build tree.
TEST(HtmlBrowser, NistModelAndCheckSampleRenderWithTheirEdgesAndFindings)
{
    SKIP_WITHOUT_BROWSER();
    testsupport::TempDir dir;
    std::string nistReport, checkReport;
    const std::string nist =
        BuildPage(dir, SamplePath("NISTmodels/nist_ftc_08_asme1_ap242-1.qif"), "nist_ftc_08", &nistReport);
    const std::string check = BuildPage(dir, SamplePath("SampleXSLTCheckInstanceFiles/check_y1_inch.QIF"),
                                        "check_y1_inch", &checkReport);
    std::string log;
    const auto views =
        htmltest::ViewPages({nist, check}, {"--click", "--screenshot-dir", htmltest::ArtefactDir()}, log);
    ASSERT_EQ(views.size(), 2u) << log;

    const htmltest::PageView& n = views[0];
    ExpectCleanPage(n);
    EXPECT_EQ(n.One("state"), "ready") << n.One("status");
    // Every edge of the model is a segment, a circular arc or a NURBS curve.
    EXPECT_EQ(n.Number("edgesDrawn"), 863);
    EXPECT_EQ(n.Number("notDrawn"), 0);
    EXPECT_EQ(n.All("messages"), ReportMessages(nistReport));
    // Its second body is hidden: drawn faintly, and can be switched off.
    EXPECT_GT(n.Number("edgesHidden"), 0);
    EXPECT_EQ(n.One("hiddenShown"), "false");

    const htmltest::PageView& c = views[1];
    ExpectCleanPage(c);
    EXPECT_EQ(c.One("state"), "ready");
    EXPECT_EQ(c.All("messages"), ReportMessages(checkReport));
    EXPECT_EQ(c.Number("rows"), 7);
    // Six edges; the one on the NURBS curve whose knots do not match its
    // control points is named as not drawn.
    EXPECT_EQ(c.Number("edgesDrawn"), 5);
    EXPECT_EQ(c.Number("notDrawn"), 1);
    // Three edges are named by findings (the over-used edge 225 among
    // them); 225 is focused by its row, and selects its row when clicked in
    // the view.
    EXPECT_EQ(c.Number("edgesHighlighted"), 3);
    EXPECT_EQ(c.One("expectedFocus"), "225");
    EXPECT_EQ(c.One("focusedId"), "225");
    EXPECT_EQ(c.One("selectedFromView"), c.One("clickedItem"));
    EXPECT_TRUE(testsupport::PathExists(htmltest::ArtefactDir() + "/nist_ftc_08.png"));
    EXPECT_TRUE(testsupport::PathExists(htmltest::ArtefactDir() + "/check_y1_inch.png"));
}

// The real tool finds nothing in the NIST model, so this report is written
// by hand: findings on edges, a face, a vertex and a body of a 863-edge
// model, one text holding markup, all highlighted and clickable.
TEST(HtmlBrowser, FindingsOnALargeModelAreHighlightedAndHostileTextStaysText)
{
    SKIP_WITHOUT_BROWSER();
    testsupport::TempDir dir;
    const std::string document = SamplePath("NISTmodels/nist_ftc_08_asme1_ap242-1.qif");
    const std::string report = dir / "report.xml";
    testsupport::WriteFile(
        report,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qif_validation><XSDValidation>"
        "<Warnings count=\"1\"><SaxParserException line=\"3\" column=\"1\">&lt;script&gt;alert(1)&lt;/script&gt;"
        "</SaxParserException></Warnings><Errors count=\"0\"/><FatalErrors count=\"0\"/></XSDValidation>"
        "<XSLTValidation><CheckFormat/><CheckQuality>"
        "<Error code=\"G-SH-NM\" line=\"26054\"><Report>Over-used edge (G-SH-NM): id=42 &lt;/script&gt;&lt;img "
        "src=x onerror=alert(2)&gt;</Report>"
        "<Node>/QIFDocument/Product/TopologySet/EdgeSet/Edge{42}</Node></Error>"
        "<Error><Report>Over-used edge (G-SH-NM): "
        "id=46</Report><Node>/QIFDocument/Product/TopologySet/EdgeSet/Edge[2]</Node></Error>"
        "<Error><Report>face "
        "finding</Report><Node>/QIFDocument/Product/TopologySet/FaceSet/Face{86}</Node></Error>"
        "<Error><Report>vertex "
        "finding</Report><Node>/QIFDocument/Product/TopologySet/VertexSet/Vertex{38}</Node></Error>"
        "</CheckQuality><CheckSemantic/></XSLTValidation></qif_validation>\n");
    // A file name is untrusted text too.
    const std::string hostileName = dir / "<script>alert(3)<!--x.qif";
    ASSERT_EQ(symlink(document.c_str(), hostileName.c_str()), 0);
    qifvalidate::HtmlReportInput input;
    input.documentPath = hostileName;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(report, input, error)) << error;
    const std::string page = dir / "large.html";
    ASSERT_TRUE(qifvalidate::WriteHtmlReport(input, page, error)) << error;

    std::string log;
    const auto views = htmltest::ViewPages({page}, {"--click"}, log);
    ASSERT_EQ(views.size(), 1u) << log;
    const htmltest::PageView& v = views[0];
    ExpectCleanPage(v);
    EXPECT_EQ(v.Number("scripts"), 4);  // the items, the model, the table's, the view's: none from the text
    EXPECT_EQ(v.One("heading"), hostileName);
    EXPECT_EQ(v.All("messages"), ReportMessages(report));
    EXPECT_EQ(v.Number("edgesDrawn"), 863);
    EXPECT_EQ(v.Number("namedCount"), 4);
    // Edges 42 and 46, the face's boundary edges, and the vertex's edges.
    EXPECT_GT(v.Number("edgesHighlighted"), 2);
    EXPECT_EQ(v.Number("edgesHighlighted"), v.Number("expectedHighlighted"));
    // The vertex is marked where its point is.
    EXPECT_EQ(v.Number("marks"), 1);
    EXPECT_EQ(v.One("focusedId"), "42");
    EXPECT_EQ(v.One("pickedEdgeId"), "42");
    EXPECT_EQ(v.One("selectedFromView"), v.One("clickedItem"));
    // Sorted by line (no line first), filtered to the four quality findings.
    EXPECT_EQ(v.One("sortedAria"), "ascending");
    EXPECT_EQ(v.One("linesAfterSort"), "0,0,0,3,26054");
    EXPECT_EQ(v.Number("shownQuality"), 4);
}

TEST(HtmlBrowser, WithoutWebGLThePageSaysSoAndTheTableStillWorks)
{
    SKIP_WITHOUT_BROWSER();
    testsupport::TempDir dir;
    std::string report;
    const std::string page =
        BuildPage(dir, SamplePath("SampleXSLTCheckInstanceFiles/check_y1_inch.QIF"), "y1", &report);
    std::string log;
    const auto views = htmltest::ViewPages({page}, {"--no-webgl"}, log);
    ASSERT_EQ(views.size(), 1u) << log;
    ExpectCleanPage(views[0]);
    EXPECT_EQ(views[0].One("state"), "no-webgl");
    EXPECT_NE(views[0].One("status").find("no WebGL"), std::string::npos);
    EXPECT_EQ(views[0].All("messages"), ReportMessages(report));
}

// Every public sample gets a page that opens without errors and lists
// exactly its report's items; documents with B-rep get the 3D view.
TEST(HtmlBrowser, APageForEverySampleRenders)
{
    SKIP_WITHOUT_BROWSER();
    const std::vector<std::string> samples = testsupport::SampleDocuments();
    ASSERT_EQ(samples.size(), 58u);
    testsupport::TempDir dir;
    std::vector<std::string> pages(samples.size()), reports(samples.size());
    // The reports come from qif-validate processes, four at a time; the
    // pages are built here, on one thread, as the XML library needs.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < samples.size(); i = next++) {
                reports[i] = dir / (std::to_string(i) + ".xml");
                if (!htmltest::ValidateToReport(samples[i], reports[i])) ++failures;
            }
        });
    }
    for (std::thread& t : workers) t.join();
    ASSERT_EQ(failures.load(), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        pages[i] = dir / (std::to_string(i) + ".html");
        qifvalidate::HtmlReportInput input;
        input.documentPath = samples[i];
        std::string error;
        ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(reports[i], input, error)) << error;
        ASSERT_TRUE(qifvalidate::WriteHtmlReport(input, pages[i], error)) << error;
    }
    std::string log;
    const auto views = htmltest::ViewPages(pages, {}, log);
    ASSERT_EQ(views.size(), samples.size()) << log;
    std::size_t withModel = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        const htmltest::PageView& v = views[i];
        ExpectCleanPage(v);
        const std::string state = v.One("state");
        EXPECT_TRUE(state == "ready" || state == "no-geometry") << state << ": " << v.One("status");
        EXPECT_EQ(v.All("messages"), ReportMessages(reports[i]));
        // Every curve of the NIST models is sampled.
        if (samples[i].find("/NISTmodels/") != std::string::npos) {
            EXPECT_EQ(v.Number("notDrawn"), 0);
        }
        if (state == "ready") {
            ++withModel;
            EXPECT_EQ(v.Number("edgesDrawn"), v.Number("expectedEdges"));
            EXPECT_EQ(v.Number("edgesHighlighted"), v.Number("expectedHighlighted"));
        }
    }
    // The six NIST models, four rule-check samples and the measuring
    // device's working volume.
    EXPECT_EQ(withModel, 11u);
}

// A report far longer than a screen: the table draws only the rows near the
// screen, yet the last one is reached by scrolling and by keys, found by a
// search, and a click on it focuses its element in the view.
TEST(HtmlBrowser, ARowFarDownALongTableIsReachableAndSelectsItsElement)
{
    SKIP_WITHOUT_BROWSER();
    testsupport::TempDir dir;
    const std::string document = SamplePath("NISTmodels/nist_ftc_08_asme1_ap242-1.qif");
    const std::size_t items = 5000, edges = 863;
    std::string findings;
    // Every third finding has a line, and so a row taller by its context.
    for (std::size_t i = 0; i < items; ++i)
        findings += "<Error" + (i % 3 ? std::string() : " line=\"" + std::to_string(i + 10) + "\"") +
                    "><Report>far finding " + std::to_string(i) +
                    " end</Report><Node>/QIFDocument/Product/"
                    "TopologySet/EdgeSet/Edge[" +
                    std::to_string(i % edges + 1) + "]</Node></Error>";
    const std::string report = dir / "report.xml";
    testsupport::WriteFile(
        report,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qif_validation><XSDValidation><Warnings count=\"0\"/>"
        "<Errors count=\"0\"/><FatalErrors "
        "count=\"0\"/></XSDValidation><XSLTValidation><CheckFormat/><CheckQuality>" +
            findings + "</CheckQuality><CheckSemantic/></XSLTValidation></qif_validation>\n");
    qifvalidate::HtmlReportInput input;
    input.documentPath = document;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadHtmlReportItems(report, input, error)) << error;
    const std::string page = dir / "long.html";
    ASSERT_TRUE(qifvalidate::WriteHtmlReport(input, page, error)) << error;

    std::string log;
    const auto views = htmltest::ViewPages({page}, {"--far"}, log);
    ASSERT_EQ(views.size(), 1u) << log;
    const htmltest::PageView& v = views[0];
    ExpectCleanPage(v);
    ASSERT_EQ(v.One("state"), "ready") << v.One("status");
    // Scrolling through shows every row once, in order.
    EXPECT_EQ(v.All("messages"), ReportMessages(report));
    EXPECT_LT(v.Number("drawnMost"), 1000);
    EXPECT_EQ(v.Number("uncovered"), 0);
    EXPECT_EQ(v.Number("sortedRows"), static_cast<long>(items));
    EXPECT_EQ(v.Number("sortedUncovered"), 0);
    EXPECT_EQ(v.One("sortedFirstLines"), "5008,5005,5002");
    const std::string last = std::to_string(items - 1);
    EXPECT_EQ(v.One("farReachedByScrolling"), "true");
    EXPECT_LT(v.Number("farDrawnRows"), 1000);
    EXPECT_EQ(v.One("farSelected"), last);
    EXPECT_FALSE(v.One("farElementId").empty());
    EXPECT_EQ(v.One("farFocusedId"), v.One("farElementId"));
    EXPECT_EQ(v.One("focusAfterDown"), "1");
    EXPECT_EQ(v.One("focusAfterEnd"), last);
    EXPECT_EQ(v.One("selectedByKeys"), std::to_string(items - 2));
    EXPECT_EQ(v.One("selectedByKeysOnScreen"), "true");
    EXPECT_EQ(v.Number("farSearchShown"), 1);
    EXPECT_EQ(v.One("farSearchRow"), last);
}
