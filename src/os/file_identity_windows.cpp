#include "os/file_identity.h"

#include <io.h>
#include "os/windows_api.h"
#include "os/wide_path.h"

namespace QIFValidation::os {

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

// Opens only to read the attributes, sharing everything, so that a file
// another process holds open (the document being read) can still be looked
// at. Folders need FILE_FLAG_BACKUP_SEMANTICS to be opened at all.
std::optional<FileIdentity> IdentityOfName(const std::string& path, DWORD flags)
{
    const std::wstring wide = FileApiPath(path);
    const HANDLE handle =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::string& path) { return IdentityOfName(path, 0); }

std::optional<FileIdentity> IdentityOfEntry(const std::string& path)
{
    return IdentityOfName(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

}  // namespace QIFValidation::os
