#include "os/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace QIFValidation::os {

namespace {

FileIdentity IdentityOfStat(const struct stat& st)
{
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.file = static_cast<std::uint64_t>(st.st_ino);
    return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOfEntry(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityAt(int dirFd, const std::string& name, bool followLinks)
{
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

}  // namespace QIFValidation::os
