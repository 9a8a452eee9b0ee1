#include "validator/report_content_check.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace QIFValidation {

namespace {

bool IsLeadSurrogate(XMLCh c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(XMLCh c) { return c >= 0xDC00 && c <= 0xDFFF; }

// XML 1.0's Char production. A carriage return is allowed only where the
// serializer writes it as a character reference (text and attribute
// values): written as it is, a parser would read it back as a line feed.
bool IsXml10Text(const XMLCh* text, bool carriageReturnEscaped)
{
    if (!text) return true;
    for (; *text; ++text) {
        const XMLCh c = *text;
        if (IsLeadSurrogate(c)) {
            if (!IsTrailSurrogate(text[1])) return false;
            ++text;
        } else if (IsTrailSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        } else if (c < 0x20 && c != 0x9 && c != 0xA && !(c == 0xD && carriageReturnEscaped)) {
            return false;
        }
    }
    return true;
}

bool Contains(const XMLCh* text, const char16_t* part) { return text && XMLString::patternMatch(text, part) >= 0; }

bool IsXml10Name(const XMLCh* name) { return name && XMLChar1_0::isValidName(name); }

bool AttributesAreWritable(const DOMElement* element)
{
    const DOMNamedNodeMap* attributes = element->getAttributes();
    if (!attributes) return true;
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const DOMNode* attribute = attributes->item(i);
        if (!IsXml10Name(attribute->getNodeName()) || !IsXml10Text(attribute->getNodeValue(), true)) return false;
    }
    return true;
}

bool NodeIsWritable(const DOMNode* node)
{
    const XMLCh* value = node->getNodeValue();
    switch (node->getNodeType()) {
    case DOMNode::DOCUMENT_NODE: return true;
    case DOMNode::ELEMENT_NODE:
        return IsXml10Name(node->getNodeName()) && AttributesAreWritable(static_cast<const DOMElement*>(node));
    case DOMNode::TEXT_NODE: return IsXml10Text(value, true);
    case DOMNode::CDATA_SECTION_NODE: return IsXml10Text(value, false) && !Contains(value, u"]]>");
    case DOMNode::COMMENT_NODE: {
        const XMLSize_t length = XMLString::stringLen(value);
        return IsXml10Text(value, false) && !Contains(value, u"--") && (length == 0 || value[length - 1] != u'-');
    }
    case DOMNode::PROCESSING_INSTRUCTION_NODE: {
        const XMLCh* target = node->getNodeName();
        return IsXml10Name(target) && XMLString::compareIString(target, u"xml") != 0 &&
               IsXml10Text(value, false) && !Contains(value, u"?>");
    }
    default:
        // Entity references (nothing declares their entities), document
        // types and anything else a report never holds.
        return false;
    }
}

}  // namespace

bool IsWritableAsXml10(const DOMNode* root)
{
    // A walk without recursion: a deep tree must not exhaust the stack.
    const DOMNode* node = root;
    while (node) {
        if (!NodeIsWritable(node)) return false;
        if (const DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node && node != root && !node->getNextSibling()) node = node->getParentNode();
        node = node && node != root ? node->getNextSibling() : nullptr;
    }
    return true;
}

}  // namespace QIFValidation
