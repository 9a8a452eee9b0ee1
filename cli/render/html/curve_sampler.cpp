#include "curve_sampler.h"

#include <algorithm>
#include <cmath>

namespace qifvalidate::html {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x, y, z;
};

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool AllFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool ToVec3(const std::vector<double>& values, Vec3& v)
{
    if (values.size() != 3 || !AllFinite(values)) return false;
    v = {values[0], values[1], values[2]};
    return true;
}

void Push(std::vector<double>& xyz, const Vec3& p)
{
    xyz.push_back(p.x);
    xyz.push_back(p.y);
    xyz.push_back(p.z);
}

SampleResult Problem(std::string text)
{
    SampleResult result;
    result.problem = std::move(text);
    return result;
}

// Arcs of circles and ellipses: center + a cos t u + b sin t v.
SampleResult SampleConic(const Curve& curve, double a, double b)
{
    Vec3 center, dirBeg, normal;
    if (!ToVec3(curve.center, center) || !ToVec3(curve.dirBeg, dirBeg) || !ToVec3(curve.normal, normal))
        return Problem(curve.typeName + " lacks a valid Center, DirBeg or Normal");
    if (!std::isfinite(a) || !std::isfinite(b) || a <= 0 || b <= 0)
        return Problem(curve.typeName + " has no positive radius");
    const double lu = Length(dirBeg);
    Vec3 v = Cross(normal, dirBeg);
    const double lv = Length(v);
    if (lu < 1e-12 || lv < 1e-12) return Problem(curve.typeName + " has parallel or zero DirBeg and Normal");
    const Vec3 u{dirBeg.x / lu, dirBeg.y / lu, dirBeg.z / lu};
    v = {v.x / lv, v.y / lv, v.z / lv};
    double t0 = 0, t1 = 2 * kPi;
    if (curve.hasDomain) {
        t0 = curve.domain[0];
        t1 = curve.domain[1];
    }
    if (!(t1 > t0) || t1 - t0 > 2 * kPi + 1e-6) return Problem(curve.typeName + " has a domain outside (0, 2π]");
    const std::size_t segments = std::max<std::size_t>(
        kMinArcSegments, static_cast<std::size_t>(std::ceil((t1 - t0) / (2 * kPi) * kSegmentsPerFullCircle)));
    SampleResult result;
    result.xyz.reserve((segments + 1) * 3);
    for (std::size_t i = 0; i <= segments; ++i) {
        const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(segments);
        const double c = a * std::cos(t), s = b * std::sin(t);
        Push(result.xyz,
             {center.x + c * u.x + s * v.x, center.y + c * u.y + s * v.y, center.z + c * u.z + s * v.z});
    }
    return result;
}

// de Boor's algorithm in homogeneous coordinates; `span` is the knot index
// with knots[span] <= t < knots[span + 1].
Vec3 DeBoor(const Curve& curve, std::size_t span, double t)
{
    const std::size_t p = curve.order - 1;
    const bool rational = !curve.weights.empty();
    double d[kMaxNurbsOrder][4];
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t cp = span - p + j;
        const double w = rational ? curve.weights[cp] : 1.0;
        d[j][0] = curve.points[cp * 3] * w;
        d[j][1] = curve.points[cp * 3 + 1] * w;
        d[j][2] = curve.points[cp * 3 + 2] * w;
        d[j][3] = w;
    }
    for (std::size_t r = 1; r <= p; ++r) {
        for (std::size_t j = p; j >= r; --j) {
            const double left = curve.knots[j + span - p];
            const double right = curve.knots[j + 1 + span - r];
            const double alpha = right > left ? (t - left) / (right - left) : 0.0;
            for (int c = 0; c < 4; ++c) d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
        }
    }
    const double w = d[p][3] != 0 ? d[p][3] : 1.0;
    return {d[p][0] / w, d[p][1] / w, d[p][2] / w};
}

SampleResult SampleNurbs(const Curve& curve)
{
    const std::size_t ncp = curve.points.size() / 3;
    if (curve.order < 2 || curve.order > kMaxNurbsOrder)
        return Problem("Nurbs13 of order " + std::to_string(curve.order) + " is not sampled (2 to " +
                       std::to_string(kMaxNurbsOrder) + ")");
    if (curve.points.size() % 3 != 0 || ncp < curve.order)
        return Problem("Nurbs13 has fewer control points than its order");
    if (curve.knots.size() != ncp + curve.order)
        return Problem("Nurbs13 has " + std::to_string(curve.knots.size()) + " knots for " + std::to_string(ncp) +
                       " control points of order " + std::to_string(curve.order));
    if (!curve.weights.empty() && curve.weights.size() != ncp)
        return Problem("Nurbs13 has a weight count that differs from its control points");
    if (!AllFinite(curve.points) || !AllFinite(curve.knots) || !AllFinite(curve.weights))
        return Problem("Nurbs13 has a number that is not finite");
    for (std::size_t i = 1; i < curve.knots.size(); ++i)
        if (curve.knots[i] < curve.knots[i - 1]) return Problem("Nurbs13 knots decrease");
    for (const double w : curve.weights)
        if (w <= 0) return Problem("Nurbs13 has a weight that is not positive");
    const std::size_t p = curve.order - 1;
    double t0 = curve.knots[p], t1 = curve.knots[ncp];
    if (curve.hasDomain) {
        t0 = std::max(t0, curve.domain[0]);
        t1 = std::min(t1, curve.domain[1]);
    }
    if (!(t1 > t0)) return Problem("Nurbs13 domain lies outside its knots");
    const std::size_t segments =
        std::min(kMaxNurbsSegments, std::max<std::size_t>(kMinArcSegments, (ncp - 1) * kNurbsSegmentsPerSpan));
    SampleResult result;
    result.xyz.reserve((segments + 1) * 3);
    std::size_t span = p;
    for (std::size_t i = 0; i <= segments; ++i) {
        const double t =
            i == segments ? t1 : t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(segments);
        while (span + 1 < ncp && curve.knots[span + 1] <= t) ++span;
        Push(result.xyz, DeBoor(curve, span, t));
    }
    return result;
}

SampleResult SamplePolyline(const Curve& curve)
{
    const std::size_t n = curve.points.size() / 3;
    if (curve.points.size() % 3 != 0 || n < 2) return Problem("Polyline13 has fewer than two points");
    if (!AllFinite(curve.points)) return Problem("Polyline13 has a number that is not finite");
    SampleResult result;
    if (n <= kMaxPolylinePoints) {
        result.xyz = curve.points;
        return result;
    }
    for (std::size_t i = 0; i < kMaxPolylinePoints; ++i) {
        const std::size_t k = i * (n - 1) / (kMaxPolylinePoints - 1);
        result.xyz.insert(result.xyz.end(), curve.points.begin() + k * 3, curve.points.begin() + k * 3 + 3);
    }
    return result;
}

}  // namespace

SampleResult SampleCurve(const Curve& curve)
{
    if (curve.transformed) return Problem(curve.typeName + " with a Transform is not drawn");
    if (curve.malformed) return Problem(curve.typeName + " has a number that does not parse");
    switch (curve.type) {
    case CurveType::Segment: {
        if (curve.points.size() != 6 || !AllFinite(curve.points))
            return Problem("Segment13 lacks a valid StartPoint or EndPoint");
        SampleResult result;
        result.xyz = curve.points;
        return result;
    }
    case CurveType::Polyline: return SamplePolyline(curve);
    case CurveType::ArcCircular: return SampleConic(curve, curve.radius, curve.radius);
    case CurveType::ArcConic:
        if (curve.form != "ELLIPSE") return Problem("ArcConic13 of form " + curve.form + " is not sampled");
        return SampleConic(curve, curve.a, curve.b);
    case CurveType::Nurbs: return SampleNurbs(curve);
    case CurveType::Aggregate: {
        if (curve.subCurves.empty()) return Problem("Aggregate13 has no sub-curves");
        SampleResult result;
        for (const Curve& piece : curve.subCurves) {
            SampleResult part = SampleCurve(piece);
            if (!part.problem.empty()) return Problem("Aggregate13 piece: " + part.problem);
            if (piece.turned) {
                for (std::size_t i = 0, j = part.xyz.size() - 3; i < j; i += 3, j -= 3)
                    for (int k = 0; k < 3; ++k) std::swap(part.xyz[i + k], part.xyz[j + k]);
            }
            // Joined pieces share their end points: each is kept once.
            const std::size_t skip = result.xyz.empty() ? 0 : 3;
            result.xyz.insert(result.xyz.end(), part.xyz.begin() + static_cast<std::ptrdiff_t>(skip),
                              part.xyz.end());
        }
        return result;
    }
    case CurveType::Other: break;
    }
    return Problem(curve.typeName + " curves are not sampled");
}

}  // namespace qifvalidate::html
