// Compiles the rule-check stylesheet before any document is given to it.
//
// A Check.xsl whose included files are missing or broken makes xsltproc
// print its compile errors and nothing on standard output, for every
// document alike; the run then fails with no report. The tool is run once
// here on a document that costs nothing to check (the stylesheet itself:
// its checks match only QIF elements), and its exit status says whether
// the stylesheet compiled.
#ifndef QIF_VALIDATE_STYLESHEET_CHECK_H
#define QIF_VALIDATE_STYLESHEET_CHECK_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qifvalidate {

// The stylesheet, appended to the qif dir.
#if defined(_WIN32)
inline constexpr const char* kStylesheetInQifDir = "\\QIFCheck\\Check.xsl";
#else
inline constexpr const char* kStylesheetInQifDir = "/QIFCheck/Check.xsl";
#endif

// What is kept of the tool's standard error: its first compile error is
// in the first lines.
inline constexpr std::size_t kMaxStylesheetCheckMessages = 64 * 1024;

// xsltproc's exit statuses for a stylesheet that cannot be parsed (4) or
// that has an error (5).
inline constexpr int kXsltprocBadStylesheet = 4;
inline constexpr int kXsltprocStylesheetError = 5;

// Runs `tool --nonet STYLESHEET STYLESHEET` with `stylesheet` =
// qifDir/QIFCheck/Check.xsl. One line naming the first compile error (or the
// tool's status) when the stylesheet does not compile, the tool could not
// run or it did not finish within `limit`; nothing when it compiled. Other
// statuses belong to the document and are left to the run. `limit` is the
// rule-check stage's own (--timeout): a machine slow enough to need a longer
// one for the documents needs it for the stylesheet too.
std::optional<std::string> StylesheetProblem(const std::string& tool, const std::string& qifDir,
                                             std::chrono::milliseconds limit);

// How one run of the tool ended (StylesheetProblem's system part,
// stylesheet_tool_run.cpp).
struct StylesheetToolRun {
    bool started = false;
    int startError = 0;  // errno, when not started
    bool timedOut = false;
    int status = -1;       // exit code; -1 for a tool killed by a signal or past the output cap
    std::string messages;  // standard error, at most kMaxStylesheetCheckMessages
};
// Runs words[0] with words[1..] through the library's runner (os/process.h:
// the tool and all it starts in one group, killed at `limit` and with this
// program), standard input this program's, standard output read and
// dropped, standard error collected.
StylesheetToolRun RunStylesheetTool(const std::vector<std::string>& words, std::chrono::milliseconds limit);

// The first compile error in xsltproc's standard error, on one line:
// "file X line N element include: xsl:include : unable to load Y"; else
// its first non-empty line; "" when it printed nothing.
std::string FirstCompileError(const std::string& messages);

}  // namespace qifvalidate

#endif
