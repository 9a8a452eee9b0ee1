#include "stylesheet_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "os/paths.h"
#include "seconds_text.h"

namespace qifvalidate {

namespace {

// A name the tool cannot take for an option.
std::string NotAnOption(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(Trimmed(text.substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}

}  // namespace

std::string FirstCompileError(const std::string& messages)
{
    const std::vector<std::string> lines = LinesOf(messages);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = "compilation error: ";
        if (lines[i].rfind(prefix, 0) != 0) continue;
        std::string text = lines[i].substr(prefix.size());
        if (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1].rfind(prefix, 0) != 0)
            text += ": " + lines[i + 1];
        return text;
    }
    for (const std::string& line : lines)
        if (!line.empty()) return line;
    return {};
}

std::optional<std::string> StylesheetProblem(const std::string& tool, const std::string& qifDir,
                                             std::chrono::milliseconds limit)
{
    // In the plain form the library gives the tool too: the tool resolves
    // the stylesheet's includes against a URI made from its path, and a
    // "\\?\" path makes one that names nothing.
    const std::string stylesheet =
        NotAnOption(QIFValidation::os::WithoutExtendedPrefix(qifDir + kStylesheetInQifDir));
    const std::string named = "the rule-check stylesheet '" + qifDir + kStylesheetInQifDir + "'";
    const StylesheetToolRun run = RunStylesheetTool({tool, "--nonet", stylesheet, stylesheet}, limit);
    if (!run.started) return "cannot run the rule-check tool '" + tool + "': " + std::strerror(run.startError);
    if (run.timedOut)
        return named + " did not compile within the rule-check time limit of " + SecondsText(limit) +
               " (see --timeout)";
    if (run.status != kXsltprocBadStylesheet && run.status != kXsltprocStylesheetError) return std::nullopt;
    const std::string error = FirstCompileError(run.messages);
    return named + " does not compile" +
           (error.empty() ? " (xsltproc exit status " + std::to_string(run.status) + ")" : ": " + error);
}

}  // namespace qifvalidate
