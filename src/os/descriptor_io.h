// Opening, reading and writing files through C runtime descriptors: the
// part of InputFile, ReadSmallRegularFile and ReportFile that differs
// between POSIX and Windows. Internal to the os layer.
#ifndef ORVEL_OS_DESCRIPTOR_IO_H
#define ORVEL_OS_DESCRIPTOR_IO_H

#include <cerrno>
#include <cstddef>
#include <string>

namespace QIFValidation::os::platform {

// A descriptor open for reading, not inherited by child processes; -1 when
// `path` cannot be opened or is a folder.
int OpenForReading(const std::string& path);

// The value OpenWithoutWaiting gives for a name it refuses to open (Windows:
// anything but a file on a disk).
constexpr int kNotOpenedNotRegular = -2;
// Opens without ever waiting for a writer (a FIFO) or a terminal: POSIX
// O_NONBLOCK; Windows opens only what the system reports as a file on a
// disk. -1 when it cannot be opened.
int OpenWithoutWaiting(const std::string& path);

bool IsRegularDescriptor(int fd);

// Bytes read, 0 at the end of the file, -1 on a read error; an interrupted
// read is tried again.
long long ReadSome(int fd, void* buffer, std::size_t size);
// Bytes written, -1 on a write error; an interrupted write is tried again.
long long WriteSome(int fd, const char* bytes, std::size_t size);
// Writes every byte, in as many writes as it takes. False on the first that
// fails, with errno saying why: a write that takes nothing without a reason
// is a full disk (ENOSPC).
inline bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const long long n = WriteSome(fd, bytes, size);
        if (n <= 0) {
            if (n == 0 || errno == 0) errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
// Hands the file's bytes to the disk: some file systems report a full disk
// only then.
bool FlushToDisk(int fd);

}  // namespace QIFValidation::os::platform

#endif
