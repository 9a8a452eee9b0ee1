#include "validator/run_findings_reader.h"

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

#include "os/utf8.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

std::string Utf8(const XMLCh* text) { return text ? os::Utf16ToUtf8(text) : std::string(); }

const DOMElement* ChildElement(const DOMElement* parent, const XMLCh* name)
{
    for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(child->getNodeName(), name))
            return static_cast<const DOMElement*>(child);
    return nullptr;
}

void AddDiagnostics(std::vector<Diagnostic>& out, const QIFErrorHandler& collector, QIFErrorHandler::List which,
                    Diagnostic::Kind kind)
{
    const QIFErrorHandler::Diagnostics& list = which == QIFErrorHandler::List::Warnings ? collector.Warnings()
                                               : which == QIFErrorHandler::List::Errors ? collector.Errors()
                                                                                        : collector.FatalErrors();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const SAXParseException& e = list[i];
        out.push_back({kind, static_cast<std::uint64_t>(e.getLineNumber()),
                       static_cast<std::uint64_t>(e.getColumnNumber()), Utf8(e.getMessage()),
                       Utf8(collector.NoteOf(which, i).c_str())});
    }
}

void AddFindings(std::vector<Finding>& out, const DOMElement* list, Finding::Section section)
{
    if (!list) return;
    for (const DOMNode* child = list->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        const auto* element = static_cast<const DOMElement*>(child);
        Finding finding;
        finding.section = section;
        finding.element = Utf8(element->getNodeName());
        finding.line = Utf8(element->getAttribute(u"line"));
        finding.code = Utf8(element->getAttribute(u"code"));
        finding.check = Utf8(element->getAttribute(u"check"));
        finding.severity = Utf8(element->getAttribute(u"severity"));
        finding.document = Utf8(element->getAttribute(u"document"));
        const DOMElement* report = ChildElement(element, u"Report");
        finding.text = Utf8((report ? report : element)->getTextContent());
        if (const DOMElement* node = ChildElement(element, u"Node")) finding.node = Utf8(node->getTextContent());
        out.push_back(std::move(finding));
    }
}

}  // namespace

std::vector<Diagnostic> DiagnosticsOf(const QIFErrorHandler& collector)
{
    std::vector<Diagnostic> out;
    AddDiagnostics(out, collector, QIFErrorHandler::List::Warnings, Diagnostic::Kind::Warning);
    AddDiagnostics(out, collector, QIFErrorHandler::List::Errors, Diagnostic::Kind::Error);
    AddDiagnostics(out, collector, QIFErrorHandler::List::FatalErrors, Diagnostic::Kind::FatalError);
    return out;
}

std::vector<Finding> FindingsOf(const DOMElement* section)
{
    std::vector<Finding> out;
    if (!section) return out;
    AddFindings(out, ChildElement(section, u"CheckFormat"), Finding::Section::Format);
    AddFindings(out, ChildElement(section, u"CheckQuality"), Finding::Section::Quality);
    AddFindings(out, ChildElement(section, u"CheckSemantic"), Finding::Section::Semantic);
    return out;
}

}  // namespace QIFValidation
