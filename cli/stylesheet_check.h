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

// Compiling Check.xsl and applying it to itself takes 10 ms; 30 s leaves
// room for a machine under heavy load and still ends a hung tool.
inline constexpr std::chrono::seconds kStylesheetCheckTimeout{30};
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
// run or it did not finish within kStylesheetCheckTimeout; nothing when it
// compiled. Other statuses belong to the document and are left to the run.
// `limit` is the time limit; tests shorten it.
std::optional<std::string> StylesheetProblem(const std::string& tool, const std::string& qifDir,
                                             std::chrono::milliseconds limit = kStylesheetCheckTimeout);

// How one run of the tool ended (StylesheetProblem's system part:
// stylesheet_check_posix.cpp, stylesheet_check_windows.cpp).
struct StylesheetToolRun {
    bool started = false;
    int startError = 0;  // errno, when not started
    bool timedOut = false;
    int status = -1;  // exit code; POSIX: 128 + signal for one killed
    std::string messages;  // standard error, at most kMaxStylesheetCheckMessages
};
// Runs words[0] with words[1..], standard input and output the null
// device, standard error collected, for at most `limit`.
StylesheetToolRun RunStylesheetTool(const std::vector<std::string>& words, std::chrono::milliseconds limit);

// The first compile error in xsltproc's standard error, on one line:
// "file X line N element include: xsl:include : unable to load Y"; else
// its first non-empty line; "" when it printed nothing.
std::string FirstCompileError(const std::string& messages);

}  // namespace qifvalidate

#endif
