// Turns the rule-check tool's standard output into the report's
// XSLTValidation section.
#ifndef ORVEL_RULECHECK_RULE_CHECK_SECTION_H
#define ORVEL_RULECHECK_RULE_CHECK_SECTION_H

#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "results/run_failure.h"
#include "rulecheck/rule_check_deadline.h"

namespace QIFValidation {

// Parses `output` from memory (and frees it once parsed) and builds, with `report`, the section holding
// copies of the tool's CheckFormat, its CheckQuality without free-edge
// findings and blank text, and its CheckSemantic. Returns null, after
// noting why in `failure`, when the output has no document, no root
// element, is not one well-formed document ("Broken output", like output
// without exactly one of each of the three result elements). Every step
// is linear in the size of the output, and the deadline is looked at while
// the output is parsed and copied: past it, the result is null and what a
// tool stopped at its time limit gives is noted (ToolTimedOut, with
// "popen() failed!" and then "No root node in xsltproc.exe").
xercesc::DOMElement* BuildRuleCheckSection(xercesc::DOMDocument* report, std::string output, RunFailure& failure,
                                           const RuleCheckDeadline& deadline = RuleCheckDeadline());

// Adds the findings of a linked document's run (`output`, judged as above)
// to the section BuildRuleCheckSection made: each Error of its three
// sections, but the parameter findings, goes at the end of the section of
// its kind with the attributes document (its path below the linked-documents
// root) and depth; its quality findings pass the same filter. False, after
// noting why, when the output is not a whole result or the deadline
// passed (as above).
bool AppendLinkedFindings(xercesc::DOMDocument* report, xercesc::DOMElement* section, std::string output,
                          const std::string& document, unsigned depth, RunFailure& failure,
                          const RuleCheckDeadline& deadline = RuleCheckDeadline());

// Adds one parameter finding of the library's own (check and code "P",
// node "/") at the end of the section's CheckFormat.
void AppendLibraryFinding(xercesc::DOMDocument* report, xercesc::DOMElement* section, const std::string& text);

}  // namespace QIFValidation

#endif
