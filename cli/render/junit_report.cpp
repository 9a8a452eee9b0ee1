#include "junit_report.h"

#include <cstdio>

#include "batch_escape.h"
#include "html/verdict_words.h"
#include "problem_lines.h"

namespace qifvalidate {

namespace {

constexpr const char* kSuiteName = "qif-validate";

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
    return text;
}

std::string Attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + XmlAttribute(value) + "\"";
}

std::string Lines(const std::vector<std::string>& lines, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + '\n';
    return text;
}

// "not checked: the rule checks were not run: REASON".
std::string NotCheckedMessage(const ReportSummary& summary)
{
    return std::string(kNotCheckedWords) + ": the rule checks were not run" +
           (summary.notCheckedReason.empty() ? std::string() : ": " + summary.notCheckedReason);
}

std::string FailureElement(const FileResult& file)
{
    const ReportSummary& summary = *file.summary;
    const std::vector<std::string> problems = ProblemLines(file.input, summary);
    std::string message = problems.empty() ? file.input : problems.front();
    if (problems.size() > 1) message += " (and " + std::to_string(problems.size() - 1) + " more)";
    const bool schema = summary.errors != 0 || summary.fatalErrors != 0;

    std::string text;
    const std::size_t shown = problems.size() < kMaxJUnitLinesPerCase ? problems.size() : kMaxJUnitLinesPerCase;
    for (std::size_t i = 0; i < shown; ++i) text += problems[i] + '\n';
    if (shown < problems.size())
        text += std::to_string(problems.size() - shown) + " more; the report " + file.report + " holds them all\n";
    return "      <failure" + Attribute("type", schema ? "schema" : "rule-check") + Attribute("message", message) +
           ">" + XmlText(text) + "</failure>\n";
}

std::string TestCase(const FileResult& file)
{
    std::string xml = "    <testcase" + Attribute("name", file.input) + Attribute("classname", kSuiteName) +
                      Attribute("file", file.input) + Attribute("time", Seconds(file.seconds)) + ">\n";
    std::string out;
    std::string err = file.libraryOutput;
    if (!err.empty() && err.back() != '\n') err += '\n';
    err += file.toolOutput;
    switch (OutcomeOf(file)) {
    case FileOutcome::FailedToRun:
        xml += "      <error" + Attribute("type", "run") + Attribute("message", file.failure) + ">" +
               XmlText(file.failure + '\n') + "</error>\n";
        break;
    case FileOutcome::Valid: break;
    // Not checked is neither a pass nor a finding: the case did not run.
    case FileOutcome::NotChecked:
        xml += "      <skipped" + Attribute("message", NotCheckedMessage(*file.summary)) + "/>\n";
        break;
    default: xml += FailureElement(file); break;
    }
    if (file.summary) out = "report: " + file.report + '\n' + Lines(WarningLines(file.input, *file.summary));
    // With schema errors the failure stands; the status goes beside it.
    if (file.summary && !file.summary->ruleChecksRan && OutcomeOf(file) != FileOutcome::NotChecked)
        out += NotCheckedMessage(*file.summary) + '\n';
    if (!out.empty()) xml += "      <system-out>" + XmlText(out) + "</system-out>\n";
    if (!err.empty()) xml += "      <system-err>" + XmlText(err) + "</system-err>\n";
    return xml + "    </testcase>\n";
}

}  // namespace

std::string JUnitXml(const RunResults& results)
{
    const Tally tally = TallyOf(results);
    const std::string counts = Attribute("tests", std::to_string(tally.files)) +
                               Attribute("failures", std::to_string(tally.withFindings + tally.failedToValidate)) +
                               Attribute("errors", std::to_string(tally.failedToRun)) +
                               Attribute("skipped", std::to_string(tally.notChecked)) +
                               Attribute("time", Seconds(results.seconds));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + Attribute("name", kSuiteName) + counts + ">\n";
    xml += "  <testsuite" + Attribute("name", kSuiteName) + counts + ">\n";
    for (const FileResult& file : results.files) xml += TestCase(file);
    if (!results.notes.empty()) xml += "    <system-out>" + XmlText(Lines(results.notes)) + "</system-out>\n";
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

}  // namespace qifvalidate
