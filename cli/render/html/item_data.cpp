#include "item_data.h"

#include <algorithm>
#include <set>

#include "line_capture.h"
#include "model_arrays.h"
#include "report_limits.h"
#include "text_escape.h"

namespace qifvalidate::html {

namespace {

// A line cut at a byte count may end inside a character.
std::string DropPartialCharacter(std::string s)
{
    std::size_t i = s.size(), continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80 && continuation < 3) {
        --i;
        ++continuation;
    }
    if (i == 0) return s;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    const std::size_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if ((lead & 0x80) && needed != continuation) s.resize(i - 1);
    return s;
}

template <typename Each>
std::string JsonArray(std::size_t count, Each each)
{
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        each(i, out);
    }
    out += ']';
    return out;
}

}  // namespace

const char* ItemKindClass(HtmlItemKind kind)
{
    switch (kind) {
    case HtmlItemKind::SchemaWarning: return "schema-warning";
    case HtmlItemKind::SchemaError: return "schema-error";
    case HtmlItemKind::SchemaFatalError: return "schema-fatal-error";
    case HtmlItemKind::Format: return "format";
    case HtmlItemKind::Quality: return "quality";
    case HtmlItemKind::Semantic: return "semantic";
    }
    return "other";
}

std::string ShownContextLine(const std::string& kept)
{
    std::string text = kept;
    bool cut = false;
    if (!text.empty() && text.back() == kCutMark) {
        text.pop_back();
        cut = true;
    }
    std::replace(text.begin(), text.end(), '\t', ' ');
    if (cut) text = DropPartialCharacter(std::move(text)) + "\xE2\x80\xA6";
    return text;
}

std::string ItemPlace(const HtmlReportItem& item)
{
    if (item.line == 0) return {};
    return std::to_string(item.line) + (item.column ? ":" + std::to_string(item.column) : "");
}

std::string ItemDataJson(const HtmlReportInput& input, const DocumentScan& scan)
{
    const std::vector<HtmlReportItem>& items = input.items;
    static const HtmlItemKind kKinds[] = {HtmlItemKind::SchemaWarning,    HtmlItemKind::SchemaError,
                                          HtmlItemKind::SchemaFatalError, HtmlItemKind::Format,
                                          HtmlItemKind::Quality,          HtmlItemKind::Semantic};
    std::string out =
        "{\"kinds\":" + JsonArray(std::size(kKinds), [&](std::size_t k, std::string& o) {
            o += "[\"" + std::string(ItemKindClass(kKinds[k])) + "\",\"" + HtmlItemKindLabel(kKinds[k]) + "\"]";
        });
    // One digit per item: its place in "kinds".
    out += ",\"kind\":\"";
    for (const HtmlReportItem& item : items)
        out += static_cast<char>(
            '0' + (std::find(std::begin(kKinds), std::end(kKinds), item.kind) - std::begin(kKinds)));
    out += '"';
    std::set<std::string> codeSet;
    for (const HtmlReportItem& item : items) codeSet.insert(item.code);
    const std::vector<std::string> codes(codeSet.begin(), codeSet.end());
    out +=
        ",\"codes\":" + JsonArray(codes.size(), [&](std::size_t i, std::string& o) { o += JsonString(codes[i]); });
    out += ",\"code\":" + JsonArray(items.size(), [&](std::size_t i, std::string& o) {
               o += std::to_string(std::lower_bound(codes.begin(), codes.end(), items[i].code) - codes.begin());
           });
    out += ",\"message\":" +
           JsonArray(items.size(), [&](std::size_t i, std::string& o) { o += JsonString(items[i].message); });
    out += ",\"line\":" +
           JsonArray(items.size(), [&](std::size_t i, std::string& o) { o += std::to_string(items[i].line); });
    out += ",\"column\":" +
           JsonArray(items.size(), [&](std::size_t i, std::string& o) { o += std::to_string(items[i].column); });
    out += ",\"path\":" +
           JsonArray(items.size(), [&](std::size_t i, std::string& o) { o += JsonString(items[i].nodePath); });
    out += ",\"element\":" + JsonArray(items.size(), [&](std::size_t i, std::string& o) {
               const NamedElement named = ElementNamedBy(items[i].nodePath, scan.model);
               o += named.found ? "\"" + std::to_string(named.id) + "\"" : "\"\"";
           });
    // The document lines around items, each once, in line order.
    std::vector<std::pair<std::uint64_t, const std::string*>> shown;
    std::uint64_t lastAdded = 0;
    std::vector<std::uint64_t> itemLines;
    for (const HtmlReportItem& item : items)
        if (item.line) itemLines.push_back(item.line);
    std::sort(itemLines.begin(), itemLines.end());
    for (const std::uint64_t at : itemLines) {
        const std::uint64_t first =
            std::max<std::uint64_t>(at > kContextLines ? at - kContextLines : 1, lastAdded + 1);
        for (std::uint64_t line = first; line <= at + kContextLines; ++line) {
            const auto it = scan.lines.find(line);
            if (it != scan.lines.end()) shown.emplace_back(line, &it->second);
            lastAdded = line;
        }
    }
    out += ",\"lineNumbers\":" +
           JsonArray(shown.size(), [&](std::size_t i, std::string& o) { o += std::to_string(shown[i].first); });
    out += ",\"lineTexts\":" + JsonArray(shown.size(), [&](std::size_t i, std::string& o) {
               o += JsonString(ShownContextLine(*shown[i].second));
           });
    out += ",\"contextLines\":" + std::to_string(kContextLines) + "}";
    return out;
}

}  // namespace qifvalidate::html
