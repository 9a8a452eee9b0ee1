#include "page_markup.h"

#include <algorithm>
#include <set>

#include "item_data.h"
#include "line_capture.h"
#include "report_limits.h"
#include "text_escape.h"
#include "web_assets.h"

namespace qifvalidate::html {

namespace {

std::string CountCell(std::size_t count)
{
    return std::string("<td") + (count ? " class=\"nonzero\"" : "") + ">" + std::to_string(count) + "</td>";
}

std::string Header(const HtmlReportInput& input, std::size_t itemsLeftOut)
{
    const std::string name = input.documentName.empty() ? input.documentPath : input.documentName;
    const HtmlReportCounts& c = input.counts;
    const bool clean = c.errors == 0 && c.fatalErrors == 0 && c.formatFindings == 0 && c.qualityFindings == 0 &&
                       c.semanticFindings == 0 && input.ruleChecksRan;
    std::string out = "<header>\n<h1 id=\"document-name\">" + EscapeHtml(name) + "</h1>\n";
    out += std::string("<p class=\"verdict ") + (clean ? "pass" : "fail") + "\" id=\"verdict\">" +
           EscapeHtml(name) + " " + EscapeHtml(input.verdict) + "</p>\n";
    if (!input.ruleChecksRan)
        out += "<p class=\"notice\" id=\"not-checked\">Not checked: the rule checks were not run: " +
               EscapeHtml(SanitizeUtf8(input.notCheckedReason)) + ".</p>\n";
    out += "<table class=\"counts\" id=\"counts\"><tr><th scope=\"row\">schema</th><th>warnings</th>" +
           CountCell(c.warnings) + "<th>errors</th>" + CountCell(c.errors) + "<th>fatal errors</th>" +
           CountCell(c.fatalErrors) + "</tr>\n<tr><th scope=\"row\">rule checks</th><th>format</th>" +
           CountCell(c.formatFindings) + "<th>quality</th>" + CountCell(c.qualityFindings) + "<th>semantic</th>" +
           CountCell(c.semanticFindings) + "</tr></table>\n";
    if (itemsLeftOut)
        out += "<p class=\"notice\">The table holds the first " + std::to_string(kMaxPageItems) + " items; " +
               std::to_string(itemsLeftOut) + " more are in the XML report only.</p>\n";
    out += "</header>\n";
    return out;
}

std::string ViewSection(const DocumentScan& scan, const ModelArrays& arrays)
{
    std::string state, status;
    if (!scan.geometryProblem.empty()) {
        state = "no-geometry";
        status = "No 3D view: " + scan.geometryProblem + ".";
    } else if (arrays.edgesInDocument == 0) {
        state = "no-geometry";
        status = "No 3D view: the document has no B-rep edges.";
    } else if (arrays.edgesDrawn == 0) {
        state = "no-geometry";
        status = "No 3D view: none of the document's " + std::to_string(arrays.edgesInDocument) +
                 " edges could be drawn.";
    } else if (ViewerScript().empty()) {
        state = "not-built";
        status =
            "No 3D view: this qif-validate was built without it (scripts/setup-web.sh installs what it needs).";
    } else {
        state = "loading";
        status =
            std::to_string(arrays.edgesDrawn) + " of " + std::to_string(arrays.edgesInDocument) +
            " edges drawn; " + std::to_string(arrays.highlightedEdges) +
            " highlighted (named by findings). Drag to orbit, right-drag or shift-drag to pan, wheel to zoom.";
    }
    std::string out = "<section id=\"view\" aria-label=\"3D view\" data-state=\"" + state +
                      "\" data-expected-edges=\"" + std::to_string(arrays.edgesDrawn) +
                      "\" data-expected-highlighted=\"" + std::to_string(arrays.highlightedEdges) +
                      "\" data-edges-in-document=\"" + std::to_string(arrays.edgesInDocument) +
                      "\" data-focused-id=\"\">\n<h2>Model</h2>\n";
    out += "<p id=\"view-status\" role=\"status\">" + EscapeHtml(status) + "</p>\n";
    if (!arrays.notDrawn.empty() && scan.geometryProblem.empty()) {
        std::size_t total = 0;
        for (const auto& entry : arrays.notDrawn) total += entry.second;
        out += "<div class=\"not-drawn\" id=\"not-drawn\" data-edges=\"" + std::to_string(total) + "\">" +
               std::to_string(total) + " edge" + (total == 1 ? "" : "s") + " not drawn:<ul>";
        for (const auto& [reason, count] : arrays.notDrawn)
            out += "<li>" + EscapeHtml(reason) + " (" + std::to_string(count) + ")</li>";
        out += "</ul></div>\n";
    }
    if (state == "loading") {
        out += "<noscript><p>The 3D view needs JavaScript; the table below works without it.</p></noscript>\n";
        out += "<div id=\"view-controls\"><button type=\"button\" id=\"fit\">Fit</button>"
               "<label><input type=\"checkbox\" id=\"show-hidden\" checked> hidden bodies (faint)</label>"
               "<span class=\"legend\"><span style=\"color:#d62728\">■</span> named by a finding "
               "<span style=\"color:#ffb000\">■</span> selected</span></div>\n";
        out += "<div id=\"view-canvas\"></div>\n";
    }
    out += "<p id=\"selection-status\" role=\"status\"></p>\n</section>\n";
    return out;
}

std::string Context(const HtmlReportItem& item, const DocumentScan& scan)
{
    if (item.line == 0) return {};
    const std::uint64_t first = item.line > kContextLines ? item.line - kContextLines : 1;
    std::string body;
    for (std::uint64_t line = first; line <= item.line + kContextLines; ++line) {
        const auto it = scan.lines.find(line);
        if (it == scan.lines.end()) continue;
        const std::string shown = ShownContextLine(it->second);
        const std::string number = std::to_string(line);
        body += std::string(line == item.line ? "<span class=\"hit\">" : "<span>") + "<span class=\"ln\">" +
                std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  </span>" +
                EscapeHtml(shown) + "</span>\n";
    }
    if (body.empty()) return {};
    return "<details><summary>document line " + std::to_string(item.line) + "</summary><pre class=\"context\">" +
           body + "</pre></details>";
}

std::string Table(const HtmlReportInput& input, const DocumentScan& scan)
{
    std::set<std::string> codes;
    for (const HtmlReportItem& item : input.items)
        if (!item.code.empty()) codes.insert(item.code);
    std::string out = "<section id=\"findings\" aria-label=\"Diagnostics and findings\">\n"
                      "<h2>Diagnostics and findings (<span id=\"shown-count\">" +
                      std::to_string(input.items.size()) + "</span> of " + std::to_string(input.items.size()) +
                      " shown)</h2>\n<div class=\"filters\">"
                      "<label>Kind <select id=\"filter-kind\"><option value=\"\">all</option>";
    for (const HtmlItemKind kind :
         {HtmlItemKind::SchemaWarning, HtmlItemKind::SchemaError, HtmlItemKind::SchemaFatalError,
          HtmlItemKind::Format, HtmlItemKind::Quality, HtmlItemKind::Semantic})
        out +=
            std::string("<option value=\"") + ItemKindClass(kind) + "\">" + HtmlItemKindLabel(kind) + "</option>";
    out += "</select></label><label>Code <select id=\"filter-code\"><option value=\"\">all</option>";
    for (const std::string& code : codes)
        out += "<option value=\"" + EscapeHtml(code) + "\">" + EscapeHtml(code) + "</option>";
    out += "</select></label><label>Text <input type=\"search\" id=\"filter-text\"></label></div>\n";
    if (input.items.empty())
        out += "<p class=\"notice\" id=\"no-items\">The report has no diagnostics and no findings.</p>\n";
    if (scan.linesDropped)
        out += "<p class=\"notice\">Some document lines are not shown: the page keeps at most " +
               std::to_string(kMaxContextBytes >> 20) + " MiB of them.</p>\n";
    out += "<table id=\"items\" data-rows=\"" + std::to_string(input.items.size()) +
           "\"><colgroup><col class=\"c-index\"><col class=\"c-kind\"><col class=\"c-code\"><col>"
           "<col class=\"c-line\"><col class=\"c-element\"></colgroup>\n<thead><tr>"
           "<th data-sort=\"index\" aria-sort=\"ascending\"><button type=\"button\">#</button></th>"
           "<th data-sort=\"kind\"><button type=\"button\">Kind</button></th>"
           "<th data-sort=\"code\"><button type=\"button\">Code</button></th>"
           "<th data-sort=\"message\"><button type=\"button\">Message</button></th>"
           "<th data-sort=\"line\"><button type=\"button\">Line</button></th>"
           "<th data-sort=\"element\"><button type=\"button\">Element</button></th></tr></thead>\n<tbody>\n";
    // The script draws the rows from the page's data; the markup holds the
    // first ones, for the first paint and for a browser without scripts.
    const std::size_t inMarkup = std::min(input.items.size(), kRowsInMarkup);
    for (std::size_t i = 0; i < inMarkup; ++i) {
        const HtmlReportItem& item = input.items[i];
        const std::string line = item.line ? std::to_string(item.line) : std::string();
        const NamedElement named = ElementNamedBy(item.nodePath, scan.model);
        out += "<tr tabindex=\"0\" data-index=\"" + std::to_string(i) + "\" data-kind=\"" +
               ItemKindClass(item.kind) + "\" data-code=\"" + EscapeHtml(item.code) + "\" data-line=\"" + line +
               "\" data-element=\"" + EscapeHtml(item.nodePath) + "\"" +
               (named.found ? " class=\"named\" data-element-id=\"" + std::to_string(named.id) + "\"" : "") + ">";
        out += "<td>" + std::to_string(i + 1) + "</td><td class=\"kind-" + ItemKindClass(item.kind) + "\">" +
               HtmlItemKindLabel(item.kind) + "</td><td>" + EscapeHtml(item.code) + "</td><td class=\"message\">" +
               EscapeHtml(item.message) + Context(item, scan) + "</td><td>" + ItemPlace(item) +
               "</td><td class=\"element\"><code>" + EscapeHtml(item.nodePath) + "</code></td></tr>\n";
    }
    out += "</tbody></table>\n";
    if (input.items.size() > inMarkup)
        out += "<noscript><p class=\"notice\">Without JavaScript the table shows the first " +
               std::to_string(inMarkup) + " of " + std::to_string(input.items.size()) +
               " items; all are in the XML report.</p></noscript>\n";
    out += "</section>\n";
    return out;
}

}  // namespace

std::string PageMarkup(const PageParts& parts)
{
    const HtmlReportInput& input = parts.input;
    const std::string name = input.documentName.empty() ? input.documentPath : input.documentName;
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        // The page is opened from disk and may hold hostile text: it loads
        // nothing, and runs no script but its own inline ones.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
        "style-src 'unsafe-inline'; img-src data:\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"qif-validate\">\n<title>" +
        EscapeHtml(name) + " — QIF validation</title>\n<style>\n";
    page += PageCss();
    page += "</style>\n</head>\n<body>\n";
    page += Header(input, parts.itemsLeftOut);
    page += "<main>\n";
    page += ViewSection(parts.scan, parts.arrays);
    page += Table(input, parts.scan);
    page += "</main>\n<script type=\"application/json\" id=\"qif-items\">";
    page += ItemDataJson(input, parts.scan);
    page += "</script>\n<script type=\"application/json\" id=\"qif-model\">";
    page += parts.scan.geometryProblem.empty() ? parts.arrays.json : std::string("{}");
    page += "</script>\n<script>\n";
    page += PageScript();
    page += "</script>\n";
    if (!ViewerScript().empty() && parts.arrays.edgesDrawn > 0) {
        page += "<script>\n";
        page += ViewerScript();
        page += "</script>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace qifvalidate::html
