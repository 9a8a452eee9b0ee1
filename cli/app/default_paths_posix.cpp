#include "default_paths.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

bool SameFolder(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string ExecutableDirectory()
{
    // /proc/self/exe names the file itself, with symbolic links resolved, so
    // a link to the tool from elsewhere still finds the real installation.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(length));
            const auto slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string DefaultToolsDir() { return "/usr"; }

}  // namespace qifvalidate
