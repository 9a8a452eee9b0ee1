#include "summary_text.h"

#include <sstream>

#include "exit_status.h"

namespace qifvalidate {

namespace {

// Zero takes the plural: "0 errors", "1 error", "2 errors".
std::string Counted(std::size_t count, const std::string& singular, const std::string& plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The return after the switch covers a value outside the three enumerators, which is then labelled
// as an error.
const char* KindLabel(DiagnosticKind kind)
{
    switch (kind) {
    case DiagnosticKind::Warning: return "warning";
    case DiagnosticKind::Error: return "error";
    case DiagnosticKind::FatalError: return "fatal error";
    }
    return "error";
}

}  // namespace

std::string SummaryText(const ReportSummary& summary, const std::string& inputName,
                        const std::string& reportPath, bool quiet)
{
    std::ostringstream text;
    for (const SchemaDiagnostic& diagnostic : summary.diagnostics) {
        if (quiet && diagnostic.kind == DiagnosticKind::Warning) continue;
        text << inputName << ':' << diagnostic.line << ':' << diagnostic.column << ": "
             << KindLabel(diagnostic.kind) << ": " << diagnostic.message << '\n';
    }
    if (quiet) return text.str();

    text << inputName << ": schema: " << Counted(summary.warnings, "warning", "warnings") << ", "
         << Counted(summary.errors, "error", "errors") << ", "
         << Counted(summary.fatalErrors, "fatal error", "fatal errors") << '\n';
    text << inputName << ": rule checks: "
         << Counted(summary.formatFindings, "format finding", "format findings") << ", "
         << Counted(summary.qualityFindings, "quality finding", "quality findings") << ", "
         << Counted(summary.semanticFindings, "semantic finding", "semantic findings") << '\n';
    text << inputName << (summary.Clean() ? " validates" : " fails to validate")
         << "; report written to " << reportPath << '\n';
    return text.str();
}

// Rests on Clean() alone; neither quiet nor the line cap can change the status.
int ExitStatusFor(const ReportSummary& summary) { return summary.Clean() ? kExitClean : kExitProblems; }

}  // namespace qifvalidate
