// One run's results as every renderer of qif-validate shows them: the
// verdict's counts, the diagnostics and findings on one line each, the
// findings' severities. Computed in one place (SummaryOf) from the results
// that Run() gives, in the process that ran it or from a batch worker's
// message; no renderer reads the report.
#ifndef QIF_VALIDATE_REPORT_SUMMARY_H
#define QIF_VALIDATE_REPORT_SUMMARY_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "validator/run.h"

namespace qifvalidate {

enum class DiagnosticKind { Warning, Error, FatalError };

struct SchemaDiagnostic {
    DiagnosticKind kind;
    // As the report writes them; kept as text so that an odd value is shown
    // rather than hidden behind a parse.
    std::string line;
    std::string column;
    std::string message;  // on one line: line breaks and tabs became blanks
    std::string note;     // what is wrong and how to fix it, on one line; empty without one
};

enum class FindingSection { Format, Quality, Semantic };

// How bad a finding is, from the finding's severity attribute: error (the
// model is wrong), warning (probably wrong or unusable downstream), info
// (worth knowing). A finding without one, or with another word, as another
// check set may write, counts as a warning: it is neither dropped from the
// verdict nor made worse than the set's author could have meant.
enum class FindingSeverity { Error, Warning, Info };

FindingSeverity SeverityFromText(const std::string& text);
const char* SeverityName(FindingSeverity severity);

// One element below a rule-check section. The project's stylesheet writes
// <Error check="Q3" code="G-SH-NM" severity="error" line="N"><Report>text</Report><Node>path</Node></Error>;
// other stylesheets may give no attributes, or other elements.
struct RuleFinding {
    FindingSection section;
    // The document line of the element, as positive decimal digits; empty
    // when the stylesheet gives none (or something that is not a line).
    std::string line;
    std::string code;   // the industry code, e.g. G-SH-NM; may be empty
    std::string check;  // the stylesheet's own check name; may be empty
    std::string text;   // the Report child's text, else the element's; on one line
    std::string node;   // the Node child's text on one line; empty without one
    // The linked document the finding is about (its path below the linked
    // documents' root, as the report's document attribute names it); empty
    // for the validated document itself.
    std::string document;
    FindingSeverity severity = FindingSeverity::Warning;
};

struct ReportSummary {
    std::size_t warnings = 0;
    std::size_t errors = 0;
    std::size_t fatalErrors = 0;
    std::size_t formatFindings = 0;
    std::size_t qualityFindings = 0;
    std::size_t semanticFindings = 0;
    // Warnings, then errors, then fatal errors, each in report order.
    std::vector<SchemaDiagnostic> diagnostics;
    // Format, then quality, then semantic findings, each in report order.
    std::vector<RuleFinding> findings;
    // Findings left out as known (--baseline): in no list or count above.
    std::size_t knownFindings = 0;
    // The linked documents' root of the run, which the results do not
    // hold; empty: the document's own folder.
    std::string linkedRoot;
    // False when the rule checks were not run: the document is not checked,
    // `notCheckedReason` says why, and the one finding the report holds for
    // it is in no list or count above.
    bool ruleChecksRan = true;
    std::string notCheckedReason;  // on one line

    // No schema error, no fatal error, no finding, and checked.
    bool Clean() const
    {
        return errors == 0 && fatalErrors == 0 && formatFindings == 0 && qualityFindings == 0 &&
               semanticFindings == 0 && ruleChecksRan;
    }
};

// The view of one run's results: each text on one line, a finding's line
// kept only when it is a positive decimal number, its severity from its
// text, and a finding without text named by its element ("<Surprise>").
// `linkedRoot`: the run's linked documents' root.
ReportSummary SummaryOf(const std::vector<QIFValidation::Diagnostic>& diagnostics,
                        const std::vector<QIFValidation::Finding>& findings,
                        const QIFValidation::RuleCheckStatus& ruleChecks, const std::string& linkedRoot);
ReportSummary SummaryOf(const QIFValidation::RunResult& run, const std::string& linkedRoot);

}  // namespace qifvalidate

#endif
