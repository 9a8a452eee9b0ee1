#include "html_report.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "document_scan.h"
#include "model_arrays.h"
#include "page_file.h"
#include "page_markup.h"
#include "report_limits.h"
#include "os/file_identity.h"

namespace qifvalidate {

const char* HtmlItemKindLabel(HtmlItemKind kind)
{
    switch (kind) {
    case HtmlItemKind::SchemaWarning: return "schema warning";
    case HtmlItemKind::SchemaError: return "schema error";
    case HtmlItemKind::SchemaFatalError: return "schema fatal error";
    case HtmlItemKind::Format: return "format";
    case HtmlItemKind::Quality: return "quality";
    case HtmlItemKind::Semantic: return "semantic";
    }
    return "other";
}

bool BuildHtmlReport(const HtmlReportInput& input, std::string& page, std::string& error)
{
    // The report may hold more items than a page: the counts stay whole,
    // the table keeps the first ones.
    HtmlReportInput shown = input;
    std::size_t leftOut = 0;
    if (shown.items.size() > html::kMaxPageItems) {
        leftOut = shown.items.size() - html::kMaxPageItems;
        shown.items.resize(html::kMaxPageItems);
    }
    const HtmlReportCounts& c = input.counts;
    const std::size_t counted =
        c.warnings + c.errors + c.fatalErrors + c.formatFindings + c.qualityFindings + c.semanticFindings;
    if (counted > input.items.size()) leftOut = std::max(leftOut, counted - shown.items.size());

    std::set<std::uint64_t> wanted;
    for (const HtmlReportItem& item : shown.items) {
        if (item.line == 0) continue;
        const std::uint64_t first = item.line > html::kContextLines ? item.line - html::kContextLines : 1;
        for (std::uint64_t line = first; line <= item.line + html::kContextLines; ++line) wanted.insert(line);
    }
    const html::DocumentScan scan = html::ScanDocument(input.documentPath, wanted);
    // A document that cannot be read still gets a page: the table does not
    // need it, and the view section says why there is no model.
    std::vector<std::string> paths;
    paths.reserve(shown.items.size());
    for (const HtmlReportItem& item : shown.items) paths.push_back(item.nodePath);
    const html::ModelArrays arrays = html::BuildModelArrays(scan.model, paths);
    try {
        page = html::PageMarkup(html::PageParts{shown, scan, arrays, leftOut});
    } catch (const std::bad_alloc&) {
        error = "the page does not fit in memory";
        return false;
    }
    return true;
}

namespace {

// Same file: the page must never replace the document it shows.
bool SameFile(const std::string& a, const std::string& b)
{
    // The file system's identity (Windows: the volume serial number and the
    // file index; st_ino is always 0 there).
    const auto first = QIFValidation::os::IdentityOfFile(a);
    const auto second = QIFValidation::os::IdentityOfFile(b);
    return first && second && *first == *second;
}

}  // namespace

bool WriteHtmlReport(const HtmlReportInput& input, const std::string& path, std::string& error)
{
    if (SameFile(path, input.documentPath)) {
        error = "the page " + path + " would replace the document";
        return false;
    }
    std::string page;
    if (!BuildHtmlReport(input, page, error)) return false;
    if (!WritePageFile(
            path, page, [&] { return SameFile(path, input.documentPath); }, error))
        return false;
    return true;
}

}  // namespace qifvalidate
