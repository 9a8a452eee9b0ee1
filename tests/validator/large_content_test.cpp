// Real point clouds hold text and attribute values far beyond libxml2's
// default limits; such documents are rule-checked, not refused.
#include <string>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using testsupport::StdoutCapture;
using validatortest::ReadReport;

TEST(LargeContent, AFiftyMegabyteTextNodeAndATwelveMegabyteAttributeAreRuleChecked)
{
    if (!testsupport::RealRuleChecksAvailable()) GTEST_SKIP() << "needs the assembled resources and xsltproc";
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/Plans/simplePlan.QIF");
    std::string points;
    points.reserve(51u << 20);
    while (points.size() < (50u << 20)) points += "1.25 2.5 3.75 ";
    text.replace(text.find("<Name>SOLIDWORKS 2016</Name>"), 28, "<Name>" + points + "</Name>");
    // An attribute the schema does not declare: one schema error, no more.
    text.replace(text.find("<Name>Origin International"), 6,
                 "<Name Note=\"" + std::string(12u << 20, 'x') + "\">");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "cloud.qif", text);

    StdoutCapture out;
    QIFValidator validator((dir / "cloud.qif").c_str(), (dir / "report.xml").c_str(),
                           testsupport::RealToolsDir().c_str(), testsupport::ResourcesDir().c_str());
    EXPECT_TRUE(validator.Validate());
    EXPECT_EQ(out.Finish(), "");
    const auto counts = ReadReport(dir / "report.xml");
    ASSERT_TRUE(counts.parsed);
    EXPECT_TRUE(counts.hasRuleCheckSection);
    EXPECT_EQ(counts.errors, "1");
    EXPECT_EQ(counts.fatalErrors, "0");
    EXPECT_EQ(testsupport::ReadFile(dir / "report.xml").find("were not run"), std::string::npos);
}

namespace {

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

// Every unused vertex is a quality finding, and every step from the tool's
// output to the written report is linear in their number: at 40,000 a cost
// that grew with their square took minutes after the tool was done.
TEST(LargeContent, FortyThousandUnusedVerticesAreAllInTheReport)
{
    if (!testsupport::RealRuleChecksAvailable()) GTEST_SKIP() << "needs the assembled resources and xsltproc";
    constexpr unsigned kVertices = 40000;
    // Vertex ids 2 .. kVertices + 1, all at point 1, on no edge.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\" versionQIF=\"3.0.0\" idMax=\"" +
                       std::to_string(kVertices + 1) +
                       "\">\n<QPId>7f3e9a4c-1b2d-4e5f-8a9b-0c1d2e3f4a5b</QPId>\n<Product><GeometrySet><PointSet "
                       "n=\"1\"><Point id=\"1\"><XYZ>0 0 0</XYZ></Point></PointSet></GeometrySet><TopologySet>"
                       "<VertexSet n=\"" +
                       std::to_string(kVertices) + "\">\n";
    for (unsigned id = 2; id <= kVertices + 1; ++id)
        text += "<Vertex id=\"" + std::to_string(id) + "\"><Point><Id>1</Id></Point></Vertex>\n";
    text += "</VertexSet></TopologySet></Product>\n</QIFDocument>\n";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "vertices.qif", text);

    StdoutCapture out;
    QIFValidator validator((dir / "vertices.qif").c_str(), (dir / "report.xml").c_str(),
                           testsupport::RealToolsDir().c_str(), testsupport::ResourcesDir().c_str());
    ASSERT_TRUE(validator.Validate());
    EXPECT_EQ(out.Finish(), "");
    const auto counts = ReadReport(dir / "report.xml");
    ASSERT_TRUE(counts.parsed);
    EXPECT_EQ(counts.errors, "0");
    const std::string report = testsupport::ReadFile(dir / "report.xml");
    EXPECT_EQ(Occurrences(report, "<Error "), kVertices);
    EXPECT_EQ(Occurrences(report, "check=\"X-TP-UN\""), kVertices);
    const std::string list = "<Node>/QIFDocument/Product/TopologySet/VertexSet/Vertex";
    const std::size_t first = report.find(list + "{2}</Node>");
    const std::size_t last =
        report.find(list + "[" + std::to_string(kVertices) + "]{" + std::to_string(kVertices + 1) + "}</Node>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(first, last);
    EXPECT_NE(report.find("<CheckFormat/>"), std::string::npos);
    EXPECT_NE(report.find("<CheckSemantic/>"), std::string::npos);
}
