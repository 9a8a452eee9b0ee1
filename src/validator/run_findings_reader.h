// The findings of a finished rule-check section, as values.
#ifndef ORVEL_VALIDATOR_RUN_FINDINGS_READER_H
#define ORVEL_VALIDATOR_RUN_FINDINGS_READER_H

#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "results/run_findings.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

// The collector's diagnostics: warnings, then errors, then fatal errors.
std::vector<Diagnostic> DiagnosticsOf(const QIFErrorHandler& collector);

// Every element child of the section's CheckFormat, CheckQuality and
// CheckSemantic, in that order.
std::vector<Finding> FindingsOf(const xercesc::DOMElement* ruleCheckSection);

}  // namespace QIFValidation

#endif
