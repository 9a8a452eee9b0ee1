// The HTML report of one validated document: a self-contained page with the
// verdict, every diagnostic and finding in one table and, when the document
// holds B-rep topology, its edges in 3D with the elements that findings name
// highlighted.
#ifndef QIF_VALIDATE_HTML_REPORT_H
#define QIF_VALIDATE_HTML_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "results/rule_check_status.h"
#include "results/run_findings.h"

namespace qifvalidate {

enum class HtmlItemKind { SchemaWarning, SchemaError, SchemaFatalError, Format, Quality, Semantic };

// One schema diagnostic or one rule-check finding, as the XML report has it.
struct HtmlReportItem {
    HtmlItemKind kind = HtmlItemKind::SchemaError;
    std::string code;  // check code such as "G-SH-NM"; empty when unknown
    std::string message;
    std::uint64_t line = 0;    // 0: the report gives no line
    std::uint64_t column = 0;  // 0: none
    std::string nodePath;      // /QIFDocument/.../Edge[4]{2888}; empty for schema diagnostics
};

struct HtmlReportCounts {
    std::size_t warnings = 0;
    std::size_t errors = 0;
    std::size_t fatalErrors = 0;
    std::size_t formatFindings = 0;
    std::size_t qualityFindings = 0;
    std::size_t semanticFindings = 0;
};

struct HtmlReportInput {
    std::string documentPath;  // read for the context lines and the geometry
    std::string documentName;  // shown in the header; documentPath when empty
    std::string verdict;       // "validates" / "fails to validate"
    HtmlReportCounts counts;
    // False when the rule checks were not run, and why (one clause).
    bool ruleChecksRan = true;
    std::string notCheckedReason;
    std::vector<HtmlReportItem> items;  // in report order
};

// The functions below start and end the XML library around their work, as
// its counted Initialize/Terminate allows; like those, they are for one
// thread at a time unless the caller keeps the library initialised.
//
// Reads the document once (streaming, no tree), samples its edges and writes
// the page to `path` (replacing it). Returns false with a one-line reason
// when the page could not be written. A document that cannot be read as
// geometry still gets a page: it says why no 3D view is there.
bool WriteHtmlReport(const HtmlReportInput& input, const std::string& path, std::string& error);

// The page as text, for callers that write it themselves (and for tests).
bool BuildHtmlReport(const HtmlReportInput& input, std::string& page, std::string& error);

// Fills counts, items and (when empty) the verdict from a run's results.
// A finding's line and code are used when present; without a code, one in
// parentheses in the message ("Over-used edge (G-SH-NM)") is taken. When
// the rule checks were not run, the page says so and why, and the one
// finding that stands for it in the report is not an item.
void FillHtmlReportInput(const std::vector<QIFValidation::Diagnostic>& diagnostics,
                         const std::vector<QIFValidation::Finding>& findings, HtmlReportInput& input,
                         const QIFValidation::RuleCheckStatus& ruleChecks = {});

// What a written XML report holds, as the results model has it.
struct ReportResults {
    std::vector<QIFValidation::Diagnostic> diagnostics;
    std::vector<QIFValidation::Finding> findings;
};

// Reads a report made elsewhere, streaming, into the results model; each
// text is kept up to the page's bound of one item. Returns false with a
// reason when the file is not a report.
bool ReadReportResults(const std::string& reportPath, ReportResults& results, std::string& error);

// ReadReportResults, then FillHtmlReportInput.
bool ReadHtmlReportItems(const std::string& reportPath, HtmlReportInput& input, std::string& error);

const char* HtmlItemKindLabel(HtmlItemKind kind);

}  // namespace qifvalidate

#endif
