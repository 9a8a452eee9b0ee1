#include "os/paths.h"

#include <vector>

#include "os/paths_platform.h"

namespace QIFValidation::os {

using platform::IsSeparator;

std::string DirectoryOf(const std::string& path)
{
    // The index stands one past the character looked at, so an unsigned counter can stop at 0. The
    // separator is kept: "a/b.xsd" gives "a/".
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(0, i);
    }
    return {};
}

std::string BaseName(const std::string& path)
{
    std::string tail = path;
    // The query or fragment goes first, as it may hold slashes itself: "a/x.xsd?v=1/2" gives
    // "x.xsd".
    const std::size_t cut = tail.find_first_of("?#");
    if (cut != std::string::npos) tail.erase(cut);
    for (std::size_t i = tail.size(); i > 0; --i) {
        if (tail[i - 1] == '/' || IsSeparator(tail[i - 1])) return tail.substr(i);
    }
    return tail;
}

namespace {

std::size_t FolderEnd(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    if (end == 0) platform::RootOf(path, end);
    return end;
}

}  // namespace

std::string FolderOf(const std::string& path) { return path.substr(0, FolderEnd(path)); }

std::string LastComponent(const std::string& path) { return path.substr(FolderEnd(path)); }

std::string NormalizePath(const std::string& path)
{
    if (const std::optional<std::string> full = platform::SystemFullPath(path)) return *full;
    const char separator = platform::Separator();
    std::string absolute = path;
    if (!IsAbsolutePath(absolute)) absolute = CurrentDirectory() + separator + absolute;

    std::size_t start = 0;
    const std::string root = platform::RootOf(absolute, start);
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
    for (const auto& p : parts) normal += separator + p;
    if (parts.empty()) normal += separator;
    return normal;
}

}  // namespace QIFValidation::os
