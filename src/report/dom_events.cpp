#include "report/dom_events.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

namespace QIFValidation {

namespace {

std::u16string_view View(const XMLCh* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

XmlAttributes AttributesOf(const xercesc::DOMNode* element)
{
    XmlAttributes attributes;
    const xercesc::DOMNamedNodeMap* map = element->getAttributes();
    if (!map) return attributes;
    for (XMLSize_t i = 0; i < map->getLength(); ++i) {
        const auto* attribute = static_cast<const xercesc::DOMAttr*>(map->item(i));
        // Values a document type supplies are not part of the report.
        if (!attribute->getSpecified()) continue;
        attributes.Set(View(attribute->getName()), View(attribute->getValue()));
    }
    return attributes;
}

// The start of `node`, or all of it for a node without children. False for
// a node a report cannot hold.
bool EmitStart(const xercesc::DOMNode* node, XmlEventSink& sink)
{
    switch (node->getNodeType()) {
    case xercesc::DOMNode::ELEMENT_NODE:
        sink.StartElement(View(node->getNodeName()), AttributesOf(node));
        return true;
    case xercesc::DOMNode::TEXT_NODE: sink.Text(View(node->getNodeValue())); return true;
    case xercesc::DOMNode::CDATA_SECTION_NODE: sink.Cdata(View(node->getNodeValue())); return true;
    case xercesc::DOMNode::COMMENT_NODE: sink.Comment(View(node->getNodeValue())); return true;
    case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE:
        sink.ProcessingInstruction(View(node->getNodeName()), View(node->getNodeValue()));
        return true;
    default: return false;
    }
}

void EmitEnd(const xercesc::DOMNode* node, XmlEventSink& sink)
{
    if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) sink.EndElement();
}

}  // namespace

bool EmitDomNode(const xercesc::DOMNode* root, XmlEventSink& sink)
{
    // A walk without recursion: a deep tree must not exhaust the stack.
    const xercesc::DOMNode* node = root;
    while (node) {
        if (!EmitStart(node, sink)) return false;
        if (const xercesc::DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        EmitEnd(node, sink);
        while (node != root && !node->getNextSibling()) {
            node = node->getParentNode();
            EmitEnd(node, sink);
        }
        node = node == root ? nullptr : node->getNextSibling();
    }
    return true;
}

}  // namespace QIFValidation
