// Which children of the rule-check tool's CheckQuality element stay out of
// the report.
#ifndef ORVEL_RULECHECK_QUALITY_FILTER_H
#define ORVEL_RULECHECK_QUALITY_FILTER_H

#include <xercesc/dom/DOMNode.hpp>

namespace QIFValidation {

// True for an element named exactly "Error" that holds exactly one
// descendant element named "Report" (at any depth) whose text contains
// "Free edge (G-SH-FR):". Free edges are reported for every open shell and
// would drown the other findings.
bool IsFreeEdgeError(const xercesc::DOMNode* node);

// True for a text node that is empty or holds only tab, line feed, vertical
// tab, form feed, carriage return and blank: the indentation of the tool's
// output, which the report's serializer lays out anew.
bool IsBlankTextNode(const xercesc::DOMNode* node);

}  // namespace QIFValidation

#endif
