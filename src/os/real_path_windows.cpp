#include "os/real_path.h"

#include "os/windows_api.h"
#include "os/wide_path.h"

namespace QIFValidation::os {

namespace {

bool IsMissing(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return true;
    default: return false;
    }
}

// "\\?\C:\x" is "C:\x" and "\\?\UNC\server\share\x" is
// "\\server\share\x": the forms the rest of the library compares and
// turns into file URIs. Anything else (a volume GUID path) stays as it is.
std::wstring WithoutLongPrefix(const std::wstring& path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0 && path.size() >= 6 && path[5] == L':') return path.substr(4);
    return path;
}

}  // namespace

RealPath RealPathOf(const std::string& path)
{
    RealPath result;
    const std::wstring wide = FileApiPath(path);
    if (wide.empty()) {
        result.lookup = PathLookup::Missing;  // not UTF-8: it names no file
        return result;
    }
    // No access asked for: the attributes and the name need none. Folders
    // open only with FILE_FLAG_BACKUP_SEMANTICS; without
    // FILE_FLAG_OPEN_REPARSE_POINT every link on the way is followed.
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        result.lookup = IsMissing(GetLastError()) ? PathLookup::Missing : PathLookup::Unreadable;
        return result;
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, &name[0], static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            CloseHandle(handle);
            return result;
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);  // the size needed, its terminator included
    }
    CloseHandle(handle);
    result.path = NarrowToUtf8(WithoutLongPrefix(name));
    if (!result.path.empty()) result.lookup = PathLookup::Found;
    return result;
}

bool IsOnAnotherHost(const std::string& realPath)
{
    return realPath.size() >= 2 && realPath[0] == '\\' && realPath[1] == '\\';
}

bool FitsPlainFileName(const std::string& realPath)
{
    const std::optional<std::wstring> wide = WidenUtf8(realPath);
    return wide && wide->size() < MAX_PATH;
}

}  // namespace QIFValidation::os
