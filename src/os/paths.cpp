#include "os/paths.h"

#include <cctype>
#include <optional>
#include <vector>

#if defined(_WIN32)
#include <climits>
#include <direct.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include "os/utf8.h"
#include "os/wide_path.h"
#else
#include <unistd.h>
#endif

namespace QIFValidation::os {

namespace {

bool IsSeparator(char c)
{
#if defined(_WIN32)
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

bool IsAbsolutePath(const std::string& path)
{
#if defined(_WIN32)
    // Drive-relative forms count too: "\x" is on the working folder's
    // drive and "C:x" in drive C's own working folder, neither is inside
    // the folder it would be joined to.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return true;
    return !path.empty() && IsSeparator(path[0]);
#else
    return !path.empty() && path[0] == '/';
#endif
}

std::string DirectoryOf(const std::string& path)
{
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(0, i);
    }
    return {};
}

std::string BaseName(const std::string& path)
{
    std::string tail = path;
    const std::size_t cut = tail.find_first_of("?#");
    if (cut != std::string::npos) tail.erase(cut);
    for (std::size_t i = tail.size(); i > 0; --i) {
        if (tail[i - 1] == '/' || IsSeparator(tail[i - 1])) return tail.substr(i);
    }
    return tail;
}

std::string CurrentDirectory()
{
#if defined(_WIN32)
    wchar_t* cwd = _wgetcwd(nullptr, 0);
    if (!cwd) return {};
    std::u16string wide(reinterpret_cast<const char16_t*>(cwd));
    free(cwd);
    return Utf16ToUtf8(wide);
#else
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
#endif
}

std::string NormalizePath(const std::string& path)
{
#if defined(_WIN32)
    // The system's own rules, so that the name is the one the file
    // functions will open (they also drop trailing dots and blanks).
    if (const std::optional<std::wstring> wide = WidenUtf8(path)) {
        if (const std::optional<std::wstring> full = FullPath(wide->empty() ? L"." : *wide))
            return NarrowToUtf8(*full);
    }
#endif
    std::string absolute = path;
    if (!IsAbsolutePath(absolute)) absolute = CurrentDirectory() + kSeparator + absolute;

    std::string root;
    std::size_t start = 0;
#if defined(_WIN32)
    if (absolute.size() >= 2 && absolute[1] == ':') {
        root = absolute.substr(0, 2);
        start = 2;
    } else if (absolute.size() >= 2 && IsSeparator(absolute[0]) && IsSeparator(absolute[1])) {
        root = "\\";
        start = 1;
    }
#endif
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = start; i <= absolute.size(); ++i) {
        if (i == absolute.size() || IsSeparator(absolute[i])) {
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part.push_back(absolute[i]);
        }
    }
    std::string normal = root;
    for (const auto& p : parts) normal += kSeparator + p;
    if (parts.empty()) normal += kSeparator;
    return normal;
}

bool IsInsideDirectory(const std::string& path, const std::string& dir)
{
    std::string prefix = dir;
    if (prefix.empty() || !IsSeparator(prefix.back())) prefix.push_back(kSeparator);
    if (path.size() <= prefix.size()) return false;
#if defined(_WIN32)
    // Windows file names are case-insensitive: "C:\QIF\x.xsd" is inside
    // "c:\qif". Ordinal, as the file system compares, not by any locale.
    const std::optional<std::wstring> wideDir = WidenUtf8(prefix);
    const std::optional<std::wstring> widePath = WidenUtf8(path);
    if (!wideDir || !widePath || widePath->size() <= wideDir->size() ||
        wideDir->size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int length = static_cast<int>(wideDir->size());
    return CompareStringOrdinal(widePath->c_str(), length, wideDir->c_str(), length, TRUE) == CSTR_EQUAL;
#else
    return path.compare(0, prefix.size(), prefix) == 0;
#endif
}

std::string HostPath(const char* path)
{
#if defined(_WIN32)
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
#else
    return path;
#endif
}

std::string WithoutExtendedPrefix(const std::string& path)
{
#if defined(_WIN32)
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
#else
    return path;
#endif
}

}  // namespace QIFValidation::os
