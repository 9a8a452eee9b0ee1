// The page's items from a run's results: every diagnostic and finding
// counted, the first html::kMaxPageItems kept, each text trimmed and
// bounded.
#include <charconv>
#include <string>

#include "html_report.h"
#include "report_limits.h"
#include "verdict_words.h"

namespace qifvalidate {

namespace {

using QIFValidation::Diagnostic;
using QIFValidation::Finding;

std::uint64_t ParseCount(const std::string& text)
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Trimmed, from at most the page's bound of one item's text.
std::string Bounded(const std::string& text)
{
    return Trimmed(text.size() > html::kMaxItemTextBytes ? text.substr(0, html::kMaxItemTextBytes) : text);
}

// "Over-used edge (G-SH-NM): id=225" gives "G-SH-NM".
std::string CodeInMessage(const std::string& message)
{
    const std::size_t open = message.find('(');
    const std::size_t close = open == std::string::npos ? std::string::npos : message.find(')', open);
    if (close == std::string::npos || close - open < 3 || close - open > 24) return {};
    const std::string code = message.substr(open + 1, close - open - 1);
    for (const char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return {};
    return code.find('-') == std::string::npos ? std::string() : code;
}

HtmlItemKind KindOf(Diagnostic::Kind kind)
{
    switch (kind) {
    case Diagnostic::Kind::Warning: return HtmlItemKind::SchemaWarning;
    case Diagnostic::Kind::Error: return HtmlItemKind::SchemaError;
    case Diagnostic::Kind::FatalError: return HtmlItemKind::SchemaFatalError;
    }
    return HtmlItemKind::SchemaFatalError;
}

HtmlItemKind KindOf(Finding::Section section)
{
    switch (section) {
    case Finding::Section::Format: return HtmlItemKind::Format;
    case Finding::Section::Quality: return HtmlItemKind::Quality;
    case Finding::Section::Semantic: return HtmlItemKind::Semantic;
    }
    return HtmlItemKind::Semantic;
}

void Count(HtmlReportCounts& c, HtmlItemKind kind)
{
    switch (kind) {
    case HtmlItemKind::SchemaWarning: ++c.warnings; break;
    case HtmlItemKind::SchemaError: ++c.errors; break;
    case HtmlItemKind::SchemaFatalError: ++c.fatalErrors; break;
    case HtmlItemKind::Format: ++c.formatFindings; break;
    case HtmlItemKind::Quality: ++c.qualityFindings; break;
    case HtmlItemKind::Semantic: ++c.semanticFindings; break;
    }
}

HtmlReportItem ItemOf(const Diagnostic& diagnostic)
{
    HtmlReportItem item;
    item.kind = KindOf(diagnostic.kind);
    item.line = diagnostic.line;
    item.column = diagnostic.column;
    item.message = Bounded(diagnostic.message);
    // The page shows the diagnostic and its note as one text.
    const std::string note = Trimmed(diagnostic.note);
    if (!note.empty()) item.message += (item.message.empty() ? "note: " : "; note: ") + note;
    item.code = CodeInMessage(item.message);
    return item;
}

HtmlReportItem ItemOf(const Finding& finding)
{
    HtmlReportItem item;
    item.kind = KindOf(finding.section);
    item.line = ParseCount(finding.line);
    item.code = Trimmed(finding.code);
    item.message = Bounded(finding.text);
    item.nodePath = Bounded(finding.node);
    if (item.code.empty()) item.code = CodeInMessage(item.message);
    // A finding of a linked document: its line and path are in that file,
    // so the page shows neither this document's lines nor an element of
    // this model for it; the path keeps the file's name.
    const std::string document = Trimmed(finding.document);
    if (!document.empty()) {
        item.message = "[" + document + "] " + item.message;
        item.line = 0;
        item.column = 0;
        item.nodePath = document + ":" + item.nodePath;
    }
    return item;
}

template <typename Entry>
void Add(HtmlReportInput& input, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        HtmlReportItem item = ItemOf(entry);
        Count(input.counts, item.kind);
        if (input.items.size() < html::kMaxPageItems) input.items.push_back(std::move(item));
    }
}

}  // namespace

void FillHtmlReportInput(const std::vector<Diagnostic>& diagnostics, const std::vector<Finding>& findings,
                         HtmlReportInput& input, const QIFValidation::RuleCheckStatus& ruleChecks)
{
    input.items.clear();
    input.counts = HtmlReportCounts{};
    input.ruleChecksRan = ruleChecks.Ran();
    input.notCheckedReason = ruleChecks.Ran() ? std::string() : Trimmed(ruleChecks.reason);
    Add(input, diagnostics);
    if (input.ruleChecksRan) Add(input, findings);
    const HtmlReportCounts& c = input.counts;
    if (input.verdict.empty())
        input.verdict =
            std::string("is ") + VerdictWords(c.errors, c.fatalErrors,
                                              c.formatFindings + c.qualityFindings + c.semanticFindings,
                                              input.ruleChecksRan);
}

}  // namespace qifvalidate
