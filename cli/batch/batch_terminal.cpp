#include "batch_terminal.h"

#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "batch_escape.h"
#include "html/verdict_words.h"
#include "summary_text.h"

namespace qifvalidate {

namespace {

std::string Counted(std::size_t count, const std::string& singular, const std::string& plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::size_t RuleFindings(const ReportSummary& summary)
{
    return summary.formatFindings + summary.qualityFindings + summary.semanticFindings;
}

// "; not checked: REASON".
std::string NotChecked(const ReportSummary& summary)
{
    return std::string("; ") + kNotCheckedWords +
           (summary.notCheckedReason.empty() ? std::string() : ": " + TerminalName(summary.notCheckedReason));
}

std::string ClosingLine(const FileResult& file)
{
    const std::string report = "; report " + file.report;
    if (!file.summary) return file.input + ": failed to run: " + file.failure;
    const ReportSummary& summary = *file.summary;
    const std::size_t findings = RuleFindings(summary);
    switch (OutcomeOf(file)) {
    case FileOutcome::Valid: return file.input + ": valid" + report;
    case FileOutcome::WithFindings:
        return file.input + ": valid against the QIF schema; " +
               Counted(findings, "rule-check finding", "rule-check findings") + report;
    case FileOutcome::NotChecked:
        return file.input + ": valid against the QIF schema" + NotChecked(summary) + report;
    default: break;
    }
    std::string line = file.input + ": fails to validate: ";
    if (summary.errors != 0) line += Counted(summary.errors, "schema error", "schema errors");
    if (summary.errors != 0 && summary.fatalErrors != 0) line += ", ";
    if (summary.fatalErrors != 0) line += Counted(summary.fatalErrors, "fatal error", "fatal errors");
    if (findings != 0) line += "; " + Counted(findings, "rule-check finding", "rule-check findings");
    if (!summary.ruleChecksRan) line += NotChecked(summary);
    return line + report;
}

// Bytes that start a UTF-8 character (not continuation bytes) count as one
// column each: close enough to keep the line from wrapping.
std::string CutToColumns(const std::string& text, std::size_t width)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++columns > width) return text.substr(0, i);
    }
    return text;
}

}  // namespace

std::string FileBlock(const FileResult& result, bool quiet)
{
    const FileOutcome outcome = OutcomeOf(result);
    if (quiet && outcome == FileOutcome::Valid) return {};
    // Every line of the block starts with the input's name: a line break in
    // a name or a reason would start a line that is not the block's own.
    FileResult file = result;
    file.input = TerminalName(result.input);
    file.report = TerminalName(result.report);
    file.failure = TerminalName(result.failure);
    std::string block;
    if (file.summary) block += SummaryText(*file.summary, file.input, file.report, true);
    std::istringstream tool(file.toolOutput);
    for (std::string line; std::getline(tool, line);)
        if (!line.empty()) block += file.input + ": " + line + '\n';
    return TerminalText(block + ClosingLine(file) + '\n');
}

std::string ProgressLine(const Progress& progress, std::size_t width)
{
    std::string line = "[" + std::to_string(progress.done) + "/" + std::to_string(progress.total) + "] " +
                       std::to_string(progress.problems) + " with problems, " + Seconds(progress.seconds);
    if (!progress.current.empty()) {
        line += ": " + TerminalName(progress.current);
        if (progress.othersRunning != 0) line += " (+" + std::to_string(progress.othersRunning) + " more)";
    }
    return CutToColumns(TerminalText(line), width);
}

std::string ClosingTable(const RunResults& results, const std::string& reportDir)
{
    const Tally tally = TallyOf(results);
    // "not checked" only when some document is: a batch whose every
    // document was checked has the five columns alone.
    std::vector<std::pair<std::string, std::size_t>> columns = {{"files", tally.files},
                                                                {"valid", tally.valid},
                                                                {"valid with findings", tally.withFindings},
                                                                {"fails to validate", tally.failedToValidate},
                                                                {"failed to run", tally.failedToRun}};
    if (tally.notChecked != 0) columns.insert(columns.begin() + 3, {kNotCheckedWords, tally.notChecked});
    std::string head;
    std::string row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string& heading = columns[i].first;
        const std::string count = std::to_string(columns[i].second);
        const std::size_t width = heading.size() > count.size() ? heading.size() : count.size();
        const std::string gap = i == 0 ? "" : "  ";
        head += gap + std::string(width - heading.size(), ' ') + heading;
        row += gap + std::string(width - count.size(), ' ') + count;
    }
    std::string text = head + '\n' + row + '\n';
    if (!reportDir.empty()) text += "reports in " + TerminalName(reportDir) + "; ";
    return text + Counted(tally.files, "file", "files") + " in " + Seconds(results.seconds) + '\n';
}

}  // namespace qifvalidate
