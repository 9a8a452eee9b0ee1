// A document's schema diagnostics and rule-check findings as the one-line
// FILE:LINE:COLUMN forms that the JUnit text and the terminal share.
#ifndef QIF_VALIDATE_PROBLEM_LINES_H
#define QIF_VALIDATE_PROBLEM_LINES_H

#include <string>
#include <vector>

#include "report_summary.h"

namespace qifvalidate {

const char* SectionName(FindingSection section);

// INPUT:LINE:COLUMN: error: MESSAGE[; note: NOTE]
std::string DiagnosticLine(const std::string& input, const SchemaDiagnostic& diagnostic);

// The diagnostic's message, and its note after "; note: " when it has one.
std::string WithNote(const SchemaDiagnostic& diagnostic);
// INPUT:LINE: format: TEXT (CODE) [NODE], or INPUT: format: TEXT (CODE) [NODE]
// without a line; the code only when the text does not hold it already
std::string FindingLine(const std::string& input, const RuleFinding& finding, const std::string& linkedRoot);

// The file a finding is about: INPUT itself, or for a finding of a linked
// document that document below the linked documents' root, which is
// `linkedRoot` (the run's: ReportSummary::linkedRoot), else INPUT's folder.
std::string FindingFile(const std::string& input, const RuleFinding& finding, const std::string& linkedRoot);

// The errors and fatal errors, then the findings: what makes the status 1.
std::vector<std::string> ProblemLines(const std::string& input, const ReportSummary& summary);
std::vector<std::string> WarningLines(const std::string& input, const ReportSummary& summary);

}  // namespace qifvalidate

#endif
