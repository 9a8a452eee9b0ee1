#include "report_summary.h"

namespace qifvalidate {

namespace {

// A summary line per diagnostic: a message that spans lines would break the
// file:line:column form that editors and CI logs parse.
std::string OnOneLine(const std::string& text)
{
    std::string result;
    bool pendingBlank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) result += ' ';
        pendingBlank = false;
        result += c;
    }
    return result;
}

bool IsLineNumber(const std::string& text)
{
    if (text.empty() || text.size() > 20 || text[0] == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

DiagnosticKind KindOf(QIFValidation::Diagnostic::Kind kind)
{
    switch (kind) {
    case QIFValidation::Diagnostic::Kind::Warning: return DiagnosticKind::Warning;
    case QIFValidation::Diagnostic::Kind::Error: return DiagnosticKind::Error;
    case QIFValidation::Diagnostic::Kind::FatalError: return DiagnosticKind::FatalError;
    }
    return DiagnosticKind::FatalError;
}

FindingSection SectionOf(QIFValidation::Finding::Section section)
{
    switch (section) {
    case QIFValidation::Finding::Section::Format: return FindingSection::Format;
    case QIFValidation::Finding::Section::Quality: return FindingSection::Quality;
    case QIFValidation::Finding::Section::Semantic: return FindingSection::Semantic;
    }
    return FindingSection::Semantic;
}

RuleFinding ViewOf(const QIFValidation::Finding& from)
{
    RuleFinding finding{SectionOf(from.section), {}, {}, {}, {}, {}, {}};
    if (IsLineNumber(from.line)) finding.line = from.line;
    finding.code = OnOneLine(from.code);
    finding.check = OnOneLine(from.check);
    finding.document = OnOneLine(from.document);
    finding.severity = SeverityFromText(from.severity);
    finding.text = OnOneLine(from.text);
    finding.node = OnOneLine(from.node);
    // An element of another kind is still a finding; its name says what
    // it is when it holds no text.
    if (finding.text.empty()) finding.text = "<" + from.element + ">";
    return finding;
}

}  // namespace

FindingSeverity SeverityFromText(const std::string& text)
{
    if (text == "error") return FindingSeverity::Error;
    if (text == "info") return FindingSeverity::Info;
    return FindingSeverity::Warning;
}

const char* SeverityName(FindingSeverity severity)
{
    switch (severity) {
    case FindingSeverity::Error: return "error";
    case FindingSeverity::Warning: return "warning";
    case FindingSeverity::Info: return "info";
    }
    return "warning";
}

ReportSummary SummaryOf(const std::vector<QIFValidation::Diagnostic>& diagnostics,
                        const std::vector<QIFValidation::Finding>& findings,
                        const QIFValidation::RuleCheckStatus& ruleChecks, const std::string& linkedRoot)
{
    ReportSummary summary;
    summary.linkedRoot = linkedRoot;
    summary.diagnostics.reserve(diagnostics.size());
    for (const QIFValidation::Diagnostic& d : diagnostics) {
        const DiagnosticKind kind = KindOf(d.kind);
        ++(kind == DiagnosticKind::Warning ? summary.warnings
           : kind == DiagnosticKind::Error ? summary.errors
                                           : summary.fatalErrors);
        summary.diagnostics.push_back(
            {kind, std::to_string(d.line), std::to_string(d.column), OnOneLine(d.message), OnOneLine(d.note)});
    }
    if (!ruleChecks.Ran()) {
        // The section holds nothing but the element that says so.
        summary.ruleChecksRan = false;
        summary.notCheckedReason = OnOneLine(ruleChecks.reason);
        return summary;
    }
    summary.findings.reserve(findings.size());
    for (const QIFValidation::Finding& from : findings) {
        // Every element below a section is one finding, whatever the
        // stylesheet calls it: an unknown kind of finding must not pass as
        // clean.
        RuleFinding finding = ViewOf(from);
        ++(finding.section == FindingSection::Format    ? summary.formatFindings
           : finding.section == FindingSection::Quality ? summary.qualityFindings
                                                        : summary.semanticFindings);
        summary.findings.push_back(std::move(finding));
    }
    return summary;
}

ReportSummary SummaryOf(const QIFValidation::RunResult& run, const std::string& linkedRoot)
{
    return SummaryOf(run.diagnostics, run.findings, run.ruleChecks, linkedRoot);
}

}  // namespace qifvalidate
