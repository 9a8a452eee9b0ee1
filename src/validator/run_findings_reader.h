// The schema stage's diagnostics, as values.
#ifndef ORVEL_VALIDATOR_RUN_FINDINGS_READER_H
#define ORVEL_VALIDATOR_RUN_FINDINGS_READER_H

#include <vector>

#include "results/run_findings.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

// The collector's diagnostics: warnings, then errors, then fatal errors.
std::vector<Diagnostic> DiagnosticsOf(const QIFErrorHandler& collector);

}  // namespace QIFValidation

#endif
