#include <gtest/gtest.h>

#include "document_scan.h"
#include "test_support.h"

using namespace qifvalidate::html;

namespace {

// A square of four segment edges on one face of one body, and a vertex.
std::string SquareDocument(const std::string& extraGeometry = "", const std::string& doctype = "")
{
    std::string curves;
    const double p[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        curves += "<Segment13 id=\"" + std::to_string(10 + i) + "\"><Segment13Core domain=\"0 1\"><StartPoint>" +
                  std::to_string(p[i][0]) + " " + std::to_string(p[i][1]) + " 0</StartPoint><EndPoint>" +
                  std::to_string(p[i + 1][0]) + " " + std::to_string(p[i + 1][1]) +
                  " 0</EndPoint></Segment13Core></Segment13>\n";
    std::string edges, coedges;
    for (int i = 0; i < 4; ++i) {
        edges += "<Edge id=\"" + std::to_string(20 + i) + "\"><Curve><Id>" + std::to_string(10 + i) +
                 "</Id></Curve><VertexBeg><Id>30</Id></VertexBeg><VertexEnd><Id>30</Id></VertexEnd></Edge>\n";
        coedges += "<CoEdge><EdgeOriented><Id>" + std::to_string(20 + i) + "</Id></EdgeOriented></CoEdge>";
    }
    return "<?xml version=\"1.0\"?>\n" + doctype +
           "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\">\n<Product>\n<GeometrySet>\n"
           "<PointSet n=\"1\"><Point id=\"1\"><XYZ>0 0 0</XYZ></Point></PointSet>\n<Curve13Set n=\"4\">\n" +
           curves + extraGeometry +
           "</Curve13Set>\n</GeometrySet>\n<TopologySet>\n"
           "<VertexSet n=\"1\"><Vertex id=\"30\"><Point><Id>1</Id></Point></Vertex></VertexSet>\n<EdgeSet "
           "n=\"4\">\n" +
           edges + "</EdgeSet>\n<LoopSet n=\"1\"><Loop id=\"40\"><CoEdges n=\"4\">" + coedges +
           "</CoEdges></Loop></LoopSet>\n<FaceSet n=\"1\"><Face id=\"50\"><LoopIds "
           "n=\"1\"><Id>40</Id></LoopIds></Face></FaceSet>\n"
           "<BodySet n=\"1\"><Body id=\"60\" hidden=\"true\" label=\"a &lt;b&gt;\"><FaceIds "
           "n=\"1\"><Id>50</Id></FaceIds></Body></BodySet>\n"
           "</TopologySet>\n</Product>\n</QIFDocument>\n";
}

}  // namespace

TEST(HtmlDocumentScan, ReadsTheBRepAndTheWantedLinesInOnePass)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "square.qif", SquareDocument());
    const DocumentScan scan = ScanDocument(dir / "square.qif", {1, 2, 3});
    ASSERT_TRUE(scan.geometryProblem.empty()) << scan.geometryProblem;
    const GeometryModel& m = scan.model;
    ASSERT_EQ(m.edges.size(), 4u);
    EXPECT_EQ(m.edges[2].id, 22u);
    EXPECT_EQ(m.edges[2].curve, 12u);
    // Edge 22 is the third side, from (1, 1) to (0, 1); start and end point are stored one after
    // the other as six numbers.
    EXPECT_EQ(m.curves.at(12).points, (std::vector<double>{1, 1, 0, 0, 1, 0}));
    // Members hold the ids one level down: the edges of a loop here, the loops of a face below.
    EXPECT_EQ(m.loops.at(0).members, (std::vector<ElementId>{20, 21, 22, 23}));
    EXPECT_EQ(m.faces.at(0).members, (std::vector<ElementId>{40}));
    EXPECT_TRUE(m.bodies.at(0).hidden);
    EXPECT_EQ(m.bodies.at(0).label, "a <b>");
    EXPECT_EQ(m.vertexPoint.at(30), 1u);
    EXPECT_EQ(scan.lines.at(1), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(scan.lines.at(3), "<Product>");
    EXPECT_EQ(scan.lines.count(4), 0u);
}

// None of them gives geometry. Lines are kept only from a document that is
// well-formed XML: a file that is not (a password file a link led to) must
// not reach a page through the context of its first fatal error.
TEST(HtmlDocumentScan, BrokenOrEntityDocumentsGiveNoGeometryAndOnlyXmlKeepsItsLines)
{
    struct Case {
        const char* what;
        std::string text;
        const char* problemPart;
        bool keepsLines;
    };
    const std::string square = SquareDocument();
    const Case cases[] = {
        {"truncated", square.substr(0, square.size() / 2), "not well-formed", false},
        {"not XML at all", "root:x:0:0:root:/root:/bin/bash\nsecret line two\n", "not well-formed", false},
        {"XML after text", "secret\n<QIFDocument/>\n", "not well-formed", false},
        {"internal entity", SquareDocument("", "<!DOCTYPE QIFDocument [<!ENTITY a \"aaaa\">]>\n"),
         "declares entities", true},
        {"external entity", SquareDocument("", "<!DOCTYPE QIFDocument [<!ENTITY a SYSTEM \"/etc/passwd\">]>\n"),
         "declares entities", true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::WriteFile(dir / "d.qif", c.text);
        const DocumentScan scan = ScanDocument(dir / "d.qif", {1, 2});
        EXPECT_NE(scan.geometryProblem.find(c.problemPart), std::string::npos)
            << c.what << ": " << scan.geometryProblem;
        EXPECT_TRUE(scan.model.edges.empty()) << c.what;
        EXPECT_EQ(scan.lines.count(1), c.keepsLines ? 1u : 0u) << c.what;
        EXPECT_EQ(scan.lines.count(2), c.keepsLines ? 1u : 0u) << c.what;
    }
}

TEST(HtmlDocumentScan, NestingIsFollowedUpToTheLimit)
{
    for (const std::size_t depth : {kMaxScanDepth, kMaxScanDepth + 1}) {
        std::string text = "<QIFDocument>";
        // Counting starts at 1 because QIFDocument is itself the first level: a depth of 3 means
        // QIFDocument and two nested elements.
        for (std::size_t i = 1; i < depth; ++i) text += "<a>";
        for (std::size_t i = 1; i < depth; ++i) text += "</a>";
        text += "</QIFDocument>";
        testsupport::TempDir dir;
        testsupport::WriteFile(dir / "deep.qif", text);
        const DocumentScan scan = ScanDocument(dir / "deep.qif", {});
        // A document without any geometry is not a problem in itself, so an empty text at the
        // limit shows that the depth was accepted.
        EXPECT_EQ(scan.geometryProblem.empty(), depth == kMaxScanDepth) << depth << ": " << scan.geometryProblem;
    }
}

TEST(HtmlDocumentScan, GeometryNumbersAreKeptUpToTheLimit)
{
    // One polyline carrying exactly the limit (less the square's own
    // numbers), then one number more.
    testsupport::TempDir dir;
    // 3 + 24 + 4 + 1 + 1 = 33: ids in the lists count like coordinates, while the domain
    // attributes are not part of the sum. A change to SquareDocument's geometry or id lists has to
    // be carried over here, or the test no longer hits the limit exactly.
    const std::size_t squareNumbers = 3 + 4 * 6 + 4 + 1 + 1;  // point, segments, loop, face and body id lists
    for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        // Counts single numbers, not points. With extra 0 the document holds exactly the limit,
        // with extra 1 it holds one more.
        const std::size_t n = kMaxGeometryNumbers - squareNumbers + extra;
        std::string points;
        points.reserve(n * 2);
        for (std::size_t i = 0; i < n; ++i) points += "0 ";
        const std::string doc = SquareDocument("<Polyline13 id=\"99\"><Polyline13Core><Points>" + points +
                                               "</Points></Polyline13Core></Polyline13>\n");
        testsupport::WriteFile(dir / "big.qif", doc);
        const DocumentScan scan = ScanDocument(dir / "big.qif", {});
        EXPECT_EQ(scan.geometryProblem.empty(), extra == 0) << scan.geometryProblem;
    }
}

TEST(HtmlDocumentScan, NumberTokensLongerThanTheLimitMarkTheCurve)
{
    for (const std::size_t length : {kMaxNumberTokenBytes, kMaxNumberTokenBytes + 1}) {
        const std::string number = "1." + std::string(length - 2, '0');
        const std::string doc =
            SquareDocument("<Segment13 id=\"98\"><Segment13Core><StartPoint>" + number +
                           " 0 0</StartPoint><EndPoint>0 0 1</EndPoint></Segment13Core></Segment13>\n");
        testsupport::TempDir dir;
        testsupport::WriteFile(dir / "t.qif", doc);
        const DocumentScan scan = ScanDocument(dir / "t.qif", {});
        ASSERT_TRUE(scan.geometryProblem.empty());
        EXPECT_EQ(scan.model.curves.at(98).malformed, length > kMaxNumberTokenBytes) << length;
    }
}

TEST(HtmlDocumentScan, BinaryPointsDecodeAsLittleEndianDoubles)
{
    // 1.0, 2.0, -0.5 as little-endian doubles, base64.
    const std::string doc = SquareDocument(
        "<Polyline13 id=\"97\"><Polyline13Core><PointsBinary count=\"1\">AAAAAAAA8D8AAAAAAAAAQAAAAAAAAOC/"
        "</PointsBinary></Polyline13Core></Polyline13>\n");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "b.qif", doc);
    const DocumentScan scan = ScanDocument(dir / "b.qif", {});
    ASSERT_TRUE(scan.geometryProblem.empty()) << scan.geometryProblem;
    // The three doubles make one point, which is why count is 1. All three values are exact in
    // binary, so they can be compared without a tolerance.
    EXPECT_EQ(scan.model.curves.at(97).points, (std::vector<double>{1.0, 2.0, -0.5}));
    EXPECT_FALSE(scan.model.curves.at(97).malformed);
}

TEST(HtmlDocumentScan, AMissingFileIsSaid)
{
    const DocumentScan scan = ScanDocument("/nonexistent/x.qif", {1});
    EXPECT_TRUE(scan.readFailed);
    // A problem text is set as well, so a caller that looks only at geometryProblem also learns of
    // the failure.
    EXPECT_FALSE(scan.geometryProblem.empty());
}

TEST(HtmlDocumentScan, AggregatePiecesAreReadAsCores)
{
    const std::string doc = SquareDocument(
        "<Aggregate13 id=\"96\"><Aggregate13Core domain=\"0 2\"><SubCurves n=\"2\">"
        "<SubCurve turned=\"false\"><Segment13Core domain=\"0 1\"><StartPoint>0 0 0</StartPoint><EndPoint>1 0 "
        "0</EndPoint></Segment13Core></SubCurve>"
        "<SubCurve turned=\"true\"><ArcCircular13Core domain=\"0 1.5\"><Radius>2</Radius><Center>1 1 0</Center>"
        "<DirBeg>1 0 0</DirBeg><Normal>0 0 1</Normal></ArcCircular13Core></SubCurve>"
        "</SubCurves></Aggregate13Core></Aggregate13>\n");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "a.qif", doc);
    const DocumentScan scan = ScanDocument(dir / "a.qif", {});
    ASSERT_TRUE(scan.geometryProblem.empty()) << scan.geometryProblem;
    const Curve& c = scan.model.curves.at(96);
    EXPECT_EQ(c.type, CurveType::Aggregate);
    ASSERT_EQ(c.subCurves.size(), 2u);
    EXPECT_EQ(c.subCurves[0].points, (std::vector<double>{0, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(c.subCurves[1].turned);
    EXPECT_EQ(c.subCurves[1].type, CurveType::ArcCircular);
    EXPECT_EQ(c.subCurves[1].radius, 2);
    EXPECT_EQ(c.subCurves[1].domain[1], 1.5);
    EXPECT_TRUE(c.points.empty());
}
