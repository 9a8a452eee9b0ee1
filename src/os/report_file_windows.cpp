#include "os/report_file.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "os/descriptor_io.h"
#include "os/paths.h"
#include "os/unique_handle.h"
#include "os/unique_name.h"
#include "os/wide_path.h"
#include "os/windows_api.h"

namespace QIFValidation::os {

namespace {

// A device name ("NUL", "CON", "COM1": the system maps them to "\\.\NUL"
// and so on wherever they stand) or what opens as a character device or a
// pipe: written in place, as there is no file to replace.
bool IsDeviceOrPipe(const std::wstring& path, HANDLE opened)
{
    const std::optional<std::wstring> full = FullPath(path);
    if (full && full->compare(0, 4, L"\\\\.\\") == 0) return true;
    if (opened == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(opened);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// The path of the file itself, with every symbolic link (reparse point) on
// the way resolved; nothing when the system cannot name it.
std::optional<std::wstring> FinalPath(HANDLE file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

}  // namespace

ReportFile::ReportFile(const std::string& path, std::vector<ProtectedFile> protectedFiles)
    : protected_(std::move(protectedFiles))
{
    buffer_.reserve(kBufferSize);
    finalName_ = path;
    const std::wstring wide = FileApiPath(path);
    if (wide.empty()) {
        failed_ = true;
        return;
    }
    // What the path leads to, followed once, here: a link changed while the
    // report is written does not redirect it.
    HANDLE existing =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool device = IsDeviceOrPipe(wide, existing);
    std::optional<std::wstring> target;
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!device && GetFileInformationByHandle(existing, &info))
            readOnly_ = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (!device) target = FinalPath(existing);
        CloseHandle(existing);
    }
    if (!device && !target) {
        // A link whose target is missing, or one the system cannot name:
        // where it leads is not known here, so nothing is written through
        // it (replacing it would destroy the link).
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            failed_ = true;
            return;
        }
    }
    if (device) {
        inPlace_ = true;
        fd_ = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        failed_ = fd_ < 0;
        return;
    }
    // A symbolic link is followed: its target is replaced and the link stays.
    if (target) finalName_ = NarrowToUtf8(*target);
    if (IsProtected(IdentityOfFile(finalName_))) {
        failed_ = true;
        return;
    }
    // The report is written while the rule checks run, so a process that
    // is killed meanwhile must leave nothing: the file is deleted when its
    // last handle closes, whoever closes it, until the finished report is
    // copied to a file that stays (NameTemporaryFile).
    for (int attempt = 0; attempt < kUniqueNameAttempts && fd_ < 0; ++attempt) {
        tempName_ = DirectoryOf(finalName_) + TemporaryReportName();
        fd_ = _wopen(FileApiPath(tempName_).c_str(),
                     _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        tempName_.clear();
        failed_ = true;
        return;
    }
    anonymous_ = true;
}

namespace {

// Copies every byte of `from`, from its start, to `to`, and hands them to
// the disk.
bool CopyAll(int from, int to)
{
    if (_lseeki64(from, 0, SEEK_SET) != 0) return false;
    std::string block(64 * 1024, '\0');
    for (;;) {
        const long long got = platform::ReadSome(from, block.data(), block.size());
        if (got < 0) return false;
        if (got == 0) break;
        if (!platform::WriteAll(to, block.data(), static_cast<std::size_t>(got))) return false;
    }
    return platform::FlushToDisk(to);
}

}  // namespace

bool ReportFile::TargetIsProtected() const
{
    // Both the entry that the move replaces and what a reparse point there
    // leads to.
    return IsProtected(IdentityOfEntry(finalName_)) || IsProtected(IdentityOfFile(finalName_));
}

// The finished report, copied from the file that goes with its handle to
// one that stays, which the move then puts in place. Only now does a name
// exist that an interruption could leave behind.
bool ReportFile::NameTemporaryFile()
{
    tempName_.clear();
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        const std::string name = DirectoryOf(finalName_) + TemporaryReportName();
        const int copy = _wopen(FileApiPath(name).c_str(),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (copy < 0) {
            if (errno != EEXIST) return false;
            continue;
        }
        const bool copied = CopyAll(fd_, copy);
        const bool closed = FdTraits::Close(copy);
        if (!copied || !closed) {
            _wunlink(FileApiPath(name).c_str());
            return false;
        }
        tempName_ = name;
        anonymous_ = false;
        return true;
    }
    return false;
}

bool ReportFile::ReplaceTarget()
{
    const std::wstring source = FileApiPath(tempName_);
    const std::wstring target = FileApiPath(finalName_);
    // A read-only report is replaced as on POSIX, where only the folder's
    // permissions count, and the new one is read-only again: the move
    // itself refuses a read-only file.
    const DWORD attributes = readOnly_ ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool cleared = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                         SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool moved =
        MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (cleared) {
        if (moved) {
            const DWORD now = GetFileAttributesW(target.c_str());
            if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), now | FILE_ATTRIBUTE_READONLY);
        } else {
            SetFileAttributesW(target.c_str(), attributes);
        }
    }
    return moved;
}

void ReportFile::Discard() noexcept
{
    if (fd_ >= 0) {
        FdTraits::Close(fd_);
        fd_ = -1;
    }
    // A file that went with its handle has nothing left to remove.
    if (!tempName_.empty() && !anonymous_) _wunlink(FileApiPath(tempName_).c_str());
    tempName_.clear();
}

}  // namespace QIFValidation::os
