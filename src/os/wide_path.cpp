#include "os/wide_path.h"

#include <climits>

#include "os/windows_api.h"

namespace QIFValidation::os {

// Measures with a first call, then converts into a buffer of that size. Ill-formed UTF-8 gives
// nullopt instead of replacement characters, which could name a different file. Empty input
// returns early because the system call treats a length of 0 as an error.
std::optional<std::wstring> WidenUtf8(const std::string& utf8)
{
    if (utf8.empty()) return std::wstring();
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int length = static_cast<int>(utf8.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &wide[0], wideLength) !=
        wideLength)
        return std::nullopt;
    return wide;
}

// An empty result means either empty input or a failed conversion; the caller cannot tell which.
std::string NarrowToUtf8(const std::wstring& wide)
{
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(wide.size());
    const int narrowLength = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrowLength <= 0) return {};
    std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &narrow[0], narrowLength, nullptr, nullptr);
    return narrow;
}

std::optional<std::wstring> FullPath(const std::wstring& path)
{
    if (path.empty()) return std::nullopt;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // On success the length excludes the terminator; when the buffer is too small it includes
        // it. A 300-character result first returns 301, then 300 in the enlarged buffer, so only a
        // smaller value means success.
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (length == 0) return std::nullopt;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, its terminator included
    }
}

std::wstring FileApiPath(const std::string& utf8)
{
    const std::optional<std::wstring> wide = WidenUtf8(utf8);
    if (!wide) return std::wstring();
    // The prefix switches off the system's own path clean-up, so "." parts, forward slashes and
    // relative names must be resolved by FullPath before it is added.
    if (wide->size() < kLongPathThreshold || wide->compare(0, 4, L"\\\\?\\") == 0) return *wide;
    const std::optional<std::wstring> full = FullPath(*wide);
    if (!full) return *wide;
    if (full->compare(0, 4, L"\\\\.\\") == 0) return *full;  // a device
    // Must follow the device test, as "\\.\" also starts with two backslashes. "\\server\share\a"
    // becomes "\\?\UNC\server\share\a".
    if (full->compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full->substr(2);
    return L"\\\\?\\" + *full;
}

std::optional<FileFacts> FactsOf(const std::string& utf8)
{
    const std::wstring wide = FileApiPath(utf8);
    if (wide.empty()) return std::nullopt;
    const HANDLE handle =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    FileFacts facts;
    facts.regular = type == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.lastWrite = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    return facts;
}

std::wstring ThisProgramPath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() > 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace QIFValidation::os
