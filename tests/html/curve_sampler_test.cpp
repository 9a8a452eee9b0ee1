#include <gtest/gtest.h>

#include <cmath>

#include "curve_sampler.h"

using namespace qifvalidate::html;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A circle of radius 2 around (1, 1, 0), with from and to as angles in radians. Angle 0 lies at
// (3, 1, 0), and the turn goes from X towards Y because the normal is +Z.
Curve Arc(double from, double to)
{
    Curve c;
    c.type = CurveType::ArcCircular;
    c.typeName = "ArcCircular13";
    c.radius = 2;
    c.center = {1, 1, 0};
    c.dirBeg = {1, 0, 0};
    c.normal = {0, 0, 1};
    c.hasDomain = true;
    c.domain[0] = from;
    c.domain[1] = to;
    return c;
}

// A quarter circle of radius 1 as a rational quadratic NURBS.
Curve QuarterCircle()
{
    Curve c;
    c.type = CurveType::Nurbs;
    c.typeName = "Nurbs13";
    c.order = 3;
    c.points = {1, 0, 0, 1, 1, 0, 0, 1, 0};
    c.weights = {1, std::sqrt(0.5), 1};
    c.knots = {0, 0, 0, 1, 1, 1};
    return c;
}

}  // namespace

TEST(HtmlCurveSampler, ArcPointsLieOnTheCircleFromDirBegAroundNormal)
{
    const SampleResult r = SampleCurve(Arc(0, kPi / 2));
    ASSERT_TRUE(r.problem.empty()) << r.problem;
    const std::size_t n = r.xyz.size() / 3;
    EXPECT_EQ(n, kSegmentsPerFullCircle / 4 + 1);
    EXPECT_NEAR(r.xyz[0], 3, 1e-12);
    EXPECT_NEAR(r.xyz[1], 1, 1e-12);
    EXPECT_NEAR(r.xyz[(n - 1) * 3], 1, 1e-12);
    EXPECT_NEAR(r.xyz[(n - 1) * 3 + 1], 3, 1e-12);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(std::hypot(r.xyz[i * 3] - 1, r.xyz[i * 3 + 1] - 1), 2, 1e-12);
}

TEST(HtmlCurveSampler, RationalNurbsMatchesTheCircleItDescribes)
{
    const SampleResult r = SampleCurve(QuarterCircle());
    ASSERT_TRUE(r.problem.empty()) << r.problem;
    ASSERT_GE(r.xyz.size() / 3, 5u);
    // The middle weight of sqrt(0.5) is what makes the curve a true circle. With all weights 1 its
    // midpoint would be (0.75, 0.75), at a distance of about 1.06 from the origin, and this check
    // would fail.
    for (std::size_t i = 0; i < r.xyz.size() / 3; ++i)
        EXPECT_NEAR(std::hypot(r.xyz[i * 3], r.xyz[i * 3 + 1]), 1, 1e-12) << i;
    EXPECT_NEAR(r.xyz[0], 1, 1e-12);
    EXPECT_NEAR(r.xyz[r.xyz.size() - 2], 1, 1e-12);
}

TEST(HtmlCurveSampler, CurvesThatCannotBeDrawnSayWhy)
{
    struct Case {
        const char* what;
        Curve curve;
        const char* problemPart;
    };
    Curve badKnots = QuarterCircle();
    // Three control points of order 3 need 3 + 3 = 6 knots; this leaves 5.
    badKnots.knots.pop_back();
    Curve tooHigh = QuarterCircle();
    tooHigh.order = kMaxNurbsOrder + 1;
    Curve badWeight = QuarterCircle();
    badWeight.weights[1] = 0;
    Curve segment;
    segment.type = CurveType::Segment;
    segment.typeName = "Segment13";
    // Five numbers instead of six: the end point has no z.
    segment.points = {0, 0, 0, 1, 1};
    Curve parabola = Arc(0, 1);
    parabola.type = CurveType::ArcConic;
    parabola.typeName = "ArcConic13";
    parabola.form = "PARABOLA";
    Curve other;
    other.typeName = "Spline13";
    Curve transformed = Arc(0, 1);
    transformed.transformed = true;
    // 7 radians is more than a full turn of about 6.283.
    Curve longArc = Arc(0, 7);
    const Case cases[] = {
        {"knots", badKnots, "5 knots for 3 control points"},
        {"order", tooHigh, "is not sampled"},
        {"weight", badWeight, "weight"},
        {"segment", segment, "StartPoint or EndPoint"},
        {"parabola", parabola, "PARABOLA"},
        {"other", other, "Spline13 curves are not sampled"},
        {"transform", transformed, "Transform"},
        {"domain", longArc, "domain"},
    };
    for (const Case& c : cases) {
        const SampleResult r = SampleCurve(c.curve);
        // Only a part of the message is compared, so its wording can change around that part.
        EXPECT_NE(r.problem.find(c.problemPart), std::string::npos) << c.what << ": " << r.problem;
        EXPECT_TRUE(r.xyz.empty()) << c.what;
    }
}

TEST(HtmlCurveSampler, HighestSampledNurbsOrderIsDrawn)
{
    Curve c;
    c.type = CurveType::Nurbs;
    c.typeName = "Nurbs13";
    c.order = kMaxNurbsOrder;
    for (unsigned i = 0; i < c.order; ++i) c.points.insert(c.points.end(), {double(i), 0, 0});
    // As many control points as the order, with all knots at 0 or 1, make a single Bezier piece.
    // It ends exactly on its last control point, whose x is the order minus 1.
    c.knots.assign(c.order, 0);
    c.knots.insert(c.knots.end(), c.order, 1);
    const SampleResult r = SampleCurve(c);
    ASSERT_TRUE(r.problem.empty()) << r.problem;
    EXPECT_NEAR(r.xyz.back() - 0, 0, 1e-12);
    EXPECT_NEAR(r.xyz[r.xyz.size() - 3], kMaxNurbsOrder - 1, 1e-9);
}

TEST(HtmlCurveSampler, LongPolylinesAreThinnedToTheLimitWithTheirEnds)
{
    // At the limit, one point above it and three times it: each must come out with exactly the
    // limit. The x of a point is its index, so the last x shows whether the true end was kept.
    for (const std::size_t n : {kMaxPolylinePoints, kMaxPolylinePoints + 1, 3 * kMaxPolylinePoints}) {
        Curve c;
        c.type = CurveType::Polyline;
        c.typeName = "Polyline13";
        for (std::size_t i = 0; i < n; ++i) c.points.insert(c.points.end(), {double(i), 0, 0});
        const SampleResult r = SampleCurve(c);
        ASSERT_TRUE(r.problem.empty());
        EXPECT_EQ(r.xyz.size() / 3, kMaxPolylinePoints) << n;
        EXPECT_EQ(r.xyz[0], 0);
        EXPECT_EQ(r.xyz[r.xyz.size() - 3], double(n - 1));
    }
}

TEST(HtmlCurveSampler, AggregatePiecesJoinOnceAndTurnedPiecesRunBackwards)
{
    Curve a;
    a.type = CurveType::Aggregate;
    a.typeName = "Aggregate13";
    Curve first;
    first.type = CurveType::Segment;
    first.typeName = "Segment13";
    first.points = {0, 0, 0, 1, 0, 0};
    Curve second = first;
    second.points = {2, 0, 0, 1, 0, 0};  // written backwards, turned
    second.turned = true;
    a.subCurves = {first, second};
    const SampleResult r = SampleCurve(a);
    ASSERT_TRUE(r.problem.empty()) << r.problem;
    // The pieces have four end points between them, but the shared (1, 0, 0) appears once, leaving
    // nine numbers. The second piece is stored from 2 to 1 and must come out from 1 to 2.
    EXPECT_EQ(r.xyz, (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0}));

    // One piece that cannot be sampled is enough to give the whole aggregate a problem, which
    // names both the aggregate and the piece.
    a.subCurves.push_back(Curve{});
    a.subCurves.back().typeName = "Spline13";
    EXPECT_NE(SampleCurve(a).problem.find("Aggregate13 piece: Spline13"), std::string::npos);
}
