#include "rulecheck/rule_check_section.h"

#include <iostream>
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

#include "rulecheck/quality_filter.h"
#include "rulecheck/transcoded_text.h"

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

void PrintException(const XMLCh* message)
{
    const TranscodedText text(message);
    std::cout << "Exception: " << text.c_str() << "\n";
}

}  // namespace

xercesc::DOMElement* BuildRuleCheckSection(xercesc::DOMDocument* report, const std::string& output)
{
    NothingExternal nothingExternal;
    WellFormedness wellFormedness;
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    // No validation, no namespaces: the tool's output is judged by the tree
    // it gives, and by being one well-formed document. Nothing outside the
    // output is read.
    xercesc::XercesDOMParser parser;
    parser.setLoadExternalDTD(false);
    parser.setXMLEntityResolver(&nothingExternal);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&wellFormedness);
    // Entity references are replaced by their text: a reference node
    // imported into the report would be written out bare ("&x;"), without
    // the declaration it needs, and the report would not be well-formed.
    parser.setCreateEntityReferenceNodes(false);
    // No encoding is set: the parser finds it from a byte-order mark or the
    // XML declaration, as the tool wrote it.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(output.data()),
                                      output.size(), kToolOutputId, false,
                                      xercesc::XMLPlatformUtils::fgMemoryManager);
    try {
        parser.parse(source);
    } catch (const xercesc::XMLException& e) {
        PrintException(e.getMessage());
        return nullptr;
    } catch (const xercesc::DOMException& e) {
        PrintException(e.getMessage());
        return nullptr;
    }

    const xercesc::DOMDocument* toolDocument = parser.getDocument();
    if (!toolDocument) {
        std::cout << "No document in xsltproc.exe";
        return nullptr;
    }
    const xercesc::DOMElement* toolRoot = toolDocument->getDocumentElement();
    if (!toolRoot) {
        std::cout << "No root node in xsltproc.exe";
        return nullptr;
    }

    if (wellFormedness.Broken()) {
        std::cout << "Broken output from xsltproc.exe";
        return nullptr;
    }

    xercesc::DOMElement* section = report ? report->createElement(u"XSLTValidation") : nullptr;
    if (!section) return nullptr;

    const xercesc::DOMElement* format = SingleDescendant(toolRoot, u"CheckFormat");
    const xercesc::DOMElement* quality = SingleDescendant(toolRoot, u"CheckQuality");
    const xercesc::DOMElement* semantic = SingleDescendant(toolRoot, u"CheckSemantic");
    if (!format || !quality || !semantic) {
        // The section stays behind in the report document, unattached; the
        // run writes no report.
        std::cout << "Broken output from xsltproc.exe";
        return nullptr;
    }

    section->appendChild(report->importNode(format, true));
    section->appendChild(FilteredQuality(*report, *quality));
    section->appendChild(report->importNode(semantic, true));
    return section;
}

}  // namespace QIFValidation
