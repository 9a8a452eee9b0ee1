#include "os/file_identity.h"

#if defined(_WIN32)
#include <io.h>
#include "os/windows_api.h"
#include "os/wide_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace QIFValidation::os {

#if defined(_WIN32)

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    // The index arrives as two 32-bit halves. The cast comes before the shift, since shifting a
    // 32-bit value by 32 is undefined; high 1 and low 2 give 0x100000002.
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

// Opens only to read the attributes, sharing everything, so that a file
// another process holds open (the document being read) can still be looked
// at. Folders need FILE_FLAG_BACKUP_SEMANTICS to be opened at all.
std::optional<FileIdentity> IdentityOfName(const std::string& path, DWORD flags)
{
    const std::wstring wide = FileApiPath(path);
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::string& path) { return IdentityOfName(path, 0); }

std::optional<FileIdentity> IdentityOfEntry(const std::string& path)
{
    // The flag opens the reparse point itself, so a link yields its own identity and not its
    // target's.
    return IdentityOfName(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    // A bad descriptor gives -1 here, which as a HANDLE is INVALID_HANDLE_VALUE and is turned away
    // by IdentityOfHandle().
    return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

#else

namespace {

FileIdentity IdentityOfStat(const struct stat& st)
{
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.file = static_cast<std::uint64_t>(st.st_ino);
    return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOfEntry(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityAt(int dirFd, const std::string& name, bool followLinks)
{
    struct stat st;
    // An absolute name makes fstatat() ignore dirFd.
    if (::fstatat(dirFd, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

#endif

}  // namespace QIFValidation::os
