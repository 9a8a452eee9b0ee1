// The results as a SARIF 2.1.0 log, the format code-scanning services read.
//
// One run of the tool "qif-validate". Every schema diagnostic and every
// rule-check finding is one result, located in its document (URI, line,
// and column where the report has them). Rule ids: the check's code from
// the stylesheet (such as G-SH-NM), else its check name, else
// "qif-check/format|quality|semantic", and "xsd/warning", "xsd/error",
// "xsd/fatal-error" for the schema stage. A relative document path is
// given relative to %SRCROOT%, the working directory. A document that
// could not be validated is a tool execution notification of level error,
// and the invocation is then not successful.
#ifndef QIF_VALIDATE_SARIF_REPORT_H
#define QIF_VALIDATE_SARIF_REPORT_H

#include <string>

#include "batch_results.h"

namespace qifvalidate {

// `workingDirectory` is absolute; `version` is the tool's.
std::string SarifLog(const RunResults& results, const std::string& version, const std::string& workingDirectory);

// The rule id of a finding; exposed for the tests.
std::string FindingRuleId(const RuleFinding& finding);

}  // namespace qifvalidate

#endif
