// The compact arrays the page's 3D view draws: every edge sampled once into
// one float buffer, plus which findings name which edges and points.
#ifndef QIF_VALIDATE_HTML_MODEL_ARRAYS_H
#define QIF_VALIDATE_HTML_MODEL_ARRAYS_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "geometry_model.h"

namespace qifvalidate::html {

// Sample points in one page: 2 Mi points are 24 MiB of floats (32 MiB as
// base64). The largest public model needs about 60,000. Edges past the limit
// are counted as not drawn.
constexpr std::size_t kMaxPagePoints = 2u << 20;

// The element a finding names: the id in its node path ("{2888}"), or, for
// a path without ids, the position in its set (".../EdgeSet/Edge[4]").
struct NamedElement {
    bool found = false;
    ElementId id = 0;
};
NamedElement ElementNamedBy(const std::string& nodePath, const GeometryModel& model);

struct ModelArrays {
    std::size_t edgesInDocument = 0;
    std::size_t edgesDrawn = 0;
    std::size_t highlightedItems = 0;             // findings whose element is in the view
    std::size_t highlightedEdges = 0;             // distinct drawn edges named by findings
    std::map<std::string, std::size_t> notDrawn;  // reason -> edges
    std::string json;                             // the page's data, safe inside <script>
};

ModelArrays BuildModelArrays(const GeometryModel& model, const std::vector<std::string>& itemNodePaths);

}  // namespace qifvalidate::html

#endif
