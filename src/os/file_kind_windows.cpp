#include "os/file_kind.h"

#include "os/windows_api.h"
#include "os/wide_path.h"

namespace QIFValidation::os {

FileKind KindOfFile(const std::string& path)
{
    const std::wstring wide = FileApiPath(path);
    if (wide.empty()) return FileKind::Missing;
    const HANDLE handle =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileKind::Missing;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (!known) return type == FILE_TYPE_DISK ? FileKind::Missing : FileKind::Other;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
    return type == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

}  // namespace QIFValidation::os
