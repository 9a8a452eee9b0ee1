#include <gtest/gtest.h>

#include "curve_sampler.h"
#include "model_arrays.h"

using namespace qifvalidate::html;

namespace {

// Edge ids run from 1 and curve ids from 1000, so edge 3 stands at position 2 and lies on curve
// 1002.
GeometryModel EdgesOnPolylines(std::size_t edges, std::size_t pointsEach)
{
    GeometryModel m;
    for (std::size_t e = 0; e < edges; ++e) {
        Curve c;
        c.type = CurveType::Polyline;
        c.typeName = "Polyline13";
        for (std::size_t i = 0; i < pointsEach; ++i) c.points.insert(c.points.end(), {double(i), double(e), 0});
        m.curves[1000 + e] = std::move(c);
        m.byId[1000 + e] = {ElementKind::Curve, 0};
        Edge edge;
        edge.id = 1 + e;
        edge.curve = 1000 + e;
        m.edges.push_back(edge);
        m.byId[edge.id] = {ElementKind::Edge, e};
    }
    return m;
}

}  // namespace

TEST(HtmlModelArrays, FindingsNameElementsByIdOrByPosition)
{
    const GeometryModel m = EdgesOnPolylines(3, 2);
    struct Case {
        const char* path;
        bool found;
        ElementId id;
    };
    // The id in braces decides before the position in brackets, which counts from 1 and defaults
    // to 1. An unknown id, such as 77, must not fall back to Edge[1], and an id too long for 64
    // bits names nothing.
    const Case cases[] = {
        {"/QIFDocument/Product/TopologySet/EdgeSet/Edge[2]{2}", true, 2},
        {"/QIFDocument/Product/TopologySet/EdgeSet/Edge[3]", true, 3},
        {"/QIFDocument/Product/TopologySet/EdgeSet/Edge", true, 1},
        {"/QIFDocument/Product/TopologySet/EdgeSet/Edge[4]", false, 0},
        {"/QIFDocument/Product/GeometrySet/Curve13Set/Polyline13{1001}/Polyline13Core", true, 1001},
        {"/QIFDocument/Product/TopologySet/EdgeSet/Edge[1]{77}", false, 77},
        {"/QIFDocument/X{99999999999999999999999}", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const NamedElement named = ElementNamedBy(c.path, m);
        EXPECT_EQ(named.found, c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(named.id, c.id) << c.path;
        }
    }
}

TEST(HtmlModelArrays, CurveFindingsHighlightTheEdgesOnThem)
{
    const GeometryModel m = EdgesOnPolylines(3, 2);
    const ModelArrays a = BuildModelArrays(m, {"/Q/Curve13Set/Polyline13{1002}/Polyline13Core", "/Q/Edge{1}", ""});
    EXPECT_EQ(a.edgesDrawn, 3u);
    EXPECT_EQ(a.highlightedItems, 2u);
    EXPECT_EQ(a.highlightedEdges, 2u);
    // Finding 0 names curve 1002 (drawn edge 2), finding 1 edge 1 (drawn
    // edge 0): columns of little-endian 32-bit numbers in base64.
    for (const char* column : {"\"kind\":\"23\"", "\"id\":[\"1002\",\"1\"]",
                               "\"item\":\"AAAAAAEAAAA=\"",           // 0, 1
                               "\"edgeStart\":\"AAAAAAEAAAACAAAA\"",  // 0, 1, 2
                               "\"edges\":\"AgAAAAAAAAA=\"",          // 2, 0
                               "\"hasPoint\":\"AAA=\""})
        EXPECT_NE(a.json.find(column), std::string::npos) << column << " in " << a.json;
}

TEST(HtmlModelArrays, SamplePointsStopAtThePageLimit)
{
    // This many edges with the most points each fill the page, so one more is left out and counted
    // under its reason.
    const std::size_t fit = kMaxPagePoints / kMaxPolylinePoints;
    const GeometryModel m = EdgesOnPolylines(fit + 1, kMaxPolylinePoints);
    const ModelArrays a = BuildModelArrays(m, {});
    EXPECT_EQ(a.edgesDrawn, fit);
    ASSERT_EQ(a.notDrawn.size(), 1u);
    EXPECT_EQ(a.notDrawn.begin()->second, 1u);
    EXPECT_NE(a.notDrawn.begin()->first.find("limit"), std::string::npos);
}

TEST(HtmlModelArrays, EdgesOfHiddenBodiesAreMarkedHidden)
{
    GeometryModel m = EdgesOnPolylines(2, 2);
    Group body;
    body.id = 500;
    body.hidden = true;
    // Bodies list edges by id: id 1 is position 0, hence the first byte.
    body.edges = {1};
    m.bodies.push_back(body);
    m.byId[500] = {ElementKind::Body, 0};
    const ModelArrays a = BuildModelArrays(m, {"/Q/Body{500}"});
    // Edge 1 hidden, edge 2 in no body: base64 of bytes 01 00.
    EXPECT_NE(a.json.find("\"hidden\":\"AQA=\""), std::string::npos);
    EXPECT_EQ(a.highlightedEdges, 1u);
}
