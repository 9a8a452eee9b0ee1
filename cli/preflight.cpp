#include "preflight.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

namespace {

// The same relative names the library appends to the folders it is given.
constexpr const char* kSchemaEntry = "QIFApplications/QIFDocument.xsd";
constexpr const char* kStylesheet = "QIFCheck/Check.xsl";
constexpr const char* kTool = "bin/xsltproc";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Join(const std::string& dir, const char* relative) { return dir + "/" + relative; }

// A regular file that this process can open for reading. Opening (rather
// than asking access()) gives the answer the library will get.
bool IsReadableFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<std::string> CheckInput(const std::string& input)
{
    struct stat st;
    if (::stat(input.c_str(), &st) != 0)
        return "cannot read " + Quoted(input) + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "input " + Quoted(input) + " is a directory";
    // The document is read twice, by the schema stage and by the rule-check
    // tool; a pipe or a device would be empty the second time.
    if (!S_ISREG(st.st_mode)) return "input " + Quoted(input) + " is not a regular file";
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + Quoted(input) + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<std::string> CheckReport(const std::string& report, const std::string& input)
{
    struct stat reportStat;
    if (::stat(report.c_str(), &reportStat) == 0) {
        if (S_ISDIR(reportStat.st_mode)) return "report " + Quoted(report) + " is a directory";
        struct stat inputStat;
        if (::stat(input.c_str(), &inputStat) == 0 && inputStat.st_dev == reportStat.st_dev &&
            inputStat.st_ino == reportStat.st_ino)
            return "report " + Quoted(report) + " would overwrite the input";
        if (::access(report.c_str(), W_OK) != 0)
            return "cannot write " + Quoted(report) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string folder = FolderOf(report);
    struct stat folderStat;
    if (::stat(folder.c_str(), &folderStat) != 0)
        return "cannot write " + Quoted(report) + ": folder " + Quoted(folder) + ": " + std::strerror(errno);
    if (!S_ISDIR(folderStat.st_mode))
        return "cannot write " + Quoted(report) + ": " + Quoted(folder) + " is not a directory";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write " + Quoted(report) + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> CheckQifDir(const std::string& qifDir)
{
    if (!IsReadableFile(Join(qifDir, kSchemaEntry)))
        return "qif dir " + Quoted(qifDir) + " holds no readable " + kSchemaEntry;
    if (!IsReadableFile(Join(qifDir, kStylesheet)))
        return "qif dir " + Quoted(qifDir) + " holds no readable " + kStylesheet;
    return std::nullopt;
}

std::optional<std::string> CheckToolsDir(const std::string& toolsDir)
{
    const std::string tool = Join(toolsDir, kTool);
    struct stat st;
    if (::stat(tool.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(tool.c_str(), X_OK) != 0)
        return "tools dir " + Quoted(toolsDir) + " holds no executable " + kTool;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckRunPaths(const RunPaths& paths)
{
    if (auto problem = CheckInput(paths.inputFile)) return problem;
    if (auto problem = CheckReport(paths.reportFile, paths.inputFile)) return problem;
    if (auto problem = CheckQifDir(paths.qifDir)) return problem;
    return CheckToolsDir(paths.toolsDir);
}

}  // namespace qifvalidate
