// What the page needs of a document's B-rep, as the streaming reader
// collects it: 3D curves, points, and the topology that ties edges to faces
// and bodies. Ids are the documents' own (unsigned) id attributes.
#ifndef QIF_VALIDATE_HTML_GEOMETRY_MODEL_H
#define QIF_VALIDATE_HTML_GEOMETRY_MODEL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace qifvalidate::html {

using ElementId = std::uint64_t;

enum class CurveType { Segment, Polyline, ArcCircular, ArcConic, Nurbs, Aggregate, Other };

struct Curve {
    CurveType type = CurveType::Other;
    std::string typeName;  // the element's name, for "not drawn" notes
    bool hasDomain = false;
    double domain[2] = {0, 0};
    bool transformed = false;    // refers to a Transform: not applied, so not drawn
    bool malformed = false;      // a number that did not parse
    std::vector<double> points;  // StartPoint+EndPoint, polyline points or control points (xyz)
    std::vector<double> knots;
    std::vector<double> weights;
    unsigned order = 0;
    double radius = 0, a = 0, b = 0;
    std::vector<double> center, dirBeg, normal;
    std::string form;  // ArcConic13 form
    // Aggregate13: its pieces, each a core of the types above; a turned
    // piece runs backwards.
    std::vector<Curve> subCurves;
    bool turned = false;
};

struct Edge {
    ElementId id = 0;
    ElementId curve = 0;
    ElementId vertexBeg = 0, vertexEnd = 0;
    bool hidden = false;
};

// Faces, loops, shells and bodies only as lists of the ids they gather.
struct Group {
    ElementId id = 0;
    bool hidden = false;
    std::string label;
    std::vector<ElementId> members;  // LoopIds / EdgeOriented / FaceIds / ...
    std::vector<ElementId> shells;   // bodies: ShellIds
    std::vector<ElementId> edges;    // bodies: EdgeIds
};

enum class ElementKind { Point, Vertex, Curve, Edge, Loop, Face, Shell, Body };

struct ElementRef {
    ElementKind kind;
    std::size_t index;  // into the matching vector (points: unused)
};

struct GeometryModel {
    std::unordered_map<ElementId, std::vector<double>> points;  // PointSet: xyz
    std::unordered_map<ElementId, ElementId> vertexPoint;       // VertexSet
    std::unordered_map<ElementId, Curve> curves;                // Curve13Set
    std::vector<Edge> edges;                                    // document order
    std::vector<Group> loops, faces, shells, bodies;
    std::unordered_map<ElementId, ElementRef> byId;
    std::vector<ElementId> vertexOrder;  // VertexSet order
};

}  // namespace qifvalidate::html

#endif
