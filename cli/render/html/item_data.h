// The table's items as the page's script reads them: one array per column,
// and every document line shown around an item written once, however many
// items show it. The script draws the rows from this; the markup holds only
// the first ones.
#ifndef QIF_VALIDATE_HTML_ITEM_DATA_H
#define QIF_VALIDATE_HTML_ITEM_DATA_H

#include <string>

#include "document_scan.h"
#include "html_report.h"

namespace qifvalidate::html {

// JSON, safe inside <script>.
std::string ItemDataJson(const HtmlReportInput& input, const DocumentScan& scan);

// A kept document line as the page shows it: tabs as blanks (the column
// numbers count them as one), and a cut line ending in "…" at a character
// boundary.
std::string ShownContextLine(const std::string& kept);

// "line" or "line:column" for an item; empty without a line.
std::string ItemPlace(const HtmlReportItem& item);

const char* ItemKindClass(HtmlItemKind kind);

}  // namespace qifvalidate::html

#endif
