#include "document_scan.h"

#include <charconv>
#include <cstring>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "file_source.h"
#include "line_capture.h"

using namespace xercesc;

namespace qifvalidate::html {

namespace {

// Predefined entities and character references only: a declared entity
// could make the reader expand far more text than the file holds.
constexpr XMLSize_t kMaxEntityExpansions = 100000;

class XercesSession {
public:
    XercesSession() { XMLPlatformUtils::Initialize(); }
    ~XercesSession() { XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

struct ScanStop {
    std::string reason;
    bool notXml = false;  // the document is not well-formed XML
};

std::string ToUtf8(const XMLCh* text)
{
    if (!text || !*text) return {};
    TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

bool ParseId(std::string_view text, ElementId& id)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the text of the current element goes into.
enum class Target { None, Numbers, Binary, IdValue, IdList, Text };

class ScanHandler : public DefaultHandler {
public:
    explicit ScanHandler(GeometryModel& model) : model_(model) {}

    void startElement(const XMLCh*, const XMLCh* localname, const XMLCh*, const Attributes& attrs) override
    {
        FinishText();
        if (stack_.size() >= kMaxScanDepth)
            throw ScanStop{"the document nests elements more than " + std::to_string(kMaxScanDepth) +
                           " levels deep"};
        stack_.push_back(ToUtf8(localname));
        // A B-rep lives in the product's GeometrySet and TopologySet, but
        // also elsewhere (a measuring device's working volume): its sets
        // are recognised wherever they are, and read relative to them.
        if (setIndex_ == SIZE_MAX) {
            static const char* const kSets[] = {"PointSet", "Curve13Set", "VertexSet", "EdgeSet",
                                                "LoopSet",  "FaceSet",    "ShellSet",  "BodySet"};
            for (const char* set : kSets)
                if (stack_.back() == set) setIndex_ = stack_.size() - 1;
            return;
        }
        const std::string& set = S(3);
        if (set == "PointSet")
            StartPointSet(attrs);
        else if (set == "Curve13Set")
            StartCurve(attrs);
        else
            StartTopology(attrs);
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        FinishText();
        if (setIndex_ != SIZE_MAX && Depth() == 5) {
            curve_ = nullptr;
            scalarCurve_ = nullptr;
            point_ = nullptr;
            group_ = nullptr;
            edge_ = SIZE_MAX;
            vertex_ = 0;
        }
        if (stack_.size() - 1 == setIndex_) setIndex_ = SIZE_MAX;
        stack_.pop_back();
        target_ = Target::None;
    }

    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        if (target_ == Target::None) return;
        for (XMLSize_t i = 0; i < length; ++i) {
            const XMLCh c = chars[i];
            const char ascii = c < 128 ? static_cast<char>(c) : '\x7f';
            if (target_ == Target::Binary) {
                Base64Char(ascii);
            } else if (target_ == Target::Numbers) {
                if (IsBlank(ascii))
                    EndToken();
                else if (token_.size() < kMaxNumberTokenBytes)
                    token_ += ascii;
                else
                    tokenTooLong_ = true;
            } else if (text_.size() < kMaxNumberTokenBytes * 4) {
                text_ += ascii;
            }
        }
    }

    void fatalError(const SAXParseException& e) override
    {
        throw ScanStop{"the document is not well-formed XML (line " + std::to_string(e.getLineNumber()) + ": " +
                           ToUtf8(e.getMessage()) + ")",
                       true};
    }

    void internalEntityDecl(const XMLCh*, const XMLCh*) override { EntitiesDeclared(); }
    void externalEntityDecl(const XMLCh*, const XMLCh*, const XMLCh*) override { EntitiesDeclared(); }
    void elementDecl(const XMLCh*, const XMLCh*) override {}
    void attributeDecl(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {}

private:
    // Depth and path steps as if the current set stood at
    // /QIFDocument/Product/GeometrySet|TopologySet/SET (step 3, depth 4).
    std::size_t Depth() const { return stack_.size() - setIndex_ + 3; }
    const std::string& S(std::size_t step) const { return stack_[setIndex_ + step - 3]; }

    [[noreturn]] static void EntitiesDeclared()
    {
        throw ScanStop{"the document declares entities, which this page does not expand"};
    }

    static bool Hidden(const Attributes& attrs)
    {
        const XMLCh* value = attrs.getValue(u"hidden");
        const std::string text = ToUtf8(value);
        return text == "true" || text == "1";
    }

    static bool IdAttribute(const Attributes& attrs, ElementId& id)
    {
        return ParseId(ToUtf8(attrs.getValue(u"id")), id);
    }

    void Collect(Target target, std::vector<double>* numbers = nullptr)
    {
        target_ = target;
        numbers_ = numbers;
        text_.clear();
        token_.clear();
        tokenTooLong_ = false;
    }

    void StartPointSet(const Attributes& attrs)
    {
        const std::size_t depth = Depth();
        if (depth == 5 && S(4) == "Point") {
            ElementId id = 0;
            if (!IdAttribute(attrs, id)) return;
            point_ = &model_.points[id];
            point_->clear();
            model_.byId[id] = {ElementKind::Point, 0};
        } else if (depth == 6 && point_ && S(5) == "XYZ") {
            Collect(Target::Numbers, point_);
        }
    }

    void StartCurve(const Attributes& attrs)
    {
        const std::size_t depth = Depth();
        const std::string& name = stack_.back();
        if (depth == 5) {
            ElementId id = 0;
            if (!IdAttribute(attrs, id)) return;
            curve_ = &model_.curves[id];
            *curve_ = Curve{};
            SetType(*curve_, name);
            model_.byId[id] = {ElementKind::Curve, 0};
            return;
        }
        if (!curve_) return;
        if (curve_->type == CurveType::Aggregate && StartSubCurve(depth, name, attrs)) return;
        if (depth == 6) {
            if (name == "Transform") curve_->transformed = true;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "Core") == 0)
                ReadCoreAttributes(*curve_, attrs);
            return;
        }
        if (depth != 7 || S(5).size() < 4 || S(5).compare(S(5).size() - 4, 4, "Core") != 0) return;
        CollectCoreChild(*curve_, name);
    }

    static void SetType(Curve& curve, const std::string& name)
    {
        curve.typeName = name;
        if (name == "Segment13")
            curve.type = CurveType::Segment;
        else if (name == "Polyline13")
            curve.type = CurveType::Polyline;
        else if (name == "ArcCircular13")
            curve.type = CurveType::ArcCircular;
        else if (name == "ArcConic13")
            curve.type = CurveType::ArcConic;
        else if (name == "Nurbs13")
            curve.type = CurveType::Nurbs;
        else if (name == "Aggregate13")
            curve.type = CurveType::Aggregate;
    }

    // Aggregate13/Aggregate13Core/SubCurves/SubCurve/XCore/...: the piece's
    // core is read like a curve's own core, two levels deeper.
    bool StartSubCurve(std::size_t depth, const std::string& name, const Attributes& attrs)
    {
        if (depth == 8 && name == "SubCurve" && S(6) == "SubCurves") {
            curve_->subCurves.emplace_back();
            curve_->subCurves.back().turned = ToUtf8(attrs.getValue(u"turned")) == "true";
            return true;
        }
        if (depth < 9 || curve_->subCurves.empty() || S(7) != "SubCurve") return false;
        Curve& piece = curve_->subCurves.back();
        if (depth == 9) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "Core") == 0) {
                SetType(piece, name.substr(0, name.size() - 4));
                if (piece.type == CurveType::Aggregate) piece.type = CurveType::Other;  // no nesting
                ReadCoreAttributes(piece, attrs);
            }
            return true;
        }
        if (depth == 10) CollectCoreChild(piece, name);
        return true;
    }

    void ReadCoreAttributes(Curve& curve, const Attributes& attrs)
    {
        const std::string text = ToUtf8(attrs.getValue(u"domain"));
        if (!text.empty()) {
            double a = 0, b = 0;
            const std::size_t blank = text.find_first_of(" \t\r\n");
            const std::size_t second =
                blank == std::string::npos ? blank : text.find_first_not_of(" \t\r\n", blank);
            if (second != std::string::npos && ParseDouble(text.substr(0, blank), a) &&
                ParseDouble(text.substr(second, text.find_last_not_of(" \t\r\n") - second + 1), b)) {
                curve.hasDomain = true;
                curve.domain[0] = a;
                curve.domain[1] = b;
            } else {
                curve.malformed = true;
            }
        }
        curve.form = ToUtf8(attrs.getValue(u"form"));
    }

    void CollectCoreChild(Curve& curve, const std::string& name)
    {
        scalarCurve_ = &curve;
        if (name == "StartPoint" || name == "EndPoint" || name == "Points" || name == "CPs")
            Collect(Target::Numbers, &curve.points);
        else if (name == "PointsBinary" || name == "CPsBinary") {
            Collect(Target::Binary, &curve.points);
            quad_ = 0;
            quadBits_ = 0;
            bytes_ = 0;
            byteCount_ = 0;
        } else if (name == "Knots")
            Collect(Target::Numbers, &curve.knots);
        else if (name == "Weights")
            Collect(Target::Numbers, &curve.weights);
        else if (name == "Center")
            Collect(Target::Numbers, &curve.center);
        else if (name == "DirBeg")
            Collect(Target::Numbers, &curve.dirBeg);
        else if (name == "Normal")
            Collect(Target::Numbers, &curve.normal);
        else if (name == "Order" || name == "Radius" || name == "A" || name == "B")
            Collect(Target::Text);
    }

    Group* NewGroup(std::vector<Group>& groups, ElementKind kind, const Attributes& attrs)
    {
        ElementId id = 0;
        if (!IdAttribute(attrs, id)) return nullptr;
        groups.push_back(Group{});
        Group& group = groups.back();
        group.id = id;
        group.hidden = Hidden(attrs);
        group.label = ToUtf8(attrs.getValue(u"label"));
        model_.byId[id] = {kind, groups.size() - 1};
        return &group;
    }

    void StartTopology(const Attributes& attrs)
    {
        const std::size_t depth = Depth();
        const std::string& set = S(3);
        if (depth == 5) {
            const std::string& name = S(4);
            if (set == "EdgeSet" && name == "Edge") {
                ElementId id = 0;
                if (!IdAttribute(attrs, id)) return;
                model_.edges.push_back(Edge{});
                model_.edges.back().id = id;
                model_.edges.back().hidden = Hidden(attrs);
                edge_ = model_.edges.size() - 1;
                model_.byId[id] = {ElementKind::Edge, edge_};
            } else if (set == "VertexSet" && name == "Vertex") {
                if (!IdAttribute(attrs, vertex_)) return;
                model_.vertexOrder.push_back(vertex_);
                model_.byId[vertex_] = {ElementKind::Vertex, model_.vertexOrder.size() - 1};
            } else if (set == "LoopSet") {
                group_ = NewGroup(model_.loops, ElementKind::Loop, attrs);
            } else if (set == "FaceSet") {
                group_ = NewGroup(model_.faces, ElementKind::Face, attrs);
            } else if (set == "ShellSet") {
                group_ = NewGroup(model_.shells, ElementKind::Shell, attrs);
            } else if (set == "BodySet") {
                group_ = NewGroup(model_.bodies, ElementKind::Body, attrs);
            }
            return;
        }
        if (stack_.back() != "Id") return;
        if (edge_ != SIZE_MAX && depth == 7) {
            const std::string& ref = S(5);
            Edge& edge = model_.edges[edge_];
            idInto_ = ref == "Curve"       ? &edge.curve
                      : ref == "VertexBeg" ? &edge.vertexBeg
                      : ref == "VertexEnd" ? &edge.vertexEnd
                                           : nullptr;
            if (idInto_) Collect(Target::IdValue);
        } else if (vertex_ && depth == 7 && S(5) == "Point") {
            idInto_ = &model_.vertexPoint[vertex_];
            Collect(Target::IdValue);
        } else if (group_) {
            idList_ = nullptr;
            if (set == "LoopSet" && depth == 9 && S(5) == "CoEdges" && S(7) == "EdgeOriented")
                idList_ = &group_->members;
            else if (depth == 7 && (set == "FaceSet" && S(5) == "LoopIds"))
                idList_ = &group_->members;
            else if (depth == 7 && set == "ShellSet" && S(5) == "FaceIds")
                idList_ = &group_->members;
            else if (depth == 7 && set == "BodySet")
                idList_ = S(5) == "FaceIds"    ? &group_->members
                          : S(5) == "ShellIds" ? &group_->shells
                          : S(5) == "EdgeIds"  ? &group_->edges
                                               : nullptr;
            if (idList_) Collect(Target::IdList);
        }
    }

    void Count()
    {
        if (++numbers_kept_ > kMaxGeometryNumbers)
            throw ScanStop{"the document holds more than " + std::to_string(kMaxGeometryNumbers) +
                           " geometry numbers, the most this page reads"};
    }

    // Binary point lists are base64 of little-endian IEEE doubles.
    void Base64Char(char c)
    {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=' || IsBlank(c))
            return;
        if (v < 0) {
            curve_->malformed = true;
            return;
        }
        quad_ = (quad_ << 6) | static_cast<std::uint32_t>(v);
        quadBits_ += 6;
        if (quadBits_ < 8) return;
        quadBits_ -= 8;
        const std::uint64_t byte = (quad_ >> quadBits_) & 0xFF;
        bytes_ |= byte << (8 * byteCount_);
        if (++byteCount_ < 8) return;
        double value = 0;
        static_assert(sizeof value == sizeof bytes_, "IEEE double");
        std::memcpy(&value, &bytes_, sizeof value);
        Count();
        numbers_->push_back(value);
        bytes_ = 0;
        byteCount_ = 0;
    }

    void EndToken()
    {
        if (tokenTooLong_) {
            if (curve_) curve_->malformed = true;
            tokenTooLong_ = false;
            token_.clear();
            return;
        }
        if (token_.empty()) return;
        double value = 0;
        if (ParseDouble(token_, value)) {
            Count();
            numbers_->push_back(value);
        } else if (curve_) {
            curve_->malformed = true;
        }
        token_.clear();
    }

    void FinishText()
    {
        switch (target_) {
        case Target::None: return;
        case Target::Numbers: EndToken(); break;
        case Target::Binary:
            if (byteCount_ != 0 && curve_) curve_->malformed = true;
            break;
        case Target::IdValue: {
            ElementId id = 0;
            if (ParseId(text_, id)) *idInto_ = id;
            break;
        }
        case Target::IdList: {
            ElementId id = 0;
            if (ParseId(text_, id)) {
                Count();
                idList_->push_back(id);
            }
            break;
        }
        case Target::Text: FinishScalar(); break;
        }
        target_ = Target::None;
        text_.clear();
    }

    void FinishScalar()
    {
        Curve* const curve = scalarCurve_;
        if (!curve) return;
        std::string_view text = text_;
        while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
        while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
        const std::string& name = stack_.back();
        if (name == "Order") {
            ElementId order = 0;
            if (ParseId(text, order) && order <= 1000)
                curve->order = static_cast<unsigned>(order);
            else
                curve->malformed = true;
            return;
        }
        double value = 0;
        if (!ParseDouble(text, value)) {
            curve->malformed = true;
            return;
        }
        if (name == "Radius")
            curve->radius = value;
        else if (name == "A")
            curve->a = value;
        else if (name == "B")
            curve->b = value;
    }

    GeometryModel& model_;
    std::vector<std::string> stack_;
    Target target_ = Target::None;
    std::vector<double>* numbers_ = nullptr;
    ElementId* idInto_ = nullptr;
    std::vector<ElementId>* idList_ = nullptr;
    std::string text_, token_;
    bool tokenTooLong_ = false;
    std::size_t numbers_kept_ = 0;
    std::vector<double>* point_ = nullptr;
    Curve* curve_ = nullptr;
    Group* group_ = nullptr;
    std::size_t edge_ = SIZE_MAX;
    ElementId vertex_ = 0;
    std::size_t setIndex_ = SIZE_MAX;  // place of the set being read in stack_
    Curve* scalarCurve_ = nullptr;     // the curve or piece whose core child is read
    std::uint32_t quad_ = 0;
    int quadBits_ = 0;
    std::uint64_t bytes_ = 0;
    int byteCount_ = 0;
};

struct ReaderDeleter {
    void operator()(SAX2XMLReader* reader) const { delete reader; }
};

}  // namespace

DocumentScan ScanDocument(const std::string& path, const std::set<std::uint64_t>& wantedLines)
{
    DocumentScan scan;
    bool notXml = false;
    LineCapture lines(wantedLines);
    TeeFile file(path, &lines);
    if (!file.Open()) {
        scan.readFailed = true;
        scan.readError = "cannot open the document";
        scan.geometryProblem = scan.readError;
        return scan;
    }
    {
        XercesSession session;
        SecurityManager security;
        security.setEntityExpansionLimit(kMaxEntityExpansions);
        std::unique_ptr<SAX2XMLReader, ReaderDeleter> reader(XMLReaderFactory::createXMLReader());
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(XMLUni::fgXercesSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        // Nothing from outside the file: no URL, no other file.
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
        ScanHandler handler(scan.model);
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        reader->setDeclarationHandler(&handler);
        TeeSource source(file);
        try {
            reader->parse(source);
        } catch (const ScanStop& stop) {
            scan.geometryProblem = stop.reason;
            notXml = stop.notXml;
        } catch (const XMLException& e) {
            scan.geometryProblem = "the document could not be read (" + ToUtf8(e.getMessage()) + ")";
            notXml = true;
        } catch (const std::bad_alloc&) {
            scan.geometryProblem = "the document's geometry does not fit in memory";
        }
    }
    file.Drain();
    if (file.Failed()) {
        scan.readFailed = true;
        scan.readError = "reading the document failed";
        if (scan.geometryProblem.empty()) scan.geometryProblem = scan.readError;
    }
    // What was read before a stop is not shown as if it were the model.
    if (!scan.geometryProblem.empty()) scan.model = GeometryModel{};
    // A file that is not XML may be anything a link or a mistake led to (a
    // key, a password file): none of its lines go into a page.
    if (notXml || scan.readFailed) return scan;
    scan.lines = lines.Lines();
    scan.linesDropped = lines.Dropped();
    return scan;
}

}  // namespace qifvalidate::html
