#include "os/report_folder.h"

#include <cerrno>
#include <random>
#include <vector>

#include "os/file_identity.h"
#include "os/paths.h"
#include "os/paths_platform.h"
#include "os/unique_name.h"
#include "os/wide_path.h"
#include "os/unique_handle.h"
#include "os/windows_errors.h"

namespace QIFValidation::os {

namespace {

using platform::IsSeparator;

int ReadHandle(HANDLE handle, std::string& bytes)
{
    bytes.clear();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
            // The write end of a pipe closed: its end.
            if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
            return LastErrno();
        }
        if (n == 0) return 0;
        bytes.append(buffer.data(), n);
    }
}

UniqueHandle OpenName(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    const std::wstring wide = FileApiPath(path);
    if (wide.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return UniqueHandle();
    }
    return UniqueHandle(::CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes of the entry itself (a link is not followed).
std::optional<DWORD> EntryAttributes(const std::string& path)
{
    const std::wstring wide = FileApiPath(path);
    if (wide.empty()) return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

}  // namespace

std::unique_ptr<ReportFolder> ReportFolder::Open(const std::string& path, int& error)
{
    const std::string full = NormalizePath(path.empty() ? "." : path);
    // No delete sharing: while the run holds the folder it cannot be
    // renamed, removed or swapped for another.
    UniqueHandle handle = OpenName(full, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle) {
        error = LastErrno();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ENOTDIR;
        return nullptr;
    }
    const bool separated = !full.empty() && IsSeparator(full.back());
    return std::unique_ptr<ReportFolder>(new ReportFolder(handle.release(), full + (separated ? "" : "\\")));
}

ReportFolder::~ReportFolder() { ::CloseHandle(static_cast<HANDLE>(handle_)); }

int ReportFolder::CreateUnique(const std::string& prefix, const std::string& suffix, std::string& name) const
{
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        name = prefix + UniqueNamePart() + suffix;
        const UniqueHandle file = OpenName(Inside(name), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file) return 0;
        const DWORD failed = ::GetLastError();
        if (failed != ERROR_FILE_EXISTS && failed != ERROR_ALREADY_EXISTS) return ErrnoFrom(failed);
    }
    return EEXIST;
}

int ReportFolder::UnusedName(const std::string& prefix, const std::string& suffix, std::string& name) const
{
    // The system's random source (rand_s), mixed with the name generator
    // of the other temporary names.
    std::random_device random;
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        std::string part = UniqueNamePart();
        for (char& c : part) c = kAlphabet[(static_cast<unsigned>(c) + random()) % 36];
        name = prefix + part + suffix;
        if (EntryAttributes(Inside(name))) continue;
        const DWORD failed = ::GetLastError();
        if (failed == ERROR_FILE_NOT_FOUND) return 0;
        return ErrnoFrom(failed);
    }
    return EEXIST;
}

std::unique_ptr<ReportFolder> ReportFolder::OpenInside(const std::string& relative, int& error) const
{
    std::string folder = path_;
    std::string part;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && !IsSeparator(relative[i])) {
            part += relative[i];
            continue;
        }
        if (part == "." || part == "..") {
            error = EINVAL;
            return nullptr;
        }
        if (part.empty()) continue;
        folder += part;
        part.clear();
        const std::wstring wide = FileApiPath(folder);
        if (wide.empty()) {
            error = EINVAL;
            return nullptr;
        }
        // A reparse point (a symbolic link, a junction) is never entered:
        // it goes, and a folder takes its place.
        auto attributes = EntryAttributes(folder);
        if (attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            const bool removed = (*attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(wide.c_str())
                                                                          : ::DeleteFileW(wide.c_str());
            if (!removed) {
                error = LastErrno();
                return nullptr;
            }
            attributes.reset();
        }
        if (!attributes) {
            if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
                error = LastErrno();
                return nullptr;
            }
            attributes = EntryAttributes(folder);
        }
        if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            error = ENOTDIR;
            return nullptr;
        }
        folder += "\\";
    }
    return Open(folder, error);
}

ReportFolder::EntryKind ReportFolder::KindOfEntry(const std::string& name) const
{
    const auto attributes = EntryAttributes(Inside(name));
    if (!attributes) return EntryKind::Missing;
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    if (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return EntryKind::Other;
    return EntryKind::RegularFile;
}

std::optional<FileIdentity> ReportFolder::EntryIdentity(const std::string& name) const
{
    return IdentityOfEntry(Inside(name));
}

int ReportFolder::ReadAll(const std::string& name, std::string& bytes) const
{
    const UniqueHandle in = OpenName(Inside(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!in) return LastErrno();
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(in.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(in.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return EINVAL;
    return ReadHandle(in.get(), bytes);
}

std::optional<FileIdentity> ReportFolder::Identity(const std::string& name) const
{
    return IdentityOfFile(Inside(name));
}

std::optional<unsigned> ReportFolder::RegularFileMode(const std::string& name) const
{
    // Windows has one permission bit of its own: read-only.
    const auto attributes = EntryAttributes(Inside(name));
    if (!attributes ||
        (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        return std::nullopt;
    return (*attributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u;
}

int ReportFolder::SetMode(const std::string& name, unsigned mode) const
{
    const auto attributes = EntryAttributes(Inside(name));
    if (!attributes) return LastErrno();
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EINVAL;  // never through a link
    DWORD wanted = (mode & 0200) ? (*attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
                                 : (*attributes | FILE_ATTRIBUTE_READONLY);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (wanted == *attributes) return 0;
    return ::SetFileAttributesW(FileApiPath(Inside(name)).c_str(), wanted) ? 0 : LastErrno();
}

int ReportFolder::Rename(const std::string& from, const std::string& to) const
{
    const std::wstring source = FileApiPath(Inside(from));
    const std::wstring target = FileApiPath(Inside(to));
    if (source.empty() || target.empty()) return EINVAL;
    // The move refuses to replace a read-only file, which POSIX replaces
    // whenever the folder allows: the attribute is cleared for the move
    // (the new file carries its own) and put back when the move fails.
    const std::optional<DWORD> attributes = EntryAttributes(Inside(to));
    const DWORD writable = attributes ? (*attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) : 0;
    const bool cleared = attributes && (*attributes & FILE_ATTRIBUTE_READONLY) &&
                         (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                         ::SetFileAttributesW(target.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
        const DWORD failed = ::GetLastError();
        if ((failed != ERROR_ACCESS_DENIED && failed != ERROR_SHARING_VIOLATION) || attempt == kRenameAttempts) {
            if (cleared) ::SetFileAttributesW(target.c_str(), *attributes);
            return ErrnoFrom(failed);
        }
        ::Sleep(kRenamePauseMilliseconds);
    }
}

void ReportFolder::Remove(const std::string& name) const
{
    const std::wstring wide = FileApiPath(Inside(name));
    if (!wide.empty()) ::DeleteFileW(wide.c_str());
}

unsigned NewFileMode() { return 0666u; }

std::string TemporaryRoot()
{
    // The user's temporary folder (TMP, TEMP, USERPROFILE, the Windows
    // folder, in the system's order).
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH + 1) return ".";
    std::wstring root(buffer, length);
    while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
    return NarrowToUtf8(root);
}

int MakeTemporaryFolder(std::string& path)
{
    const std::string root = TemporaryRoot();
    const bool separated = !root.empty() && IsSeparator(root.back());
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        const std::string candidate = root + (separated ? "" : "\\") + "qif-validate." + UniqueNamePart();
        const std::wstring wide = FileApiPath(candidate);
        if (wide.empty()) return EINVAL;
        if (::CreateDirectoryW(wide.c_str(), nullptr)) {
            path = candidate;
            return 0;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return LastErrno();
    }
    return EEXIST;
}

int WriteThroughName(const std::string& path, const std::string& bytes, bool append)
{
    // No truncation and no creation: the path exists and is a device, a
    // pipe or the file behind a handle, written as it is.
    const UniqueHandle out = OpenName(path, append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!out) return LastErrno();
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD piece = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(out.get(), data, piece, &written, nullptr)) return LastErrno();
        if (written == 0) return EIO;
        data += written;
        left -= written;
    }
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& bytes)
{
    const UniqueHandle in = OpenName(path, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!in) return LastErrno();
    return ReadHandle(in.get(), bytes);
}

void RemoveFileAndFolder(const std::string& file, const std::string& folder)
{
    const std::wstring wideFile = FileApiPath(file);
    const std::wstring wideFolder = FileApiPath(folder);
    if (!wideFile.empty()) ::DeleteFileW(wideFile.c_str());
    if (!wideFolder.empty()) ::RemoveDirectoryW(wideFolder.c_str());
}

}  // namespace QIFValidation::os
