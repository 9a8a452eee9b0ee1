// Sampling of QIF 3D curves into polylines for the page's 3D view.
#ifndef QIF_VALIDATE_HTML_CURVE_SAMPLER_H
#define QIF_VALIDATE_HTML_CURVE_SAMPLER_H

#include <cstddef>
#include <string>
#include <vector>

#include "geometry_model.h"

namespace qifvalidate::html {

// A full circle is drawn with this many segments; an arc with its share,
// at least kMinArcSegments. Fine enough at full-window zoom, small enough
// for ~4,000 edges in one page.
constexpr std::size_t kSegmentsPerFullCircle = 64;
constexpr std::size_t kMinArcSegments = 4;
// NURBS: this many segments per control-polygon leg, capped.
constexpr std::size_t kNurbsSegmentsPerSpan = 8;
constexpr std::size_t kMaxNurbsSegments = 512;
// Past this order the de Boor evaluation is not worth its cost for a view;
// real models stay at order 8 or below.
constexpr unsigned kMaxNurbsOrder = 32;
// Polylines with more points are thinned evenly (ends kept).
constexpr std::size_t kMaxPolylinePoints = 4096;

struct SampleResult {
    std::vector<double> xyz;  // at least two points when drawn
    std::string problem;      // why the curve is not drawn; empty when drawn
};

SampleResult SampleCurve(const Curve& curve);

}  // namespace qifvalidate::html

#endif
