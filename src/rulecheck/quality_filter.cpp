#include "rulecheck/quality_filter.h"

#include <string_view>

#include <xercesc/dom/DOMElement.hpp>

namespace QIFValidation {
namespace {

bool NameIs(const xercesc::DOMNode* node, std::u16string_view name)
{
    const XMLCh* nodeName = node->getNodeName();
    return nodeName && std::u16string_view(nodeName) == name;
}

// The whitespace of the C locale, fixed: the units are 16-bit, and the
// runtime's isspace is neither defined above 255 nor the same in every
// locale a host might set.
constexpr bool IsWhitespaceUnit(XMLCh unit)
{
    return unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r' || unit == u' ';
}

// The one descendant element of this name, at any depth, or null when there
// is none or more than one. A walk over the subtree rather than
// getElementsByTagName: each such list stays registered with its document,
// and a document with many findings would look through thousands of them
// at every call.
const xercesc::DOMElement* OnlyDescendantNamed(const xercesc::DOMElement& root, std::u16string_view name)
{
    const xercesc::DOMElement* found = nullptr;
    const xercesc::DOMNode* node = root.getFirstChild();
    while (node) {
        if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && NameIs(node, name)) {
            if (found) return nullptr;
            found = static_cast<const xercesc::DOMElement*>(node);
        }
        if (const xercesc::DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node != &root && !node->getNextSibling()) node = node->getParentNode();
        node = node == &root ? nullptr : node->getNextSibling();
    }
    return found;
}

}  // namespace

bool IsFreeEdgeError(const xercesc::DOMNode* node)
{
    if (!node || !NameIs(node, u"Error")) return false;
    // A processing instruction can have the target "Error" too.
    const auto* error = dynamic_cast<const xercesc::DOMElement*>(node);
    if (!error) return false;
    const xercesc::DOMElement* report = OnlyDescendantNamed(*error, u"Report");
    if (!report) return false;
    const XMLCh* text = report->getTextContent();
    return text && std::u16string_view(text).find(u"Free edge (G-SH-FR):") != std::u16string_view::npos;
}

bool IsBlankTextNode(const xercesc::DOMNode* node)
{
    if (!node || !NameIs(node, u"#text")) return false;
    const XMLCh* text = node->getTextContent();
    if (!text) return true;
    for (; *text != 0; ++text) {
        if (!IsWhitespaceUnit(*text)) return false;
    }
    return true;
}

}  // namespace QIFValidation
