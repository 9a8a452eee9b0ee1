#include "os/report_file.h"

#include <cerrno>
#include <chrono>
#include <string>

#include "os/paths.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include "os/utf8.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QIFValidation::os {

namespace {

// A name no other writer uses: the process id, a counter and the clock.
std::string UniqueSuffix()
{
    static unsigned counter = 0;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
#if defined(_WIN32)
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    return ".tmp-" + std::to_string(pid) + "-" + std::to_string(++counter) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
}

// Short whatever the report's own name is, so that a name near the file
// system's limit still gets a temporary sibling.
std::string TempPathFor(const std::string& finalPath)
{
    return DirectoryOf(finalPath) + ".qif-report" + UniqueSuffix();
}

#if !defined(_WIN32)
// Names under /dev and /proc are devices, terminals, pipes or the kernel's
// links to a process's descriptors (/dev/stdout -> /proc/self/fd/1). What
// they lead to must be written through the name itself: replacing the file
// behind a descriptor would cut it off from whoever holds the descriptor.
bool IsKernelName(const std::string& path)
{
    return path.compare(0, 5, "/dev/") == 0 || path.compare(0, 6, "/proc/") == 0;
}

// Follows symbolic links (also dangling ones, whose target is then created)
// to the path that is actually written. Empty when a link leads into /dev
// or /proc: such a report is written in place through its own name.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        if (IsKernelName(path)) return {};
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(static_cast<std::size_t>(n));
        path = IsAbsolutePath(target) ? target : DirectoryOf(path) + target;
    }
    return path;  // a loop: opening it fails with ELOOP, which is reported
}

int OpenNew(const std::string& path, mode_t mode)
{
    int fd;
    do {
        // The umask applies to a new report as to any other new file.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
#endif

// The few file operations the writer needs, in each platform's form.
#if defined(_WIN32)
long long WriteSome(int fd, const char* bytes, std::size_t size)
{
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _write(fd, bytes, chunk);
}
bool FlushToDisk(int fd) { return _commit(fd) == 0; }
bool CloseFile(int fd) { return _close(fd) == 0; }
bool ReplaceFile(const std::string& from, const std::string& to)
{
    const std::u16string source = Utf8ToUtf16(from);
    const std::u16string target = Utf8ToUtf16(to);
    return MoveFileExW(reinterpret_cast<LPCWSTR>(source.c_str()), reinterpret_cast<LPCWSTR>(target.c_str()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void RemoveFile(const std::string& path)
{
    const std::u16string wide = Utf8ToUtf16(path);
    _wunlink(reinterpret_cast<const wchar_t*>(wide.c_str()));
}
#else
long long WriteSome(int fd, const char* bytes, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}
bool FlushToDisk(int fd) { return ::fsync(fd) == 0; }
// Not retried on EINTR: on Linux the descriptor is gone whatever close()
// returns, and EINTR does not mean the data was lost.
bool CloseFile(int fd) { return ::close(fd) == 0 || errno == EINTR; }
bool ReplaceFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }
#endif

}  // namespace

#if !defined(_WIN32)

ReportFile::ReportFile(const std::string& path)
{
    // stat() lets the kernel follow every link, /proc's included.
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const std::string target = FollowLinks(path);
    if ((exists && !S_ISREG(st.st_mode)) || target.empty()) {
        // Devices, pipes and descriptors are written as they are; a folder
        // fails here.
        inPlace_ = true;
        finalPath_ = path;
        // A regular file behind a descriptor link (standard output sent to
        // a file) is continued, as the descriptor's own writes would be,
        // rather than overwritten from its start.
        const int append = exists && S_ISREG(st.st_mode) ? O_APPEND : 0;
        do {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | append);
        } while (fd_ < 0 && errno == EINTR);
        failed_ = fd_ < 0;
        return;
    }
    finalPath_ = target;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = TempPathFor(finalPath_);
        fd_ = OpenNew(tempPath_, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        tempPath_.clear();
        failed_ = true;
        return;
    }
    // A replaced report keeps the permissions it had.
    if (exists) (void)::fchmod(fd_, st.st_mode & 07777);
}

#else  // _WIN32

ReportFile::ReportFile(const std::string& path)
{
    finalPath_ = path;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = TempPathFor(finalPath_);
        const std::u16string wide = Utf8ToUtf16(tempPath_);
        fd_ = _wopen(reinterpret_cast<const wchar_t*>(wide.c_str()),
                     _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        tempPath_.clear();
        failed_ = true;
    }
}

#endif

bool ReportFile::Write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const long long n = WriteSome(fd_, bytes, size);
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReportFile::Commit()
{
    if (failed_ || fd_ < 0) return false;
    // Some file systems report a full disk only when the data is flushed.
    if (!inPlace_ && !FlushToDisk(fd_)) failed_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (!CloseFile(fd)) failed_ = true;
    if (!failed_ && !inPlace_) {
        if (ReplaceFile(tempPath_, finalPath_))
            tempPath_.clear();
        else
            failed_ = true;
    }
    if (failed_) Discard();
    return !failed_;
}

void ReportFile::Discard() noexcept
{
    if (fd_ >= 0) {
        CloseFile(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        RemoveFile(tempPath_);
        tempPath_.clear();
    }
}

ReportFile::~ReportFile() { Discard(); }

}  // namespace QIFValidation::os
