#include "os/file_links.h"

#include <cerrno>

#include "os/paths_platform.h"
#include "os/unique_handle.h"
#include "os/wide_path.h"
#include "os/windows_api.h"

namespace QIFValidation::os {

namespace {

using platform::IsSeparator;

// "\\.\X" names a device; NUL, CON and the like are recognised by what
// they open as.
bool IsDeviceName(const std::string& path)
{
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' &&
           IsSeparator(path[3]);
}

}  // namespace

FollowedPath FollowLinks(const std::string& path)
{
    FollowedPath followed;
    followed.path = path;
    if (IsDeviceName(path)) {
        followed.kernelName = true;
        return followed;
    }
    const std::wstring entry = FileApiPath(path);
    // The attributes of the entry itself (a link is not followed).
    const DWORD attributes = entry.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(entry.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return followed;
    // The system follows the whole chain (its own limit, 63 links) and
    // names the file at its end. A link whose target is missing stays as
    // it is: the rename then replaces the link, never writes through it.
    const UniqueHandle handle(::CreateFileW(entry.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        if (::GetLastError() == ERROR_CANT_RESOLVE_FILENAME) followed.error = ELOOP;
        return followed;
    }
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle.get(), &target[0], static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return followed;
        if (length < target.size()) {
            target.resize(length);
            break;
        }
        target.resize(length + 1);
    }
    followed.path = NarrowToUtf8(target);
    return followed;
}

}  // namespace QIFValidation::os
