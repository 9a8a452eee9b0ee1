#include "os/report_file.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file_links.h"
#include "os/paths.h"
#include "os/unique_handle.h"
#include "os/unique_name.h"

namespace QIFValidation::os {

namespace {

int OpenFolder(const std::string& dir)
{
#if defined(O_PATH)
    // O_PATH: a folder the user may write to but not list still works.
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int fd;
    do {
        fd = ::open(dir.empty() ? "." : dir.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenNamed(int dirFd, const std::string& name, mode_t mode)
{
    int fd;
    do {
        // The umask applies to a new report as to any other new file.
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string DescriptorLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file in the folder that has no name: a process killed while writing it
// leaves nothing behind. -1 where it cannot be made; `tryNamed` then tells
// whether a named temporary file may still work: the kernel or the file
// system has no O_TMPFILE, or /proc (through which the file gets its name
// later) is missing.
int OpenAnonymous(int dirFd, mode_t mode, bool& tryNamed)
{
    tryNamed = true;
#if defined(O_TMPFILE)
    int fd;
    do {
        fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        tryNamed = error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
        return -1;
    }
    struct stat st;
    if (::stat(DescriptorLink(fd).c_str(), &st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)dirFd;
    (void)mode;
    return -1;
#endif
}

}  // namespace

ReportFile::ReportFile(const std::string& path, std::vector<ProtectedFile> protectedFiles)
    : protected_(std::move(protectedFiles))
{
    buffer_.reserve(kBufferSize);
    // stat() lets the kernel follow every link, /proc's included.
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // The target is resolved here, once: a link that is changed while the
    // report is written does not redirect it.
    const FollowedPath followed = FollowLinks(path);
    if (followed.error) {
        failed_ = true;
        return;
    }
    const std::string& target = followed.path;
    if ((exists && !S_ISREG(st.st_mode)) || followed.kernelName) {
        // Devices, pipes and descriptors are written as they are; a folder
        // fails here.
        inPlace_ = true;
        finalName_ = path;
        // A regular file behind a descriptor link (standard output sent to
        // a file) is continued, as the descriptor's own writes would be,
        // rather than overwritten from its start.
        const int append = exists && S_ISREG(st.st_mode) ? O_APPEND : 0;
        do {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | append);
        } while (fd_ < 0 && errno == EINTR);
        // The open neither creates nor truncates, so nothing has changed yet
        // when the file it reached turns out to be protected. Only a regular
        // file can be harmed: a terminal or pipe that the document was also
        // read from is a stream, not a file to overwrite.
        struct stat opened;
        if (fd_ >= 0 && ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode) &&
            IsProtected(IdentityOfDescriptor(fd_))) {
            FdTraits::Close(fd_);
            fd_ = -1;
        }
        failed_ = fd_ < 0;
        return;
    }
    const std::string folder = DirectoryOf(target);
    finalName_ = target.substr(folder.size());
    if (finalName_.empty() || IsProtected(IdentityOfFile(target)) || (dirFd_ = OpenFolder(folder)) < 0) {
        failed_ = true;
        return;
    }
    bool tryNamed = false;
    fd_ = OpenAnonymous(dirFd_, 0666, tryNamed);
    if (fd_ >= 0) {
        anonymous_ = true;
    } else if (tryNamed) {
        for (int attempt = 0; attempt < kUniqueNameAttempts && fd_ < 0; ++attempt) {
            tempName_ = TemporaryReportName();
            fd_ = OpenNamed(dirFd_, tempName_, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) tempName_.clear();
    }
    if (fd_ < 0) {
        failed_ = true;
        return;
    }
    // A replaced report keeps the permissions it had.
    if (exists) (void)::fchmod(fd_, st.st_mode & 07777);
}

bool ReportFile::TargetIsProtected() const
{
    // Both the entry that the rename replaces and what it leads to: a hard
    // link to the document, or a symbolic link swapped in meanwhile.
    return IsProtected(IdentityAt(dirFd_, finalName_, false)) || IsProtected(IdentityAt(dirFd_, finalName_, true));
}

// Gives the finished anonymous file a temporary name, which the rename then
// moves over the report. Only now, with every byte written and flushed, does
// a name exist that an interruption could leave behind.
bool ReportFile::NameTemporaryFile()
{
#if defined(AT_SYMLINK_FOLLOW)
    const std::string link = DescriptorLink(fd_);
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        tempName_ = TemporaryReportName();
        if (::linkat(AT_FDCWD, link.c_str(), dirFd_, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            anonymous_ = false;
            return true;
        }
        if (errno != EEXIST) break;
    }
#endif
    tempName_.clear();
    return false;
}

// rename() replaces the directory entry: it never writes through a link
// that was put at the report's name after it was resolved.
bool ReportFile::ReplaceTarget() { return ::renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str()) == 0; }

void ReportFile::Discard() noexcept
{
    if (fd_ >= 0) {
        FdTraits::Close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        tempName_.clear();
    }
    if (dirFd_ >= 0) {
        ::close(dirFd_);
        dirFd_ = -1;
    }
}

}  // namespace QIFValidation::os
