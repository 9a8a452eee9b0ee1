#include "summary_text.h"

#include "problem_lines.h"

#include <sstream>
#include <vector>

#include "exit_status.h"
#include "html/verdict_words.h"
#include "key_reference_notes.h"

namespace qifvalidate {

namespace {

std::string Counted(std::size_t count, const std::string& singular, const std::string& plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

const char* KindLabel(DiagnosticKind kind)
{
    switch (kind) {
    case DiagnosticKind::Warning: return "warning";
    case DiagnosticKind::Error: return "error";
    case DiagnosticKind::FatalError: return "fatal error";
    }
    return "error";
}

const char* SectionLabel(FindingSection section)
{
    switch (section) {
    case FindingSection::Format: return "format";
    case FindingSection::Quality: return "quality";
    case FindingSection::Semantic: return "semantic";
    }
    return "format";
}

// "INPUT:LINE: " or, without a line, "INPUT: ".
std::string Place(const std::string& inputName, const std::string& line)
{
    return line.empty() ? inputName + ": " : inputName + ":" + line + ": ";
}

// TEXT (CODE) [NODE]; the code only when the text does not already carry
// it, as the quality findings' texts do ("Over-used edge (G-SH-NM)").
std::string FindingBody(const RuleFinding& finding)
{
    std::string body = finding.text;
    if (!finding.code.empty() && finding.text.find(finding.code) == std::string::npos)
        body += " (" + finding.code + ")";
    if (!finding.node.empty()) body += " [" + finding.node + "]";
    return body;
}

// Prints the lines of one list up to the cap, then how many were left out.
class CappedList {
public:
    CappedList(std::ostringstream& text, const std::string& inputName, const std::string& reportPath,
               std::string singular, std::string plural)
        : text_(text), inputName_(inputName), reportPath_(reportPath), singular_(std::move(singular)),
          plural_(std::move(plural))
    {}
    CappedList(const CappedList&) = delete;
    CappedList& operator=(const CappedList&) = delete;
    ~CappedList()
    {
        if (count_ <= kMaxLinesPerList) return;
        const std::size_t left = count_ - kMaxLinesPerList;
        text_ << inputName_ << ": " << Counted(left, "more " + singular_, "more " + plural_) << " not shown ("
              << (reportPath_.empty() ? std::string("write the report with -o FILE to see them all")
                                      : "all are in " + reportPath_)
              << ")\n";
    }
    // Whether the next line fits; counts it either way.
    bool Take() { return ++count_ <= kMaxLinesPerList; }

private:
    std::ostringstream& text_;
    const std::string& inputName_;
    const std::string& reportPath_;
    std::string singular_;
    std::string plural_;
    std::size_t count_ = 0;
};

void PrintDiagnostics(std::ostringstream& text, const ReportSummary& summary, DiagnosticKind kind,
                      const std::string& inputName, const std::string& reportPath, bool& notesShown)
{
    const std::string label = KindLabel(kind);
    CappedList list(text, inputName, reportPath, "schema " + label, "schema " + label + "s");
    for (const SchemaDiagnostic& diagnostic : summary.diagnostics) {
        if (diagnostic.kind != kind || !list.Take()) continue;
        text << inputName << ':' << diagnostic.line << ':' << diagnostic.column << ": " << label << ": "
             << diagnostic.message << '\n';
        if (!diagnostic.note.empty())
            text << inputName << ':' << diagnostic.line << ':' << diagnostic.column
                 << ": note: " << diagnostic.note << '\n';
        // Once, after the first such error: every one of them stands for
        // some broken reference, and the stages do not say which for which.
        // An error with a note of its own names its reference already; the
        // rule checks' findings then follow among the findings alone.
        if (notesShown || !IsKeyNotFound(diagnostic) || !diagnostic.note.empty()) continue;
        notesShown = true;
        CappedList notes(text, inputName, reportPath, "note", "notes");
        for (const RuleFinding& finding : summary.findings) {
            if (!IsUnresolvedReference(finding) || !notes.Take()) continue;
            text << Place(FindingFile(inputName, finding, summary.linkedRoot), finding.line)
                 << "note: the rule checks find: " << FindingBody(finding) << '\n';
        }
    }
}

void PrintFindings(std::ostringstream& text, const ReportSummary& summary, FindingSection section,
                   const std::string& inputName, const std::string& reportPath)
{
    const std::string label = SectionLabel(section);
    CappedList list(text, inputName, reportPath, label + " finding", label + " findings");
    for (const RuleFinding& finding : summary.findings) {
        if (finding.section != section || !list.Take()) continue;
        text << Place(FindingFile(inputName, finding, summary.linkedRoot), finding.line) << label << ": "
             << FindingBody(finding) << '\n';
    }
}

std::size_t FindingCount(const ReportSummary& summary)
{
    return summary.formatFindings + summary.qualityFindings + summary.semanticFindings;
}

// "; not checked: REASON", as the closing line adds it.
std::string NotCheckedText(const ReportSummary& summary)
{
    return std::string("; ") + kNotCheckedWords +
           (summary.notCheckedReason.empty() ? std::string() : ": " + summary.notCheckedReason);
}

std::string RuleChecksNotRunLine(const ReportSummary& summary, const std::string& inputName)
{
    return inputName + ": rule checks: not run" +
           (summary.notCheckedReason.empty() ? std::string() : ": " + summary.notCheckedReason) + '\n';
}

}  // namespace

std::string VerdictLine(const ReportSummary& summary, const std::string& inputName, const std::string& reportPath)
{
    const std::size_t findings = FindingCount(summary);
    const std::string findingsText = Counted(findings, "rule-check finding", "rule-check findings");
    std::string line = inputName;
    if (summary.errors != 0 || summary.fatalErrors != 0) {
        line += " fails to validate against the QIF schema: ";
        std::vector<std::string> parts;
        if (summary.errors != 0) parts.push_back(Counted(summary.errors, "schema error", "schema errors"));
        if (summary.fatalErrors != 0) parts.push_back(Counted(summary.fatalErrors, "fatal error", "fatal errors"));
        line += parts[0] + (parts.size() > 1 ? ", " + parts[1] : std::string());
        if (findings != 0) line += "; " + findingsText;
    } else if (!summary.ruleChecksRan) {
        line += " is valid against the QIF schema";
    } else if (findings != 0) {
        line += " is valid against the QIF schema; " + findingsText;
    } else {
        line += " is valid against the QIF schema and passes the rule checks";
    }
    if (!summary.ruleChecksRan) line += NotCheckedText(summary);
    if (summary.knownFindings != 0)
        line += " (" + Counted(summary.knownFindings, "known finding", "known findings") + " left out)";
    if (reportPath.empty()) return line;
    return line + "; report written to " + reportPath;
}

std::string SummaryText(const ReportSummary& summary, const std::string& inputName, const std::string& reportPath,
                        bool quiet)
{
    std::ostringstream text;
    bool notesShown = false;
    if (!quiet) PrintDiagnostics(text, summary, DiagnosticKind::Warning, inputName, reportPath, notesShown);
    PrintDiagnostics(text, summary, DiagnosticKind::Error, inputName, reportPath, notesShown);
    PrintDiagnostics(text, summary, DiagnosticKind::FatalError, inputName, reportPath, notesShown);
    PrintFindings(text, summary, FindingSection::Format, inputName, reportPath);
    PrintFindings(text, summary, FindingSection::Quality, inputName, reportPath);
    PrintFindings(text, summary, FindingSection::Semantic, inputName, reportPath);
    if (quiet) return summary.ruleChecksRan ? text.str() : text.str() + RuleChecksNotRunLine(summary, inputName);

    text << inputName << ": schema: " << Counted(summary.warnings, "warning", "warnings") << ", "
         << Counted(summary.errors, "error", "errors") << ", "
         << Counted(summary.fatalErrors, "fatal error", "fatal errors") << '\n';
    if (summary.ruleChecksRan)
        text << inputName
             << ": rule checks: " << Counted(summary.formatFindings, "format finding", "format findings") << ", "
             << Counted(summary.qualityFindings, "quality finding", "quality findings") << ", "
             << Counted(summary.semanticFindings, "semantic finding", "semantic findings") << '\n';
    else
        text << RuleChecksNotRunLine(summary, inputName);
    text << VerdictLine(summary, inputName, reportPath) << '\n';
    return text.str();
}

int ExitStatusFor(const ReportSummary& summary, FailOn policy)
{
    return ReportFails(summary, policy) ? kExitProblems : kExitClean;
}

}  // namespace qifvalidate
