#include "os/small_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include "os/file_kind.h"
#include "os/wide_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QIFValidation::os {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ < 0) return;
#if defined(_WIN32)
        _close(fd_);
#else
        ::close(fd_);
#endif
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int OpenWithoutWaiting(const std::string& path)
{
#if defined(_WIN32)
    // A pipe or a console is never opened for reading: only a name that
    // the system reports as a file on a disk.
    switch (KindOfFile(path)) {
    case FileKind::Regular: break;
    case FileKind::Missing: return -1;
    case FileKind::Folder:
    case FileKind::Other: return -2;
    }
    return _wopen(FileApiPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
#endif
}

bool IsRegular(int fd)
{
#if defined(_WIN32)
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
#endif
}

long long ReadSome(int fd, char* buffer, std::size_t size)
{
#if defined(_WIN32)
    return _read(fd, buffer, static_cast<unsigned int>(size));
#else
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
#endif
}

}  // namespace

SmallFile ReadSmallRegularFile(const std::string& path, std::size_t maxBytes)
{
    SmallFile file;
    const int fd = OpenWithoutWaiting(path);
    if (fd == -2) {
        file.status = SmallFileStatus::NotRegular;
        return file;
    }
    if (fd < 0) {
        // A FIFO opened with O_NONBLOCK for reading succeeds; a folder
        // opens too and is caught below. What fails here is missing.
        file.status = SmallFileStatus::Missing;
        return file;
    }
    const Descriptor owner(fd);
    if (!IsRegular(fd)) {
        file.status = SmallFileStatus::NotRegular;
        return file;
    }
    // What was read counts, not the size the file had when opened: a file
    // that grows while it is read is held to the bound as well.
    char buffer[16 * 1024];
    for (;;) {
        const long long n = ReadSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            file.status = SmallFileStatus::Unreadable;
            file.bytes.clear();
            return file;
        }
        if (n == 0) break;
        if (file.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            file.status = SmallFileStatus::TooLarge;
            file.bytes.clear();
            return file;
        }
        file.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    file.status = SmallFileStatus::Read;
    return file;
}

}  // namespace QIFValidation::os
