#include "batch_output_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "termination_cleanup.h"

namespace qifvalidate {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Writes `bytes` to a private file in `folderPath` and renames it over the
// entry `target` there, whatever that entry is. `path` names it in the line.
std::optional<std::string> ReplaceInFolder(const std::string& folderPath, const std::string& target,
                                           const std::string& path, const std::string& bytes);

}  // namespace

std::optional<std::string> CheckOutputFile(const std::string& path)
{
    const std::string cannot = "cannot write " + Quoted(path) + ": ";
    const FollowedPath followed = FollowLinks(path);
    if (followed.error) return cannot + std::strerror(followed.error);
    if (followed.kernelName || IsOtherThanAFile(path)) return std::nullopt;
    if (QIFValidation::os::KindOfFile(path) == QIFValidation::os::FileKind::Missing &&
        LastComponent(followed.path).empty())
        return cannot + "not a file name";
    int error = 0;
    if (!ReportFolder::Open(FolderOf(followed.path), error)) return cannot + std::strerror(error);
    return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& bytes,
                                           const std::vector<FileIdentity>& protectedFiles)
{
    const std::string cannot = "cannot write " + Quoted(path) + ": ";
    if (const auto identity = QIFValidation::os::IdentityOfFile(path)) {
        if (std::find(protectedFiles.begin(), protectedFiles.end(), *identity) != protectedFiles.end())
            return Quoted(path) + " is one of the inputs or reports of this run; not written";
    }
    const FollowedPath followed = FollowLinks(path);
    if (followed.error) return cannot + std::strerror(followed.error);
    if (followed.kernelName || IsOtherThanAFile(path)) {
        if (const int failed = WriteThroughName(path, bytes, false)) return cannot + std::strerror(failed);
        return std::nullopt;
    }
    return ReplaceInFolder(FolderOf(followed.path), LastComponent(followed.path), path, bytes);
}

std::optional<std::string> WriteOutputFileInside(const std::string& folderPath, const std::string& name,
                                                 const std::string& shownPath, const std::string& bytes,
                                                 const std::vector<FileIdentity>& protectedFiles)
{
    int error = 0;
    const auto folder = ReportFolder::Open(folderPath, error);
    if (!folder) return "cannot write " + Quoted(shownPath) + ": " + std::strerror(error);
    const auto identity = folder->EntryIdentity(name);
    if (identity && std::find(protectedFiles.begin(), protectedFiles.end(), *identity) != protectedFiles.end())
        return Quoted(shownPath) + " is one of the inputs or reports of this run; not written";
    if (folder->KindOfEntry(name) == ReportFolder::EntryKind::Other)
        return "cannot write " + Quoted(shownPath) + ": not a regular file";
    // Joined as the folder's own path with its separator, as FolderOf gives it.
    return ReplaceInFolder(FolderOf(shownPath), name, shownPath, bytes);
}

namespace {

std::optional<std::string> ReplaceInFolder(const std::string& folderPath, const std::string& target,
                                           const std::string& path, const std::string& bytes)
{
    const std::string cannot = "cannot write " + Quoted(path) + ": ";
    if (target.empty() || target == "." || target == "..") return cannot + "not a file name";
    int error = 0;
    const auto folder = ReportFolder::Open(folderPath, error);
    if (!folder) return cannot + std::strerror(error);
    const unsigned mode = folder->RegularFileMode(target).value_or(NewFileMode());

    std::string name;
    std::unique_ptr<RemovedOnTermination> cleanup;
    {
        const TerminationSignalsHeld held;
        if (const int failed = folder->CreateUnique(".qif-validate-", ".tmp", name))
            return cannot + std::strerror(failed);
        cleanup = std::make_unique<RemovedOnTermination>(folder.get(), name, false);
    }
    const auto discard = [&](int failed) {
        const TerminationSignalsHeld held;
        folder->Remove(name);
        cleanup.reset();
        return cannot + std::strerror(failed);
    };
    if (const int failed = WriteThroughName(folderPath + name, bytes, false)) return discard(failed);
    (void)folder->SetMode(name, mode);
    const TerminationSignalsHeld held;
    if (const int failed = folder->Rename(name, target)) return discard(failed);
    cleanup.reset();
    return std::nullopt;
}

}  // namespace

}  // namespace qifvalidate
