#include "problem_lines.h"

#include <cstdlib>

namespace qifvalidate {

const char* SectionName(FindingSection section)
{
    switch (section) {
    case FindingSection::Format: return "format";
    case FindingSection::Quality: return "quality";
    case FindingSection::Semantic: return "semantic";
    }
    return "format";
}

std::string WithNote(const SchemaDiagnostic& diagnostic)
{
    return diagnostic.note.empty() ? diagnostic.message : diagnostic.message + "; note: " + diagnostic.note;
}

std::string DiagnosticLine(const std::string& input, const SchemaDiagnostic& diagnostic)
{
    const char* kind = diagnostic.kind == DiagnosticKind::Warning ? "warning"
                       : diagnostic.kind == DiagnosticKind::Error ? "error"
                                                                  : "fatal error";
    return input + ":" + diagnostic.line + ":" + diagnostic.column + ": " + kind + ": " + WithNote(diagnostic);
}

std::string FindingFile(const std::string& input, const RuleFinding& finding, const std::string& linkedRoot)
{
    if (finding.document.empty()) return input;
    std::string folder;
    if (!linkedRoot.empty()) {
        folder = linkedRoot;
        if (folder.back() != '/') folder += '/';
    } else {
#if defined(_WIN32)
        const std::size_t slash = input.find_last_of("/\\");
#else
        const std::size_t slash = input.find_last_of('/');
#endif
        if (slash != std::string::npos) folder = input.substr(0, slash + 1);
    }
    return folder + finding.document;
}

std::string FindingLine(const std::string& input, const RuleFinding& finding, const std::string& linkedRoot)
{
    std::string line = FindingFile(input, finding, linkedRoot) + (finding.line.empty() ? "" : ":" + finding.line) +
                       ": " + SectionName(finding.section) + ": " + finding.text;
    // The code once: the stylesheet's texts often name it already.
    if (!finding.code.empty() && finding.text.find(finding.code) == std::string::npos)
        line += " (" + finding.code + ")";
    if (!finding.node.empty()) line += " [" + finding.node + "]";
    return line;
}

std::vector<std::string> ProblemLines(const std::string& input, const ReportSummary& summary)
{
    std::vector<std::string> lines;
    for (const SchemaDiagnostic& diagnostic : summary.diagnostics)
        if (diagnostic.kind != DiagnosticKind::Warning) lines.push_back(DiagnosticLine(input, diagnostic));
    for (const RuleFinding& finding : summary.findings)
        lines.push_back(FindingLine(input, finding, summary.linkedRoot));
    return lines;
}

std::vector<std::string> WarningLines(const std::string& input, const ReportSummary& summary)
{
    std::vector<std::string> lines;
    for (const SchemaDiagnostic& diagnostic : summary.diagnostics)
        if (diagnostic.kind == DiagnosticKind::Warning) lines.push_back(DiagnosticLine(input, diagnostic));
    return lines;
}

}  // namespace qifvalidate
