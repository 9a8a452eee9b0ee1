#include "batch_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <dirent.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif
#include <unistd.h>

#include "test_support.h"

namespace batchtest {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

#if !defined(_WIN32)
std::string ScriptPath(const std::string& script) { return testsupport::SourceDir() + "/tests/cli/" + script; }
#endif

// Lets the interpreter import the module in a child process; the status is 0 only when that works.
// The name goes into the command unquoted, so it must be a plain module name.
bool PythonHas(const std::string& module)
{
    if (::access(kPython, X_OK) != 0) return false;
    const std::string command = std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Appends paths relative to `root`, in the order the directory yields them. A folder that cannot
// be opened adds nothing.
void Walk(const std::string& root, const std::string& relative, std::vector<std::string>& out)
{
    const std::string path = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        // lstat does not follow links, so a symbolic link is neither listed nor entered, and a
        // link back to a parent folder cannot cause endless recursion.
        if (::lstat((root + "/" + child).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            Walk(root, child, out);
        else if (S_ISREG(st.st_mode))
            out.push_back(child);
    }
    ::closedir(dir);
}

}  // namespace

// Creates each level in turn: "out/models" makes "out", then "out/models". Levels that exist are
// accepted. Starting at 1 keeps the leading slash of an absolute path from producing an empty
// name.
void MakeDirs(const std::string& path)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string partial = path.substr(0, at);
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("mkdir " + partial + " failed");
    }
}

// The target is stored as given and need not exist, so dangling links can be made too; an existing
// `link` makes it throw.
void MakeLink(const std::string& target, const std::string& link)
{
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink " + link + " failed");
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    Walk(folder, "", files);
    // readdir gives no fixed order; sorting lets tests compare the whole list.
    std::sort(files.begin(), files.end());
    return files;
}

#if defined(_WIN32)
// The readers are Debian's Python packages: a Windows program cannot start
// them and wait for them (Wine starts a Linux program without a process to
// wait on).
constexpr const char* kNoPythonHere =
    "the Python checkers run on Linux; under Windows there is no python3 to wait for";
#endif

ScriptResult RunChecker(const std::string& script, const std::vector<std::string>& arguments)
{
#if defined(_WIN32)
    // Never reached: the tests skip when JUnitReaderMissing() or
    // SarifValidatorMissing() says why.
    static_cast<void>(script);
    static_cast<void>(arguments);
    return ScriptResult{-1, kNoPythonHere};
#else
    const testsupport::TempDir temp;
    // When the limit is reached, timeout itself exits with 124, which then arrives as the script's
    // status.
    std::string command = "/usr/bin/timeout 60 " + std::string(kPython) + " " + ShellQuoted(ScriptPath(script));
    for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
    // The file redirection has to come before 2>&1, or standard error would not follow standard
    // output into the file.
    command += " > " + ShellQuoted(temp / "output") + " 2>&1";
    const int status = std::system(command.c_str());
    ScriptResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = testsupport::ReadFile(temp / "output");
    return result;
#endif
}

std::string JUnitReaderMissing()
{
#if defined(_WIN32)
    return kNoPythonHere;
#endif
    if (!PythonHas("junitparser"))
        return "no junitparser for /usr/bin/python3 (Debian package python3-junitparser)";
    return "";
}

std::string SarifSchemaPath()
{
    // A variable that is set but empty counts as unset. A value is returned without looking for
    // the file, unlike the npm copies below.
    if (const char* own = std::getenv("ORVEL_SARIF_SCHEMA"); own && *own) return own;
    for (const char* root : {"/usr/lib/node_modules", "/usr/local/lib/node_modules"}) {
        const std::string path = std::string(root) + "/@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json";
        if (testsupport::PathExists(path)) return path;
    }
    return "";
}

std::string SarifValidatorMissing()
{
#if defined(_WIN32)
    return kNoPythonHere;
#endif
    // The checks run in order and only the first thing missing is named.
    if (!PythonHas("jsonschema")) return "no jsonschema for /usr/bin/python3 (Debian package python3-jsonschema)";
    if (!PythonHas("rfc3987"))
        return "no rfc3987 for /usr/bin/python3, so URIs would go unchecked (Debian package python3-rfc3987)";
    if (SarifSchemaPath().empty())
        return "no SARIF 2.1.0 schema (npm install -g @microsoft/jest-sarif@1.0.0-beta.0, or set "
               "ORVEL_SARIF_SCHEMA)";
    return "";
}

}  // namespace batchtest
