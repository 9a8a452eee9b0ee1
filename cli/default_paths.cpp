#include "default_paths.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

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

std::string ChooseQifDir(const std::string& executableDirectory, const std::string& relative,
                         const std::string& fallback)
{
    if (!executableDirectory.empty()) {
        const std::string installed = executableDirectory + "/" + relative;
        if (IsDirectory(installed)) return installed;
    }
    return fallback;
}

std::string DefaultQifDir()
{
    return ChooseQifDir(ExecutableDirectory(), QIF_VALIDATE_INSTALLED_RESOURCES,
                        QIF_VALIDATE_BUILD_RESOURCES_DIR);
}

}  // namespace qifvalidate
