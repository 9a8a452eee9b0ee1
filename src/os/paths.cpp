#include "os/paths.h"

#include <vector>

#if defined(_WIN32)
#include <direct.h>
#include "os/utf8.h"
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
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);  // UNC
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
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace QIFValidation::os
