#include "model_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_map>

#include "curve_sampler.h"
#include "text_escape.h"

namespace qifvalidate::html {

namespace {

const char* KindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Point: return "point";
    case ElementKind::Vertex: return "vertex";
    case ElementKind::Curve: return "curve";
    case ElementKind::Edge: return "edge";
    case ElementKind::Loop: return "loop";
    case ElementKind::Face: return "face";
    case ElementKind::Shell: return "shell";
    case ElementKind::Body: return "body";
    }
    return "element";
}

std::string Number(double v)
{
    if (!std::isfinite(v)) return "0";
    std::ostringstream out;
    out.precision(9);
    out << v;
    return out.str();
}

// Edges of faces, loops, shells and bodies, as indices into model.edges.
class Membership {
public:
    explicit Membership(const GeometryModel& model) : model_(model) {}

    void EdgesOf(ElementId id, std::set<std::size_t>& out, int depth = 0) const
    {
        const auto it = model_.byId.find(id);
        if (it == model_.byId.end() || depth > 4) return;
        const ElementRef& ref = it->second;
        switch (ref.kind) {
        case ElementKind::Edge: out.insert(ref.index); break;
        case ElementKind::Loop:
            for (const ElementId e : model_.loops[ref.index].members) EdgesOf(e, out, depth + 1);
            break;
        case ElementKind::Face:
            for (const ElementId l : model_.faces[ref.index].members) EdgesOf(l, out, depth + 1);
            break;
        case ElementKind::Shell:
            for (const ElementId f : model_.shells[ref.index].members) EdgesOf(f, out, depth + 1);
            break;
        case ElementKind::Body: {
            const Group& body = model_.bodies[ref.index];
            for (const ElementId f : body.members) EdgesOf(f, out, depth + 1);
            for (const ElementId s : body.shells) EdgesOf(s, out, depth + 1);
            for (const ElementId e : body.edges) EdgesOf(e, out, depth + 1);
            break;
        }
        case ElementKind::Curve:
            for (std::size_t i = 0; i < model_.edges.size(); ++i)
                if (model_.edges[i].curve == id) out.insert(i);
            break;
        case ElementKind::Vertex:
            for (std::size_t i = 0; i < model_.edges.size(); ++i)
                if (model_.edges[i].vertexBeg == id || model_.edges[i].vertexEnd == id) out.insert(i);
            break;
        case ElementKind::Point: break;
        }
    }

private:
    const GeometryModel& model_;
};

// The position (1-based) in a path step such as "Edge[4]"; 1 without brackets.
bool StepOrdinal(const std::string& step, const std::string& name, std::size_t& ordinal)
{
    if (step.compare(0, name.size(), name) != 0) return false;
    const std::string rest = step.substr(name.size());
    if (rest.empty()) {
        ordinal = 1;
        return true;
    }
    if (rest.size() < 3 || rest.front() != '[' || rest.back() != ']') return false;
    ordinal = 0;
    for (std::size_t i = 1; i + 1 < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9' || ordinal > 100000000) return false;
        ordinal = ordinal * 10 + static_cast<std::size_t>(rest[i] - '0');
    }
    return ordinal > 0;
}

}  // namespace

NamedElement ElementNamedBy(const std::string& nodePath, const GeometryModel& model)
{
    NamedElement named;
    // The innermost element with an id: a finding on a NURBS core names
    // the curve around it.
    const std::size_t close = nodePath.rfind('}');
    if (close != std::string::npos) {
        const std::size_t open = nodePath.rfind('{', close);
        if (open != std::string::npos && close > open + 1) {
            ElementId id = 0;
            bool digits = true;
            for (std::size_t i = open + 1; i < close; ++i) {
                const char c = nodePath[i];
                if (c < '0' || c > '9' || id > (std::numeric_limits<ElementId>::max() - 9) / 10) {
                    digits = false;
                    break;
                }
                id = id * 10 + static_cast<ElementId>(c - '0');
            }
            if (digits) {
                named.found = model.byId.count(id) != 0;
                named.id = id;
                return named;
            }
        }
    }
    // No id: the stylesheet's positional path into a topology set.
    const std::size_t slash = nodePath.rfind('/');
    if (slash == std::string::npos) return named;
    const std::string step = nodePath.substr(slash + 1);
    const std::string parent = nodePath.substr(0, slash);
    std::size_t ordinal = 0;
    const auto pick = [&](std::size_t count, auto idAt) {
        if (ordinal >= 1 && ordinal <= count) {
            named.found = true;
            named.id = idAt(ordinal - 1);
        }
    };
    const auto endsWith = [&](const char* tail) {
        const std::string t = tail;
        return parent.size() >= t.size() && parent.compare(parent.size() - t.size(), t.size(), t) == 0;
    };
    if (endsWith("/TopologySet/EdgeSet") && StepOrdinal(step, "Edge", ordinal))
        pick(model.edges.size(), [&](std::size_t i) { return model.edges[i].id; });
    else if (endsWith("/TopologySet/FaceSet") && StepOrdinal(step, "Face", ordinal))
        pick(model.faces.size(), [&](std::size_t i) { return model.faces[i].id; });
    else if (endsWith("/TopologySet/VertexSet") && StepOrdinal(step, "Vertex", ordinal))
        pick(model.vertexOrder.size(), [&](std::size_t i) { return model.vertexOrder[i]; });
    else if (endsWith("/TopologySet/BodySet") && StepOrdinal(step, "Body", ordinal))
        pick(model.bodies.size(), [&](std::size_t i) { return model.bodies[i].id; });
    return named;
}

ModelArrays BuildModelArrays(const GeometryModel& model, const std::vector<std::string>& itemNodePaths)
{
    ModelArrays arrays;
    arrays.edgesInDocument = model.edges.size();
    const Membership membership(model);

    // Each curve sampled once, however many edges share it.
    std::unordered_map<ElementId, SampleResult> samples;
    std::vector<const SampleResult*> edgeSample(model.edges.size(), nullptr);
    std::size_t points = 0;
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (std::size_t i = 0; i < model.edges.size(); ++i) {
        const Edge& edge = model.edges[i];
        const auto curve = model.curves.find(edge.curve);
        if (curve == model.curves.end()) {
            ++arrays.notDrawn["the edge's curve is not in Curve13Set"];
            continue;
        }
        auto sample = samples.find(edge.curve);
        if (sample == samples.end()) sample = samples.emplace(edge.curve, SampleCurve(curve->second)).first;
        if (!sample->second.problem.empty()) {
            ++arrays.notDrawn[sample->second.problem];
            continue;
        }
        const std::size_t n = sample->second.xyz.size() / 3;
        if (points + n > kMaxPagePoints) {
            ++arrays.notDrawn["past the page's limit of " + std::to_string(kMaxPagePoints) + " sample points"];
            continue;
        }
        points += n;
        edgeSample[i] = &sample->second;
        for (std::size_t k = 0; k < n * 3; ++k) {
            lo[k % 3] = std::min(lo[k % 3], sample->second.xyz[k]);
            hi[k % 3] = std::max(hi[k % 3], sample->second.xyz[k]);
        }
    }

    // Which body draws an edge, and whether it is hidden.
    std::vector<int> edgeBody(model.edges.size(), -1);
    std::vector<int> visibleOwners(model.edges.size(), 0), owners(model.edges.size(), 0);
    for (std::size_t b = 0; b < model.bodies.size(); ++b) {
        std::set<std::size_t> edges;
        membership.EdgesOf(model.bodies[b].id, edges);
        for (const std::size_t e : edges) {
            if (edgeBody[e] < 0 ||
                (model.bodies[static_cast<std::size_t>(edgeBody[e])].hidden && !model.bodies[b].hidden))
                edgeBody[e] = static_cast<int>(b);
            ++owners[e];
            if (!model.bodies[b].hidden) ++visibleOwners[e];
        }
    }

    const double center[3] = {points ? (lo[0] + hi[0]) / 2 : 0, points ? (lo[1] + hi[1]) / 2 : 0,
                              points ? (lo[2] + hi[2]) / 2 : 0};
    double radius = 0;
    if (points)
        radius = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                           (hi[2] - lo[2]) * (hi[2] - lo[2])) /
                 2;

    std::vector<float> xyz;
    xyz.reserve(points * 3);
    std::vector<std::uint32_t> start;
    std::vector<std::uint8_t> hidden;
    std::vector<std::size_t> drawnIndex(model.edges.size(), SIZE_MAX);
    std::string ids = "[", bodies = "[";
    for (std::size_t i = 0; i < model.edges.size(); ++i) {
        if (!edgeSample[i]) continue;
        drawnIndex[i] = start.size();
        start.push_back(static_cast<std::uint32_t>(xyz.size() / 3));
        for (std::size_t k = 0; k < edgeSample[i]->xyz.size(); ++k)
            xyz.push_back(static_cast<float>(edgeSample[i]->xyz[k] - center[k % 3]));
        const bool isHidden = model.edges[i].hidden || (owners[i] > 0 && visibleOwners[i] == 0);
        hidden.push_back(isHidden ? 1 : 0);
        if (ids.size() > 1) ids += ',';
        ids += JsonString(std::to_string(model.edges[i].id));
        if (bodies.size() > 1) bodies += ',';
        bodies += std::to_string(edgeBody[i]);
    }
    start.push_back(static_cast<std::uint32_t>(xyz.size() / 3));
    ids += ']';
    bodies += ']';
    arrays.edgesDrawn = start.size() - 1;

    // Highlights: one entry per finding whose element is in the model, as
    // columns of typed arrays (a report may name tens of thousands).
    std::vector<std::uint32_t> highlightItem, highlightEdgeStart{0}, highlightEdges;
    std::vector<std::uint8_t> highlightHasPoint;
    std::vector<float> highlightPoints;
    std::string highlightKind, highlightIds = "[";
    std::set<std::size_t> highlightedEdges;
    for (std::size_t item = 0; item < itemNodePaths.size(); ++item) {
        const NamedElement named = ElementNamedBy(itemNodePaths[item], model);
        if (!named.found) continue;
        const ElementRef& ref = model.byId.at(named.id);
        std::set<std::size_t> edges;
        membership.EdgesOf(named.id, edges);
        std::vector<std::uint32_t> drawnEdges;
        for (const std::size_t e : edges) {
            if (drawnIndex[e] == SIZE_MAX) continue;
            drawnEdges.push_back(static_cast<std::uint32_t>(drawnIndex[e]));
        }
        // Points and vertices are marked where they are.
        ElementId pointId = ref.kind == ElementKind::Point ? named.id : 0;
        if (ref.kind == ElementKind::Vertex) {
            const auto vp = model.vertexPoint.find(named.id);
            if (vp != model.vertexPoint.end()) pointId = vp->second;
        }
        const auto point = pointId ? model.points.find(pointId) : model.points.end();
        const bool marked = point != model.points.end() && point->second.size() == 3 && points;
        if (drawnEdges.empty() && !marked) continue;
        ++arrays.highlightedItems;
        highlightedEdges.insert(drawnEdges.begin(), drawnEdges.end());
        highlightItem.push_back(static_cast<std::uint32_t>(item));
        highlightKind += static_cast<char>('0' + static_cast<int>(ref.kind));
        if (highlightIds.size() > 1) highlightIds += ',';
        highlightIds += JsonString(std::to_string(named.id));
        highlightEdges.insert(highlightEdges.end(), drawnEdges.begin(), drawnEdges.end());
        highlightEdgeStart.push_back(static_cast<std::uint32_t>(highlightEdges.size()));
        highlightHasPoint.push_back(marked ? 1 : 0);
        if (marked)
            for (int k = 0; k < 3; ++k)
                highlightPoints.push_back(
                    static_cast<float>(point->second[static_cast<std::size_t>(k)] - center[k]));
    }
    highlightIds += ']';
    arrays.highlightedEdges = highlightedEdges.size();
    std::string kindNames = "[";
    for (int k = 0; k <= static_cast<int>(ElementKind::Body); ++k)
        kindNames += std::string(k ? "," : "") + "\"" + KindName(static_cast<ElementKind>(k)) + "\"";
    kindNames += ']';
    const std::string highlights =
        "{\"count\":" + std::to_string(highlightItem.size()) + ",\"kinds\":" + kindNames + ",\"kind\":\"" +
        highlightKind + "\",\"id\":" + highlightIds + ",\"item\":\"" +
        Base64(highlightItem.data(), highlightItem.size() * sizeof(std::uint32_t)) + "\",\"edgeStart\":\"" +
        Base64(highlightEdgeStart.data(), highlightEdgeStart.size() * sizeof(std::uint32_t)) + "\",\"edges\":\"" +
        Base64(highlightEdges.data(), highlightEdges.size() * sizeof(std::uint32_t)) + "\",\"hasPoint\":\"" +
        Base64(highlightHasPoint.data(), highlightHasPoint.size()) + "\",\"points\":\"" +
        Base64(highlightPoints.data(), highlightPoints.size() * sizeof(float)) + "\"}";

    std::string bodyList = "[";
    for (const Group& body : model.bodies) {
        if (bodyList.size() > 1) bodyList += ',';
        bodyList += "{\"id\":" + JsonString(std::to_string(body.id)) + ",\"label\":" + JsonString(body.label) +
                    ",\"hidden\":" + (body.hidden ? "true" : "false") + "}";
    }
    bodyList += ']';
    std::string notDrawn = "[";
    for (const auto& [reason, count] : arrays.notDrawn) {
        if (notDrawn.size() > 1) notDrawn += ',';
        notDrawn += "{\"reason\":" + JsonString(reason) + ",\"edges\":" + std::to_string(count) + "}";
    }
    notDrawn += ']';

    arrays.json =
        "{\"edgesInDocument\":" + std::to_string(arrays.edgesInDocument) + ",\"center\":[" + Number(center[0]) +
        "," + Number(center[1]) + "," + Number(center[2]) + "],\"radius\":" + Number(radius) +
        ",\"edges\":{\"count\":" + std::to_string(arrays.edgesDrawn) + ",\"ids\":" + ids + ",\"body\":" + bodies +
        ",\"start\":\"" + Base64(start.data(), start.size() * sizeof(std::uint32_t)) + "\",\"points\":\"" +
        Base64(xyz.data(), xyz.size() * sizeof(float)) + "\",\"hidden\":\"" +
        Base64(hidden.data(), hidden.size()) + "\"},\"bodies\":" + bodyList + ",\"highlights\":" + highlights +
        ",\"highlightedEdges\":" + std::to_string(arrays.highlightedEdges) + ",\"notDrawn\":" + notDrawn + "}";
    return arrays;
}

}  // namespace qifvalidate::html
