#include "check_catalogue.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace qifvalidate {

const char* ChecksDocUrl() { return QIF_VALIDATE_CHECKS_DOC_URL; }
namespace {

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::size_t start = 1;
    while (start < row.size()) {
        const std::size_t bar = row.find('|', start);
        if (bar == std::string::npos) break;
        cells.push_back(Trim(row.substr(start, bar - start)));
        start = bar + 1;
    }
    return cells;
}

// Markdown as plain text: [text](target) becomes text, `code` code and
// **bold** bold.
std::string Plain(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            const std::size_t close = text.find("](", i);
            const std::size_t end = close == std::string::npos ? close : text.find(')', close);
            if (close != std::string::npos && end != std::string::npos && text.find('\n', i) > end) {
                out += Plain(text.substr(i + 1, close - i - 1));
                i = end;
                continue;
            }
        }
        if (text[i] == '`') continue;
        if (text.compare(i, 2, "**") == 0) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::vector<CatalogueEntry> ParseCatalogue(const std::string& document)
{
    std::vector<CatalogueEntry> entries;
    std::map<std::string, std::size_t> byAnchor;  // the index's link target
    std::istringstream lines(document);
    std::string line;
    bool inIndex = false;
    std::vector<std::string> anchors;  // of the section being read
    CatalogueEntry* current = nullptr;
    while (std::getline(lines, line)) {
        if (line == "## Index") {
            inIndex = true;
            continue;
        }
        if (inIndex) {
            if (line.rfind("| [", 0) == 0) {
                const std::vector<std::string> cells = Cells(line);
                if (cells.size() < 5) continue;
                CatalogueEntry entry;
                const std::string& link = cells[0];
                const std::size_t close = link.find("](#");
                if (close == std::string::npos) continue;
                entry.id = link.substr(1, close - 1);
                const std::string anchor = link.substr(close + 3, link.size() - close - 4);
                entry.code = cells[1];
                entry.section = cells[2];
                entry.severity = cells[3];
                entry.byDefault = cells[4];
                byAnchor[anchor] = entries.size();
                entries.push_back(entry);
            } else if (line.rfind("## ", 0) == 0) {
                inIndex = false;
            }
            continue;
        }
        if (line.rfind("<a id=\"", 0) == 0) {
            anchors.clear();
            current = nullptr;
            for (std::size_t at = line.find("<a id=\""); at != std::string::npos;
                 at = line.find("<a id=\"", at + 1)) {
                const std::size_t end = line.find('"', at + 7);
                if (end == std::string::npos) break;
                anchors.push_back(line.substr(at + 7, end - at - 7));
            }
            continue;
        }
        if (line.rfind("### ", 0) == 0 && !anchors.empty()) {
            const auto found = byAnchor.find(anchors.front());
            current = found == byAnchor.end() ? nullptr : &entries[found->second];
            if (current) {
                const std::size_t colon = line.find(": ");
                current->title = Plain(colon == std::string::npos ? line.substr(4) : line.substr(colon + 2));
                current->anchors = anchors;
            }
            continue;
        }
        if (line.rfind("## ", 0) == 0) {
            current = nullptr;
            anchors.clear();
            continue;
        }
        if (current && line.rfind("- ", 0) == 0)
            current->body.push_back(Plain(line.substr(2)));
        else if (current && !line.empty() && !current->body.empty() && line.front() == ' ')
            current->body.back() += " " + Plain(Trim(line));
    }
    return entries;
}

std::string CheckListText(const std::vector<CatalogueEntry>& entries)
{
    std::size_t idWidth = 2, codeWidth = 4;
    for (const CatalogueEntry& e : entries) {
        idWidth = std::max(idWidth, e.id.size());
        codeWidth = std::max(codeWidth, e.code.size());
    }
    // The ids and codes are ASCII but for the dash of a range (S11–S15),
    // three bytes for one column.
    const auto pad = [](const std::string& text, std::size_t width) {
        std::size_t columns = 0;
        for (const char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
        return text + std::string(width > columns ? width - columns : 0, ' ');
    };
    std::ostringstream text;
    text << pad("id", idWidth) << "  " << pad("code", codeWidth)
         << "  section   severity  default  what it finds\n";
    for (const CatalogueEntry& e : entries)
        text << pad(e.id, idWidth) << "  " << pad(e.code, codeWidth) << "  " << pad(e.section, 8) << "  "
             << pad(e.severity, 8) << "  " << pad(e.byDefault, 7) << "  " << e.title << '\n';
    return text.str();
}

std::optional<std::string> ExplanationText(const std::vector<CatalogueEntry>& entries, const std::string& name)
{
    const std::string wanted = Upper(name);
    std::ostringstream text;
    bool found = false;
    for (const CatalogueEntry& e : entries) {
        const bool named = Upper(e.id) == wanted || Upper(e.code) == wanted ||
                           std::any_of(e.anchors.begin(), e.anchors.end(),
                                       [&](const std::string& a) { return Upper(a) == wanted; });
        if (!named) continue;
        if (found) text << '\n';
        found = true;
        text << e.id << " (" << e.code << "): " << e.title << '\n';
        text << "  severity " << e.severity << ", " << e.section << " section, " << e.byDefault << " by default\n";
        for (const std::string& item : e.body) text << "  " << item << '\n';
    }
    if (!found) return std::nullopt;
    return text.str();
}

}  // namespace qifvalidate
