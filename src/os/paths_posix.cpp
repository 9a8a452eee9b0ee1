#include "os/paths.h"

#include <vector>

#include <unistd.h>

#include "os/paths_platform.h"

namespace QIFValidation::os {

namespace platform {

bool IsSeparator(char c) { return c == '/'; }

char Separator() { return '/'; }

std::optional<std::string> SystemFullPath(const std::string&) { return std::nullopt; }

std::string RootOf(const std::string&, std::size_t& componentsStart)
{
    componentsStart = 0;
    return {};
}

std::string FileUriRoot(const std::string&, std::size_t& componentsStart)
{
    componentsStart = 0;
    return {};
}

std::size_t UrlPathPrefixLength(const std::string&) { return 0; }

}  // namespace platform

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool IsInsideDirectory(const std::string& path, const std::string& dir)
{
    std::string prefix = dir;
    if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
    if (path.size() <= prefix.size()) return false;
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string HostPath(const char* path) { return path; }

std::string WithoutExtendedPrefix(const std::string& path) { return path; }

}  // namespace QIFValidation::os
