// Telling whether two names lead to one file. Paths cannot answer that: the
// same file is reached through "./x", symbolic links, hard links or
// /proc/self/fd/N. The file system's own identity of the file can.
#ifndef ORVEL_OS_FILE_IDENTITY_H
#define ORVEL_OS_FILE_IDENTITY_H

#include <cstdint>
#include <optional>
#include <string>

namespace QIFValidation::os {

// POSIX: the device and inode numbers. Windows: the volume serial number
// and the file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.volume == b.volume && a.file == b.file;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

// The file that `path` leads to, following symbolic links; none when
// nothing is there or it cannot be looked at.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);
// The directory entry itself: a symbolic link at `path` is not followed.
std::optional<FileIdentity> IdentityOfEntry(const std::string& path);
// The file behind an open descriptor (a C runtime descriptor on Windows).
std::optional<FileIdentity> IdentityOfDescriptor(int fd);
#if !defined(_WIN32)
// The entry `name` in the folder open as `dirFd`, the link itself or, with
// `followLinks`, what it leads to.
std::optional<FileIdentity> IdentityAt(int dirFd, const std::string& name, bool followLinks);
#endif

}  // namespace QIFValidation::os

#endif
