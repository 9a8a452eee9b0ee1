#include "os/paths.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include <direct.h>

#include "os/paths_platform.h"
#include "os/utf8.h"
#include "os/wide_path.h"
#include "os/windows_api.h"

namespace QIFValidation::os {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

namespace platform {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Separator() { return '\\'; }

std::optional<std::string> SystemFullPath(const std::string& path)
{
    // The system's own rules, so that the name is the one the file
    // functions will open (they also drop trailing dots and blanks).
    if (const std::optional<std::wstring> wide = WidenUtf8(path)) {
        if (const std::optional<std::wstring> full = FullPath(wide->empty() ? L"." : *wide))
            return NarrowToUtf8(*full);
    }
    return std::nullopt;
}

std::string RootOf(const std::string& absolute, std::size_t& componentsStart)
{
    componentsStart = 0;
    if (absolute.size() >= 2 && absolute[1] == ':') {
        componentsStart = 2;
        return absolute.substr(0, 2);
    }
    if (absolute.size() >= 2 && IsSeparator(absolute[0]) && IsSeparator(absolute[1])) {
        componentsStart = 1;
        return "\\";
    }
    return {};
}

std::string FileUriRoot(const std::string& realPath, std::size_t& componentsStart)
{
    componentsStart = 0;
    std::string root = "/";
    if (realPath.size() >= 2 && IsDriveLetter(realPath[0]) && realPath[1] == ':') {
        root.append(realPath, 0, 2);
        componentsStart = 2;
    }
    return root;
}

std::size_t UrlPathPrefixLength(const std::string& urlPath)
{
    return urlPath.size() >= 3 && urlPath[0] == '/' && urlPath[2] == ':' ? 1 : 0;
}

}  // namespace platform

using platform::IsSeparator;

bool IsAbsolutePath(const std::string& path)
{
    // Drive-relative forms count too: "\x" is on the working folder's
    // drive and "C:x" in drive C's own working folder, neither is inside
    // the folder it would be joined to.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return true;
    return !path.empty() && IsSeparator(path[0]);
}

std::string CurrentDirectory()
{
    wchar_t* cwd = _wgetcwd(nullptr, 0);
    if (!cwd) return {};
    std::u16string wide(reinterpret_cast<const char16_t*>(cwd));
    free(cwd);
    return Utf16ToUtf8(wide);
}

bool IsInsideDirectory(const std::string& path, const std::string& dir)
{
    std::string prefix = dir;
    if (prefix.empty() || !IsSeparator(prefix.back())) prefix.push_back('\\');
    if (path.size() <= prefix.size()) return false;
    // Windows file names are case-insensitive: "C:\QIF\x.xsd" is inside
    // "c:\qif". Ordinal, as the file system compares, not by any locale.
    const std::optional<std::wstring> wideDir = WidenUtf8(prefix);
    const std::optional<std::wstring> widePath = WidenUtf8(path);
    if (!wideDir || !widePath || widePath->size() <= wideDir->size() ||
        wideDir->size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int length = static_cast<int>(wideDir->size());
    return CompareStringOrdinal(widePath->c_str(), length, wideDir->c_str(), length, TRUE) == CSTR_EQUAL;
}

std::string HostPath(const char* path)
{
    std::string bytes = path;
    if (WidenUtf8(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return bytes;
    const int length = static_cast<int>(bytes.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wideLength <= 0) return bytes;  // names no file: opening it fails
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, &wide[0], wideLength) !=
        wideLength)
        return bytes;
    return NarrowToUtf8(wide);
}

std::string WithoutExtendedPrefix(const std::string& path)
{
    std::string plain;
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0)
        plain = "\\\\" + path.substr(8);
    else if (path.compare(0, 4, "\\\\?\\") == 0 && path.size() >= 6 && path[5] == ':')
        plain = path.substr(4);
    else
        return path;
    // The "\\?\" form is taken literally; the plain form is read by the
    // system's rules, which turn "CON.qif" into a device, drop trailing dots
    // and blanks and fold "..". The plain form is used only when that
    // reading gives it back unchanged, so that both name the same file.
    const std::optional<std::wstring> wide = WidenUtf8(plain);
    if (!wide) return path;
    const std::optional<std::wstring> full = FullPath(*wide);
    if (!full || *full != *wide) return path;
    return plain;
}

}  // namespace QIFValidation::os
