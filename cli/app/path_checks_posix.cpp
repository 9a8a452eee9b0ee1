#include "path_checks.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

std::string ToolPath(const std::string& toolsDir) { return toolsDir + "/" + kToolInToolsDir; }

PathStatus StatusOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {EntryKind::Missing, errno};
    if (S_ISDIR(st.st_mode)) return {EntryKind::Folder, 0};
    return {S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other, 0};
}

int OpenForReadingError(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

int OpenRegularForReadingError(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? 0 : -1;
}

int WriteAccessError(const std::string& path) { return ::access(path.c_str(), W_OK) == 0 ? 0 : errno; }

int ReplaceAccessError(const std::string&) { return 0; }

int FolderWriteAccessError(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

int MakeFolders(const std::string& path)
{
    std::string partial;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        from = slash + 1;
        if (partial.empty() || partial.back() == '/') continue;
        if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        struct stat st;
        if (::stat(partial.c_str(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    return 0;
}

std::string WorkingDirectory()
{
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

}  // namespace qifvalidate
