// What each rule check is, as docs/checks.md says it: the index (id, code,
// section, severity, default) and each check's explanation.
#ifndef QIF_VALIDATE_CHECK_CATALOGUE_H
#define QIF_VALIDATE_CHECK_CATALOGUE_H

#include <optional>
#include <string>
#include <vector>

namespace qifvalidate {

// The text of docs/checks.md as built in.
const char* ChecksDocument();

// Where the installed checks page is, as a URI without a fragment: the
// build's ORVEL_CHECKS_DOC_URL (by default the page installed under the
// install prefix's doc folder, as a file: URI). SARIF rules point at
// CHECKS_DOC_URL#ANCHOR.
const char* ChecksDocUrl();

struct CatalogueEntry {
    std::string id;  // as the index writes it (F1, S11–S15)
    std::string code;
    std::string section;
    std::string severity;
    std::string byDefault;             // on or off
    std::string title;                 // the one line of its heading
    std::vector<std::string> anchors;  // every name the page gives it (id, code)
    std::vector<std::string> body;     // its explanation, one line per item
};

// Every entry of the page's index, in its order, with its section's text.
std::vector<CatalogueEntry> ParseCatalogue(const std::string& document);

// The table that --list-checks prints.
std::string CheckListText(const std::vector<CatalogueEntry>& entries);

// What --explain prints for `name` (a check id or a code, any case): the
// entries under that name; nothing when the page has none.
std::optional<std::string> ExplanationText(const std::vector<CatalogueEntry>& entries, const std::string& name);

}  // namespace qifvalidate

#endif
