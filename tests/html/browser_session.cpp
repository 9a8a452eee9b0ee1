#include "browser_session.h"

#if defined(_WIN32)
#include "test_support.h"
#else
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace htmltest {

#if defined(_WIN32)
// The browser tests drive Linux's chromium through node; a Windows build
// under Wine has neither, so nothing is run there and every browser test
// says why it is skipped.
RunResult Run(const std::vector<std::string>&, int)
{
    RunResult result;
    result.output = "no Windows form";
    return result;
}

std::string BrowserUnavailableReason()
{
    return "the browser tests drive chromium through node, which a Windows build under Wine does not have";
}
#else
RunResult Run(const std::vector<std::string>& argv, int timeoutSeconds)
{
    RunResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        setpgid(0, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[65536];
    bool killed = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(-pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

#endif

namespace {

#if !defined(_WIN32)
std::string Chromium()
{
    // The variable wins over the PATH search and is returned without a check. Set but empty, it
    // counts as no Chromium at all.
    if (const char* env = std::getenv("ORVEL_CHROMIUM")) return env;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/chromium";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool IsExecutableOnPath(const std::string& name)
{
    // command -v is built into the shell, hence sh. The name becomes part of the shell command, so
    // it must be a plain word.
    return Run({"sh", "-c", "command -v " + name}, 10).status == 0;
}
#endif

std::string DecodeJsonString(const std::string& text)
{
    if (text.size() < 2 || text.front() != '"') return text;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
            unsigned cp = static_cast<unsigned>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF && text.compare(i + 1, 2, "\\u") == 0) {
                const unsigned low = static_cast<unsigned>(std::stoul(text.substr(i + 3, 4), nullptr, 16));
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            if (cp < 0x80)
                out += static_cast<char>(cp);
            else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            break;
        }
        default: out += e;
        }
    }
    return out;
}

}  // namespace

#if !defined(_WIN32)
std::string BrowserUnavailableReason()
{
    if (Chromium().empty()) return "no chromium on PATH (scripts/setup-web.sh installs Debian's chromium)";
    if (!IsExecutableOnPath("node")) return "no node on PATH (scripts/setup-web.sh installs it)";
    struct stat st {};
    if (stat((std::string(HTML_NODE_MODULES) + "/playwright-core/package.json").c_str(), &st) != 0)
        return "web/node_modules lacks playwright-core (run scripts/setup-web.sh)";
    if (!HTML_VIEWER_BUILT)
        return "this build has no 3D view bundled (run scripts/setup-web.sh, then reconfigure)";
    return {};
}
#endif

std::string PageView::One(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() || it->second.empty() ? std::string() : it->second.front();
}

// A missing key gives -1, so a test that expects 0 does not pass just because the page never
// reported the value. Text that does not start with a number gives 0.
long PageView::Number(const std::string& key) const
{
    const std::string v = One(key);
    return v.empty() ? -1 : std::strtol(v.c_str(), nullptr, 10);
}

const std::vector<std::string>& PageView::All(const std::string& key) const
{
    // Static, because the function returns a reference that must outlive the call even when the
    // key is missing.
    static const std::vector<std::string> none;
    const auto it = values.find(key);
    return it == values.end() ? none : it->second;
}

std::vector<PageView> ViewPages(const std::vector<std::string>& pages, const std::vector<std::string>& options,
                                std::string& log)
{
#if defined(_WIN32)
    std::vector<std::string> argv;
#else
    std::vector<std::string> argv = {"env", "NODE_PATH=" + std::string(HTML_NODE_MODULES),
                                     "CHROMIUM=" + Chromium(), "node", HTML_BROWSER_CHECK};
#endif
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), pages.begin(), pages.end());
    const RunResult run = Run(argv, 500);
    log = run.output;
    std::vector<PageView> views;
    // A failed run gives no views, even if some pages had already been printed; the log still
    // holds the whole output.
    if (run.status != 0) return views;
    std::istringstream lines(run.output);
    std::string line;
    PageView current;
    // Each value is one line: key, tab, JSON value. A repeated key appends to its list, and "end"
    // closes a page. Lines without a tab are passed over, since standard error is mixed into the
    // same output. A page whose "end" never came is not returned.
    while (std::getline(lines, line)) {
        if (line == "end") {
            views.push_back(std::move(current));
            current = PageView{};
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        current.values[line.substr(0, tab)].push_back(DecodeJsonString(line.substr(tab + 1)));
    }
    return views;
}

bool ValidateToReport(const std::string& document, const std::string& report)
{
    const RunResult run = Run({QIF_VALIDATE_EXE, "--quiet", document, report}, 300);
    // Both 0 and 1 mean that a report was written. Any other status, including -1 and 127, means
    // none was.
    return run.status == 0 || run.status == 1;
}

std::string ArtefactDir()
{
    // If the directory is already there, mkdir fails and changes nothing. Missing parent
    // directories are not created.
    mkdir(HTML_ARTEFACT_DIR, 0755);
    return HTML_ARTEFACT_DIR;
}

}  // namespace htmltest
