// The HTML pages of a batch: one per document beside its report, and an
// index page in the report folder that links them.
#ifndef QIF_VALIDATE_BATCH_HTML_PAGES_H
#define QIF_VALIDATE_BATCH_HTML_PAGES_H

#include <string>
#include <vector>

#include "batch_results.h"
#include "report_folder.h"

namespace qifvalidate {

// Where the page of a report goes: its name with ".xml" replaced by ".html".
std::string HtmlPageFor(const std::string& reportPath);

// Writes the page of every document that got a report (read from that
// report and the document, one after the other) and `reportDir`/index.html.
// A page that cannot be written costs only itself. Returns one line per
// page or index that was not written; none of them replaces an input or a
// report (`protectedFiles`).
std::vector<std::string> WriteBatchHtmlPages(const RunResults& results, const std::string& reportDir,
                                             const std::vector<FileIdentity>& protectedFiles);

// The index page alone, for tests: every document with its verdict, its
// counts and a link to its page (relative to `reportDir`) where it has one.
std::string BatchIndexPage(const RunResults& results, const std::string& reportDir,
                           const std::vector<bool>& pageWritten);

}  // namespace qifvalidate

#endif
