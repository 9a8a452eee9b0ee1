// One streaming pass over a QIF document: the B-rep the 3D view draws and
// the lines the table shows around diagnostics. No tree of the document is
// built; what is kept is bounded by the limits below.
#ifndef QIF_VALIDATE_HTML_DOCUMENT_SCAN_H
#define QIF_VALIDATE_HTML_DOCUMENT_SCAN_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "geometry_model.h"

namespace qifvalidate::html {

// Element nesting the reader follows, as the schema stage allows.
constexpr std::size_t kMaxScanDepth = 256;
// Numbers kept for the geometry (coordinates, knots, weights): 8 Mi
// doubles, 64 MiB. The largest public model needs about 0.3 Mi.
constexpr std::size_t kMaxGeometryNumbers = 8u << 20;
// One number's text; longer tokens are not numbers a CAD system writes.
constexpr std::size_t kMaxNumberTokenBytes = 64;

struct DocumentScan {
    GeometryModel model;
    // Empty when the geometry was read to the end; otherwise why it was not
    // (not well-formed, a limit, entity declarations), and the model is
    // dropped.
    std::string geometryProblem;
    // Kept lines (may end in kCutMark); none for a document that is not
    // well-formed XML or could not be read.
    std::map<std::uint64_t, std::string> lines;
    bool linesDropped = false;
    bool readFailed = false;  // the file could not be opened or read
    std::string readError;
};

DocumentScan ScanDocument(const std::string& path, const std::set<std::uint64_t>& wantedLines);

}  // namespace qifvalidate::html

#endif
