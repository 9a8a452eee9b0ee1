#include "preflight.h"

#include <cerrno>
#include <cstring>

#include "os/file_identity.h"
#include "os/file_links.h"
#include "path_checks.h"

namespace qifvalidate {

namespace {

// The same relative names the library appends to the folders it is given.
#if defined(_WIN32)
constexpr const char* kSchemaEntry = "QIFApplications\\QIFDocument.xsd";
constexpr const char* kStylesheet = "QIFCheck\\Check.xsl";
#else
constexpr const char* kSchemaEntry = "QIFApplications/QIFDocument.xsd";
constexpr const char* kStylesheet = "QIFCheck/Check.xsl";
#endif

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Join(const std::string& dir, const char* relative)
{
#if defined(_WIN32)
    return dir + (!dir.empty() && IsPathSeparator(dir.back()) ? "" : "\\") + relative;
#else
    return dir + "/" + relative;
#endif
}

// A regular file that this process can open for reading. Opening (rather
// than asking access()) gives the answer the library will get.
bool IsReadableFile(const std::string& path)
{
    return StatusOf(path).kind == EntryKind::RegularFile && OpenForReadingError(path) == 0;
}

std::optional<std::string> CheckInput(const std::string& input)
{
    const PathStatus status = StatusOf(input);
    if (status.kind == EntryKind::Missing)
        return "cannot read " + Quoted(input) + ": " + std::strerror(status.error);
    if (status.kind == EntryKind::Folder) return "input " + Quoted(input) + " is a directory";
    // The document is read twice, by the schema stage and by the rule-check
    // tool; a pipe or a device would be empty the second time.
    if (status.kind != EntryKind::RegularFile) return "input " + Quoted(input) + " is not a regular file";
    if (const int error = OpenForReadingError(input))
        return "cannot read " + Quoted(input) + ": " + std::strerror(error);
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.size();
    while (slash > 0 && !IsPathSeparator(path[slash - 1])) --slash;
#if defined(_WIN32)
    // "C:x" lies in drive C's working folder, "C:\x" in its root.
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (slash == 0) return drive ? path.substr(0, 2) : ".";
    if (slash == 1 || (drive && slash == 3)) return path.substr(0, slash);
    return path.substr(0, slash - 1);
#else
    if (slash == 0) return ".";
    if (slash == 1) return "/";
    return path.substr(0, slash - 1);
#endif
}

std::optional<std::string> CheckFolderTakesTheReport(const std::string& report, const std::string& folder)
{
    const PathStatus folderStatus = StatusOf(folder);
    if (folderStatus.kind == EntryKind::Missing)
        return "cannot write " + Quoted(report) + ": folder " + Quoted(folder) + ": " +
               std::strerror(folderStatus.error);
    if (folderStatus.kind != EntryKind::Folder)
        return "cannot write " + Quoted(report) + ": " + Quoted(folder) + " is not a directory";
    if (const int error = FolderWriteAccessError(folder))
        return "cannot write " + Quoted(report) + ": " + std::strerror(error);
    return std::nullopt;
}

// The rule of the library's report file and of ReportTarget: a file (or a
// missing name) gets a new file from its folder, so the folder decides,
// not the old report's own permissions or read-only attribute (the new
// report keeps those); a device or a pipe is written in place.
std::optional<std::string> CheckReport(const RunPaths& paths)
{
    const std::string& report = paths.reportFile;
    const PathStatus reportStatus = StatusOf(report);
    if (reportStatus.kind == EntryKind::Folder) return "report " + Quoted(report) + " is a directory";
    if (reportStatus.kind != EntryKind::Missing) {
        // By the file system's own identity (Windows: the volume serial
        // number and the file index), whatever names lead there.
        const auto reportIdentity = QIFValidation::os::IdentityOfFile(report);
        const auto inputIdentity = QIFValidation::os::IdentityOfFile(paths.inputFile);
        if (reportIdentity && inputIdentity && *reportIdentity == *inputIdentity)
            return "report " + Quoted(report) + " would overwrite the input";
    }
    const QIFValidation::os::FollowedPath followed = QIFValidation::os::FollowLinks(report);
    if (followed.error) return "cannot write " + Quoted(report) + ": " + std::strerror(followed.error);
    const bool inPlace = reportStatus.kind == EntryKind::Other || followed.kernelName;
    if (inPlace && !paths.reportLinkReplaced) {
        if (const int error = WriteAccessError(report))
            return "cannot write " + Quoted(report) + ": " + std::strerror(error);
        return std::nullopt;
    }
    const std::string& replaced = paths.reportLinkReplaced ? report : followed.path;
    if (auto problem = CheckFolderTakesTheReport(report, FolderOf(replaced))) return problem;
    if (reportStatus.kind == EntryKind::RegularFile)
        if (const int error = ReplaceAccessError(replaced))
            return "cannot write " + Quoted(report) + ": " + std::strerror(error);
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
    if (!IsExecutableFile(ToolPath(toolsDir)))
        return "tools dir " + Quoted(toolsDir) + " holds no executable " + kToolInToolsDir;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckRunPaths(const RunPaths& paths)
{
    if (auto problem = CheckInput(paths.inputFile)) return problem;
    if (auto problem = CheckReport(paths)) return problem;
    if (auto problem = CheckQifDir(paths.qifDir)) return problem;
    return CheckToolsDir(paths.toolsDir);
}

}  // namespace qifvalidate
