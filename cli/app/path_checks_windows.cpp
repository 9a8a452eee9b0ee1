#include "path_checks.h"

#include <cerrno>

#include "os/wide_path.h"
#include "windows_support.h"

namespace qifvalidate {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

UniqueHandle OpenExisting(const std::string& path, DWORD access, DWORD flags)
{
    const std::wstring wide = WideName(path);
    if (wide.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return UniqueHandle();
    }
    return UniqueHandle(::CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// A file on a disk, not a folder, a device or a pipe.
bool IsRegular(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string ToolPath(const std::string& toolsDir)
{
    const bool separated = !toolsDir.empty() && IsPathSeparator(toolsDir.back());
    return toolsDir + (separated ? "" : "\\") + kToolInToolsDir;
}

PathStatus StatusOf(const std::string& path)
{
    // Folders open only with backup semantics.
    const UniqueHandle handle = OpenExisting(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle) return {EntryKind::Missing, LastErrno()};
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) return {EntryKind::Other, 0};
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle.get(), &info)) return {EntryKind::Other, 0};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {EntryKind::Folder, 0};
    return {EntryKind::RegularFile, 0};
}

int OpenForReadingError(const std::string& path)
{
    const UniqueHandle handle = OpenExisting(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    return handle ? 0 : LastErrno();
}

int OpenRegularForReadingError(const std::string& path)
{
    // Opening a pipe's name does not wait on Windows; its type tells.
    const UniqueHandle handle = OpenExisting(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    if (!handle) return LastErrno();
    return IsRegular(handle.get()) ? 0 : -1;
}

int WriteAccessError(const std::string& path)
{
    const std::wstring wide = WideName(path);
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return wide.empty() ? EINVAL : LastErrno();
    if (attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    // Access rights and another program's lock tell only by trying; opening
    // to write without truncating changes nothing.
    const UniqueHandle handle = OpenExisting(path, FILE_WRITE_DATA, FILE_ATTRIBUTE_NORMAL);
    return handle ? 0 : LastErrno();
}

int ReplaceAccessError(const std::string& path)
{
    // Opening for deletion with all sharing fails exactly while another
    // handle shares no deletion; the read-only attribute does not stop
    // this open (only the deletion itself, which the report's rename
    // clears first).
    const UniqueHandle handle = OpenExisting(path, DELETE, FILE_ATTRIBUTE_NORMAL);
    return handle ? 0 : LastErrno();
}

int FolderWriteAccessError(const std::string& folder)
{
    // Windows rights cannot be read off a folder the way a mode can: an
    // empty file that goes when closed shows them.
    const bool separated = !folder.empty() && IsPathSeparator(folder.back());
    const std::string probe = folder + (separated ? "" : "\\") + ".qif-validate-access-" + UniqueNamePart();
    const std::wstring wide = WideName(probe);
    if (wide.empty()) return EINVAL;
    const UniqueHandle handle(::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return handle ? 0 : LastErrno();
}

bool IsExecutableFile(const std::string& path) { return StatusOf(path).kind == EntryKind::RegularFile; }

int MakeFolders(const std::string& path)
{
    // A UNC path's \\server\share and a drive's "C:" are not made.
    std::size_t skipSeparators = path.size() > 1 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) ? 4 : 0;
    std::size_t seen = 0;
    for (std::size_t end = 0; end <= path.size(); ++end) {
        if (end < path.size() && !IsPathSeparator(path[end])) continue;
        if (seen++ < skipSeparators) continue;
        const std::string partial = path.substr(0, end);
        if (partial.empty() || IsPathSeparator(partial.back()) || partial.back() == ':') continue;
        const std::wstring wide = WideName(partial);
        if (wide.empty()) return EINVAL;
        if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return LastErrno();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
    }
    return 0;
}

std::string WorkingDirectory()
{
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return "\\";
    std::wstring buffer(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, &buffer[0]);
    if (length == 0 || length >= needed) return "\\";
    buffer.resize(length);
    return QIFValidation::os::NarrowToUtf8(buffer);
}

}  // namespace qifvalidate
