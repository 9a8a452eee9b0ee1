#include "os/file_links.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "os/paths.h"

namespace QIFValidation::os {

namespace {

bool IsKernelName(const std::string& path)
{
    return path.compare(0, 5, "/dev/") == 0 || path.compare(0, 6, "/proc/") == 0;
}

}  // namespace

FollowedPath FollowLinks(const std::string& path)
{
    FollowedPath followed;
    followed.path = path;
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        if (IsKernelName(followed.path)) {
            followed.kernelName = true;
            return followed;
        }
        struct stat st;
        if (::lstat(followed.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return followed;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(followed.path.c_str(), target.data(), target.size());
        if (n < 0) return followed;
        target.resize(static_cast<std::size_t>(n));
        followed.path = !target.empty() && target[0] == '/' ? target : DirectoryOf(followed.path) + target;
    }
    followed.error = ELOOP;
    return followed;
}

}  // namespace QIFValidation::os
