// Running the real tools from the HTML tests: qif-validate for reports, the
// page driver, and headless Chromium through tests/html/browser_check.mjs.
#ifndef ORVEL_HTML_BROWSER_SESSION_H
#define ORVEL_HTML_BROWSER_SESSION_H

#include <map>
#include <string>
#include <vector>

namespace htmltest {

struct RunResult {
    int status = -1;  // exit status, or -1 when it could not run or was killed
    std::string output;
};

// Runs argv[0] with the arguments (no shell), standard output and error
// captured together, killed after `timeoutSeconds`.
RunResult Run(const std::vector<std::string>& argv, int timeoutSeconds = 300);

// Empty when the browser tests can run; otherwise why not (for GTEST_SKIP).
std::string BrowserUnavailableReason();

// What the browser saw on one page: each key's values in order (strings
// decoded from JSON).
struct PageView {
    std::map<std::string, std::vector<std::string>> values;
    std::string One(const std::string& key) const;
    long Number(const std::string& key) const;
    const std::vector<std::string>& All(const std::string& key) const;
};

// Opens the pages in one browser session; `options` are browser_check.mjs
// switches (--click, --no-webgl, --screenshot-dir DIR).
std::vector<PageView> ViewPages(const std::vector<std::string>& pages, const std::vector<std::string>& options,
                                std::string& log);

// Writes the XML report of `document` with the real qif-validate; false when
// no report was written.
bool ValidateToReport(const std::string& document, const std::string& report);

std::string ArtefactDir();

}  // namespace htmltest

#endif
