// A tree of the XML library as XML events, for the parts of the report that
// are built as a small tree (the schema stage's section).
#ifndef ORVEL_REPORT_DOM_EVENTS_H
#define ORVEL_REPORT_DOM_EVENTS_H

#include <xercesc/dom/DOMNode.hpp>

#include "report/xml_events.h"

namespace QIFValidation {

// Hands `node` and everything below it to `sink`, in document order. False,
// part way, at a node a report cannot hold: an entity reference (nothing
// declares its entity), a document type, or any other kind of node than an
// element, text, CDATA, a comment or a processing instruction.
bool EmitDomNode(const xercesc::DOMNode* node, XmlEventSink& sink);

}  // namespace QIFValidation

#endif
