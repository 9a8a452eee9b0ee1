#include "rulecheck/rule_check_section.h"

#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "rulecheck/quality_filter.h"
#include "rulecheck/transcoded_text.h"
#include "os/utf8.h"
#include "results/run_failure.h"

namespace QIFValidation {
namespace {

// The name the parser gives the tool's output in its own messages.
constexpr char kToolOutputId[] = "xlstBufId";

// The one element of this name anywhere below `root`, or null when there is
// none or more than one: a second CheckFormat (say, of a linked document)
// would leave it open which one the report should hold.
xercesc::DOMElement* SingleDescendant(const xercesc::DOMElement* root, const XMLCh* name)
{
    const xercesc::DOMNodeList* found = root->getElementsByTagName(name);
    if (!found || found->getLength() != 1) return nullptr;
    return dynamic_cast<xercesc::DOMElement*>(found->item(0));
}

// A new CheckQuality with copies of the tool's findings that the report
// keeps; the tool's own attributes on the element are not carried over.
xercesc::DOMElement* FilteredQuality(xercesc::DOMDocument& report,
                                     const xercesc::DOMElement& toolQuality)
{
    xercesc::DOMElement* quality = report.createElement(u"CheckQuality");
    const xercesc::DOMNodeList* children = toolQuality.getChildNodes();
    for (XMLSize_t i = 0; i < children->getLength(); ++i) {
        const xercesc::DOMNode* child = children->item(i);
        if (IsFreeEdgeError(child) || IsBlankTextNode(child)) continue;
        quality->appendChild(report.importNode(child, true));
    }
    return quality;
}

// Whatever the tool's output names (an external DTD, an external entity)
// stays unread: its content is never needed, and the network is never used.
class NothingExternal : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override
    {
        static const XMLByte nothing[1] = {0};
        return new xercesc::MemBufInputSource(nothing, 0, "skipped", false);
    }
};

// Bounds entity expansion in the output like in the document itself.
constexpr XMLSize_t kEntityExpansionLimit = 100000;

// Remembers that the output was not one well-formed document. The tool's
// output is judged by the tree it gives, but a tree that the parser had to
// stop early (a root never closed, junk after it) holds only part of what
// the tool meant to say, and must not pass for a complete result.
class WellFormedness : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException&) override { broken_ = true; }
    void resetErrors() override { broken_ = false; }
    bool Broken() const { return broken_; }

private:
    bool broken_ = false;
};

void NoteException(RunFailure& failure, const XMLCh* message)
{
    const TranscodedText text(message);
    failure.NoteException(text.c_str());
}

// The tool's output, parsed from memory. Null sections, after noting why in
// `failure`, when it is not one well-formed document with a root.
class ToolOutput {
public:
    ToolOutput(const std::string& output, RunFailure& failure)
    {
        security_.setEntityExpansionLimit(kEntityExpansionLimit);
        // No validation, no namespaces: the tool's output is judged by the
        // tree it gives, and by being one well-formed document. Nothing
        // outside the output is read.
        parser_.setLoadExternalDTD(false);
        parser_.setXMLEntityResolver(&nothingExternal_);
        parser_.setDisableDefaultEntityResolution(true);
        parser_.setSecurityManager(&security_);
        parser_.setErrorHandler(&wellFormedness_);
        // Entity references are replaced by their text: a reference node
        // imported into the report would be written out bare ("&x;"),
        // without the declaration it needs, and the report would not be
        // well-formed.
        parser_.setCreateEntityReferenceNodes(false);
        // No encoding is set: the parser finds it from a byte-order mark or
        // the XML declaration, as the tool wrote it.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(output.data()), output.size(),
                                          kToolOutputId, false, xercesc::XMLPlatformUtils::fgMemoryManager);
        try {
            parser_.parse(source);
        } catch (const xercesc::XMLException& e) {
            NoteException(failure, e.getMessage());
            return;
        } catch (const xercesc::DOMException& e) {
            NoteException(failure, e.getMessage());
            return;
        }
        const xercesc::DOMDocument* toolDocument = parser_.getDocument();
        if (!toolDocument) {
            failure.Note(FailureKind::NoDocument, kNoDocumentText);
            return;
        }
        const xercesc::DOMElement* toolRoot = toolDocument->getDocumentElement();
        if (!toolRoot) {
            failure.Note(FailureKind::ToolPrintedNothing, kNoRootNodeText);
            return;
        }
        if (wellFormedness_.Broken()) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            return;
        }
        format_ = SingleDescendant(toolRoot, u"CheckFormat");
        quality_ = SingleDescendant(toolRoot, u"CheckQuality");
        semantic_ = SingleDescendant(toolRoot, u"CheckSemantic");
        if (!format_ || !quality_ || !semantic_) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            format_ = quality_ = semantic_ = nullptr;
        }
    }
    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;

    // The three sections, all set or all null.
    const xercesc::DOMElement* Format() const { return format_; }
    const xercesc::DOMElement* Quality() const { return quality_; }
    const xercesc::DOMElement* Semantic() const { return semantic_; }

private:
    NothingExternal nothingExternal_;
    WellFormedness wellFormedness_;
    xercesc::SecurityManager security_;
    xercesc::XercesDOMParser parser_;
    const xercesc::DOMElement* format_ = nullptr;
    const xercesc::DOMElement* quality_ = nullptr;
    const xercesc::DOMElement* semantic_ = nullptr;
};

bool IsElementNamed(const xercesc::DOMNode* node, const XMLCh* name)
{
    return node && node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
           xercesc::XMLString::equals(node->getNodeName(), name);
}

// The first child element of this name, or null.
xercesc::DOMElement* ChildNamed(xercesc::DOMElement* parent, const XMLCh* name)
{
    for (xercesc::DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (IsElementNamed(child, name)) return static_cast<xercesc::DOMElement*>(child);
    return nullptr;
}

// Copies the findings of one of a linked document's sections to the end of
// the report's section, each marked with the document and its depth. The
// parameter findings (check="P") are the same in every run and stay with
// the validated document's; quality findings pass the free-edge filter.
void AppendMarked(xercesc::DOMDocument& report, xercesc::DOMElement& target, const xercesc::DOMElement& source,
                  bool quality, const std::u16string& document, const std::u16string& depth)
{
    for (const xercesc::DOMNode* child = source.getFirstChild(); child; child = child->getNextSibling()) {
        if (!IsElementNamed(child, u"Error")) continue;
        if (quality && IsFreeEdgeError(child)) continue;
        if (xercesc::XMLString::equals(static_cast<const xercesc::DOMElement*>(child)->getAttribute(u"check"), u"P"))
            continue;
        auto* copy = static_cast<xercesc::DOMElement*>(report.importNode(child, true));
        copy->setAttribute(u"document", document.c_str());
        copy->setAttribute(u"depth", depth.c_str());
        target.appendChild(copy);
    }
}

}  // namespace

xercesc::DOMElement* BuildRuleCheckSection(xercesc::DOMDocument* report, const std::string& output,
                                           RunFailure& failure)
{
    const ToolOutput tool(output, failure);
    if (!tool.Format()) return nullptr;

    xercesc::DOMElement* section = report ? report->createElement(u"XSLTValidation") : nullptr;
    if (!section) return nullptr;
    section->appendChild(report->importNode(tool.Format(), true));
    section->appendChild(FilteredQuality(*report, *tool.Quality()));
    section->appendChild(report->importNode(tool.Semantic(), true));
    return section;
}

bool AppendLinkedFindings(xercesc::DOMDocument* report, xercesc::DOMElement* section, const std::string& output,
                          const std::string& document, unsigned depth, RunFailure& failure)
{
    const ToolOutput tool(output, failure);
    if (!tool.Format() || !report || !section) return false;
    xercesc::DOMElement* format = ChildNamed(section, u"CheckFormat");
    xercesc::DOMElement* quality = ChildNamed(section, u"CheckQuality");
    xercesc::DOMElement* semantic = ChildNamed(section, u"CheckSemantic");
    if (!format || !quality || !semantic) return false;
    const std::u16string name = os::Utf8ToUtf16(document);
    const std::string digits = std::to_string(depth);
    const std::u16string level(digits.begin(), digits.end());
    AppendMarked(*report, *format, *tool.Format(), false, name, level);
    AppendMarked(*report, *quality, *tool.Quality(), true, name, level);
    AppendMarked(*report, *semantic, *tool.Semantic(), false, name, level);
    return true;
}

void AppendLibraryFinding(xercesc::DOMDocument* report, xercesc::DOMElement* section, const std::string& text)
{
    xercesc::DOMElement* format = report && section ? ChildNamed(section, u"CheckFormat") : nullptr;
    if (!format) return;
    xercesc::DOMElement* error = report->createElement(u"Error");
    error->setAttribute(u"check", u"P");
    error->setAttribute(u"code", u"P");
    xercesc::DOMElement* what = report->createElement(u"Report");
    what->setTextContent(os::Utf8ToUtf16(text).c_str());
    xercesc::DOMElement* node = report->createElement(u"Node");
    node->setTextContent(u"/");
    error->appendChild(what);
    error->appendChild(node);
    format->appendChild(error);
}

}  // namespace QIFValidation
