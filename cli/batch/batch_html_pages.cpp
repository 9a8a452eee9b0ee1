#include "batch_html_pages.h"

#include <sstream>

#include "batch_output_file.h"
#include "html/html_report.h"
#include "html/text_escape.h"
#include "html/verdict_words.h"
#include "path_checks.h"

namespace qifvalidate {

namespace {

const char* OutcomeText(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Valid: return "valid";
    case FileOutcome::WithFindings: return "valid with findings";
    case FileOutcome::NotChecked: return kNotCheckedWords;
    case FileOutcome::FailedToValidate: return "fails to validate";
    case FileOutcome::FailedToRun: return "failed to run";
    }
    return "";
}

// A path below the report folder as a relative URL, built from its
// components so that the platform's separators (Windows: '\\' as well as
// '/') become '/', and each byte outside the unreserved set of a component
// is percent-encoded, so that no name can break out of the attribute or
// turn into a scheme. A report path always begins with the report folder as
// the batch named it (ReportPathIn); anything else keeps only its last
// component, the page's name.
std::string RelativeUrl(const std::string& path, const std::string& reportDir)
{
    std::size_t start = 0;
    if (!reportDir.empty() && path.compare(0, reportDir.size(), reportDir) == 0) {
        start = reportDir.size();
    } else {
        for (std::size_t i = 0; i < path.size(); ++i)
            if (IsPathSeparator(path[i])) start = i + 1;
    }
    static const char* digits = "0123456789ABCDEF";
    std::string url;
    std::string component;
    const auto flush = [&] {
        if (component.empty() || component == ".") {
            component.clear();
            return;
        }
        if (!url.empty()) url.push_back('/');
        for (const char ch : component) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~') {
                url.push_back(ch);
            } else {
                url.push_back('%');
                url.push_back(digits[c >> 4]);
                url.push_back(digits[c & 15]);
            }
        }
        component.clear();
    };
    for (std::size_t i = start; i < path.size(); ++i) {
        if (IsPathSeparator(path[i]))
            flush();
        else
            component.push_back(path[i]);
    }
    flush();
    // "./" keeps a first segment with a colon from reading as a scheme.
    return "./" + url;
}

std::string Text(const std::string& text) { return html::EscapeHtml(html::SanitizeUtf8(text)); }

}  // namespace

std::string HtmlPageFor(const std::string& reportPath)
{
    const std::string xml = ".xml";
    if (reportPath.size() > xml.size() && reportPath.compare(reportPath.size() - xml.size(), xml.size(), xml) == 0)
        return reportPath.substr(0, reportPath.size() - xml.size()) + ".html";
    return reportPath + ".html";
}

std::string BatchIndexPage(const RunResults& results, const std::string& reportDir,
                           const std::vector<bool>& pageWritten)
{
    const Tally tally = TallyOf(results);
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
            "'unsafe-inline'\">"
            "<title>QIF validation: "
         << tally.files
         << " files</title><style>body{font-family:sans-serif;margin:1.5em}"
            "table{border-collapse:collapse}td,th{padding:.2em .6em;border-bottom:1px solid #ddd;text-align:left}"
            ".valid{color:#176d2d}.bad{color:#a61b1b}</style></head><body>\n"
         << "<h1>QIF validation of " << tally.files << " files</h1>\n<p id=\"tally\" data-files=\"" << tally.files
         << "\">" << tally.valid << " valid, " << tally.withFindings << " valid with findings, "
         << tally.failedToValidate << " fail to validate, " << tally.failedToRun << " failed to run"
         << (tally.notChecked != 0 ? ", " + std::to_string(tally.notChecked) + " " + kNotCheckedWords : "")
         << "</p>\n"
         << "<table><thead><tr><th>document</th><th>verdict</th><th>warnings</th><th>errors</th>"
            "<th>fatal errors</th><th>format</th><th>quality</th><th>semantic</th></tr></thead><tbody>\n";
    for (std::size_t i = 0; i < results.files.size(); ++i) {
        const FileResult& file = results.files[i];
        const FileOutcome outcome = OutcomeOf(file);
        page << "<tr><td>";
        if (i < pageWritten.size() && pageWritten[i])
            page << "<a href=\"" << html::EscapeHtml(RelativeUrl(HtmlPageFor(file.report), reportDir)) << "\">"
                 << Text(file.input) << "</a>";
        else
            page << Text(file.input);
        page << "</td><td class=\"" << (outcome == FileOutcome::Valid ? "valid" : "bad") << "\">"
             << OutcomeText(outcome);
        if (outcome == FileOutcome::FailedToRun && !file.failure.empty()) page << ": " << Text(file.failure);
        if (file.summary && !file.summary->ruleChecksRan) {
            if (outcome != FileOutcome::NotChecked) page << "; " << kNotCheckedWords;
            if (!file.summary->notCheckedReason.empty()) page << ": " << Text(file.summary->notCheckedReason);
        }
        page << "</td>";
        if (file.summary) {
            const ReportSummary& s = *file.summary;
            for (const std::size_t n :
                 {s.warnings, s.errors, s.fatalErrors, s.formatFindings, s.qualityFindings, s.semanticFindings})
                page << "<td>" << n << "</td>";
        } else {
            page << "<td colspan=\"6\"></td>";
        }
        page << "</tr>\n";
    }
    page << "</tbody></table>\n</body></html>\n";
    return page.str();
}

std::vector<std::string> WriteBatchHtmlPages(const RunResults& results, const std::string& reportDir,
                                             const std::vector<FileIdentity>& protectedFiles)
{
    std::vector<std::string> problems;
    std::vector<bool> written(results.files.size(), false);
    for (std::size_t i = 0; i < results.files.size(); ++i) {
        const FileResult& file = results.files[i];
        if (!file.summary || !file.page || file.report.empty()) continue;
        std::string error;
        if (!WriteHtmlReport(*file.page, HtmlPageFor(file.report), error)) {
            problems.push_back("the HTML page of '" + file.input + "' was not written: " + error);
            continue;
        }
        written[i] = true;
    }
    const std::string index = reportDir + "/index.html";
    if (const auto problem = WriteOutputFileInside(reportDir, "index.html", index,
                                                   BatchIndexPage(results, reportDir, written), protectedFiles))
        problems.push_back(*problem);
    return problems;
}

}  // namespace qifvalidate
