#include "report_target.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace qifvalidate {

namespace {

constexpr const char* kPrivatePrefix = ".qif-validate-";
constexpr const char* kPrivateSuffix = ".xml";
constexpr const char* kTemporaryFileName = "report.xml";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

ReportTarget::ReportTarget(std::string reportPath, std::string inputPath, FileIdentity input)
    : reportPath_(std::move(reportPath)), inputPath_(std::move(inputPath)), input_(input)
{}

std::unique_ptr<ReportTarget> ReportTarget::For(const std::string& reportPath, const std::string& inputPath,
                                                std::string& error)
{
    const auto input = QIFValidation::os::IdentityOfFile(inputPath);
    if (!input) {
        error = "cannot read " + Quoted(inputPath) + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ReportTarget> target(new ReportTarget(reportPath, inputPath, *input));
    const FollowedPath followed = FollowLinks(reportPath);
    if (followed.error) {
        error = "cannot write " + Quoted(reportPath) + ": " + std::strerror(followed.error);
        return nullptr;
    }
    const QIFValidation::os::FileKind kind = QIFValidation::os::KindOfFile(reportPath);
#if defined(_WIN32)
    target->device_ = IsOtherThanAFile(kind) && !followed.kernelName;
#endif
    const auto problem = followed.kernelName || IsOtherThanAFile(kind)
                             ? target->PrepareSpecial(kind == QIFValidation::os::FileKind::Regular)
                             : target->PrepareRegular(followed.path);
    if (problem) {
        error = *problem;
        return nullptr;
    }
    return target;
}

std::optional<std::string> ReportTarget::PrepareRegular(const std::string& resolved)
{
    const std::string folderPath = FolderOf(resolved);
    targetName_ = LastComponent(resolved);
    if (targetName_.empty() || targetName_ == "." || targetName_ == "..")
        return "cannot write " + Quoted(reportPath_) + ": not a file name";
    int error = 0;
    folder_ = ReportFolder::Open(folderPath, error);
    if (!folder_)
        return "cannot write " + Quoted(reportPath_) + ": folder " +
               Quoted(folderPath.empty() ? "." : folderPath) + ": " + std::strerror(error);
    return PreparePrivateName(folderPath);
}

std::optional<std::string> ReportTarget::PreparePrivateName(const std::string& folderPath)
{
    // A replaced report keeps its permissions; a new one gets the umask's.
    mode_ = folder_->RegularFileMode(targetName_).value_or(NewFileMode());

    const TerminationSignalsHeld held;
    std::string name;
    if (const int failed = folder_->UnusedName(kPrivatePrefix, kPrivateSuffix, name))
        return "cannot find a free name for the report in " + Quoted(folderPath.empty() ? "." : folderPath) +
               ": " + std::strerror(failed);
    privateName_ = name;
    // Registered although the library gives it a file only at its end: a
    // signal after that but before the rename must not leave it.
    cleanup_.push_back(std::make_unique<RemovedOnTermination>(folder_.get(), privateName_, false));
    writtenPath_ = folderPath + privateName_;
    return std::nullopt;
}

std::unique_ptr<ReportTarget> ReportTarget::Inside(const std::string& reportDir, const std::string& relativeName,
                                                   const std::string& reportPath, const std::string& inputPath,
                                                   std::string& error)
{
    const auto input = QIFValidation::os::IdentityOfFile(inputPath);
    if (!input) {
        error = "cannot read " + Quoted(inputPath) + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ReportTarget> target(new ReportTarget(reportPath, inputPath, *input));
    target->linksReplaced_ = true;
    target->targetName_ = LastComponent(relativeName);
    int failed = 0;
    const auto root = ReportFolder::Open(reportDir, failed);
    if (root) target->folder_ = root->OpenInside(FolderOf(relativeName), failed);
    const std::string folderPath = FolderOf(reportPath);
    if (!target->folder_) {
        error = "cannot create the folder of " + Quoted(reportPath) + ": " + std::strerror(failed);
        return nullptr;
    }
    if (target->folder_->KindOfEntry(target->targetName_) == ReportFolder::EntryKind::Other) {
        error = "report path " + Quoted(reportPath) + " is not a regular file";
        return nullptr;
    }
    if (const auto problem = target->PreparePrivateName(folderPath)) {
        error = *problem;
        return nullptr;
    }
    return target;
}

std::optional<std::string> ReportTarget::PrepareSpecial(bool appendToRegularFile)
{
    // A regular file behind a descriptor link (standard output sent to a
    // file) is continued, as the descriptor's own writes would be.
    append_ = appendToRegularFile;
    const TerminationSignalsHeld held;
    std::string folder;
    if (const int failed = MakeTemporaryFolder(folder))
        return "cannot create a temporary folder in " + Quoted(TemporaryRoot()) +
               " for the report: " + std::strerror(failed);
    tempFolder_ = folder;
    writtenPath_ = folder + "/" + kTemporaryFileName;
    cleanup_.push_back(std::make_unique<RemovedOnTermination>(nullptr, tempFolder_, true));
    cleanup_.push_back(std::make_unique<RemovedOnTermination>(nullptr, writtenPath_, false));
    return std::nullopt;
}

ReportTarget::~ReportTarget()
{
    const TerminationSignalsHeld held;
    // The library may have failed before creating the file.
    if (folder_ && !privateName_.empty()) folder_->Remove(privateName_);
    if (!tempFolder_.empty()) RemoveFileAndFolder(writtenPath_, tempFolder_);
    cleanup_.clear();
}

std::optional<std::string> ReportTarget::ReadWritten(std::string& bytes) const
{
    const int failed = folder_ ? folder_->ReadAll(privateName_, bytes) : ReadWholeFile(writtenPath_, bytes);
    if (failed) return "cannot read the report written for " + Quoted(reportPath_) + ": " + std::strerror(failed);
    return std::nullopt;
}

std::optional<std::string> ReportTarget::Deliver(const std::string& bytes)
{
    if (!folder_) {
        if (const int failed = WriteThroughName(reportPath_, bytes, append_))
            return "cannot write the report to " + Quoted(reportPath_) + ": " + std::strerror(failed);
        return std::nullopt;
    }
    const TerminationSignalsHeld held;
    // The name may have been swapped for a link to the input, or a second
    // name of it, since the run started. Renaming would still leave the
    // input's bytes alone, but the user asked for a report, not for the
    // input's name to be taken over.
    const auto inPlace = linksReplaced_ ? folder_->EntryIdentity(targetName_) : folder_->Identity(targetName_);
    if (inPlace == std::optional<FileIdentity>(input_))
        return "report " + Quoted(reportPath_) + " now leads to the input " + Quoted(inputPath_) +
               "; the report was not written";
    (void)folder_->SetMode(privateName_, mode_);
    if (const int failed = folder_->Rename(privateName_, targetName_))
        return "cannot write " + Quoted(reportPath_) + ": " + std::strerror(failed);
    privateName_.clear();
    cleanup_.clear();
    return std::nullopt;
}

}  // namespace qifvalidate
