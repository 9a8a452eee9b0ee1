// Turns the rule-check tool's standard output into the report's
// XSLTValidation section.
#ifndef ORVEL_RULECHECK_RULE_CHECK_SECTION_H
#define ORVEL_RULECHECK_RULE_CHECK_SECTION_H

#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

namespace QIFValidation {

// Parses `output` from memory and builds, with `report`, the section holding
// copies of the tool's CheckFormat, its CheckQuality without free-edge
// findings and blank text, and its CheckSemantic. Returns null, after
// printing why on standard output, when the output has no document, no root
// element, is not one well-formed document ("Broken output", like output
// without exactly one of each of the three result elements).
xercesc::DOMElement* BuildRuleCheckSection(xercesc::DOMDocument* report, const std::string& output);

}  // namespace QIFValidation

#endif
