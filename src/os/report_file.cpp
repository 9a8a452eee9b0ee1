#include "os/report_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "os/paths.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include "os/windows_api.h"
#include "os/wide_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QIFValidation::os {

namespace {

// Attempts at finding a temporary name that nobody else uses.
constexpr int kNameAttempts = 100;

// A name no other writer uses: the process id, a counter and the clock.
// Short whatever the report's own name is, so that a name near the file
// system's limit still gets a temporary sibling. The counter is shared by
// the validators of every thread.
std::string TempName()
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
#if defined(_WIN32)
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    return ".qif-report.tmp-" + std::to_string(pid) + "-" + std::to_string(++counter) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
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

// Symbolic links followed from the report path to the file that is
// written: as many as the kernel itself follows in one path (Linux's ELOOP
// limit), so that every path that opens also gets its report.
constexpr int kMaxLinkHops = 40;

// Follows symbolic links (also dangling ones, whose target is then created)
// to the path that is actually written. Empty when a link leads into /dev
// or /proc: such a report is written in place through its own name. None
// for a loop or a longer chain.
std::optional<std::string> FollowLinks(std::string path)
{
    for (int hops = 0;; ++hops) {
        if (IsKernelName(path)) return std::string();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hops == kMaxLinkHops) return std::nullopt;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(static_cast<std::size_t>(n));
        path = IsAbsolutePath(target) ? target : DirectoryOf(path) + target;
    }
}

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
#endif

}  // namespace

#if !defined(_WIN32)

ReportFile::ReportFile(const std::string& path, std::vector<ProtectedFile> protectedFiles)
    : protected_(std::move(protectedFiles))
{
    buffer_.reserve(kBufferSize);
    // stat() lets the kernel follow every link, /proc's included.
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // The target is resolved here, once: a link that is changed while the
    // report is written does not redirect it.
    const std::optional<std::string> followed = FollowLinks(path);
    if (!followed) {
        failed_ = true;
        return;
    }
    const std::string& target = *followed;
    if ((exists && !S_ISREG(st.st_mode)) || target.empty()) {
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
            CloseFile(fd_);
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
        for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
            tempName_ = TempName();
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
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        tempName_ = TempName();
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
        CloseFile(fd_);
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

#else  // _WIN32

namespace {

// A device name ("NUL", "CON", "COM1": the system maps them to "\\.\NUL"
// and so on wherever they stand) or what opens as a character device or a
// pipe: written in place, as there is no file to replace.
bool IsDeviceOrPipe(const std::wstring& path, HANDLE opened)
{
    const std::optional<std::wstring> full = FullPath(path);
    if (full && full->compare(0, 4, L"\\\\.\\") == 0) return true;
    if (opened == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(opened);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// The path of the file itself, with every symbolic link (reparse point) on
// the way resolved; nothing when the system cannot name it.
std::optional<std::wstring> FinalPath(HANDLE file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

}  // namespace

ReportFile::ReportFile(const std::string& path, std::vector<ProtectedFile> protectedFiles)
    : protected_(std::move(protectedFiles))
{
    buffer_.reserve(kBufferSize);
    finalName_ = path;
    const std::wstring wide = FileApiPath(path);
    if (wide.empty()) {
        failed_ = true;
        return;
    }
    // What the path leads to, followed once, here: a link changed while the
    // report is written does not redirect it.
    HANDLE existing = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool device = IsDeviceOrPipe(wide, existing);
    std::optional<std::wstring> target;
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!device && GetFileInformationByHandle(existing, &info))
            readOnly_ = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (!device) target = FinalPath(existing);
        CloseHandle(existing);
    }
    if (!device && !target) {
        // A link whose target is missing, or one the system cannot name:
        // where it leads is not known here, so nothing is written through
        // it (replacing it would destroy the link).
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            failed_ = true;
            return;
        }
    }
    if (device) {
        inPlace_ = true;
        fd_ = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        failed_ = fd_ < 0;
        return;
    }
    // A symbolic link is followed: its target is replaced and the link stays.
    if (target) finalName_ = NarrowToUtf8(*target);
    if (IsProtected(IdentityOfFile(finalName_))) {
        failed_ = true;
        return;
    }
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        tempName_ = DirectoryOf(finalName_) + TempName();
        fd_ = _wopen(FileApiPath(tempName_).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        tempName_.clear();
        failed_ = true;
    }
}

bool ReportFile::TargetIsProtected() const
{
    // Both the entry that the move replaces and what a reparse point there
    // leads to.
    return IsProtected(IdentityOfEntry(finalName_)) || IsProtected(IdentityOfFile(finalName_));
}

bool ReportFile::NameTemporaryFile() { return !tempName_.empty(); }

bool ReportFile::ReplaceTarget()
{
    const std::wstring source = FileApiPath(tempName_);
    const std::wstring target = FileApiPath(finalName_);
    // A read-only report is replaced as on POSIX, where only the folder's
    // permissions count, and the new one is read-only again: the move
    // itself refuses a read-only file.
    const DWORD attributes = readOnly_ ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool cleared = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                         SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool moved =
        MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (cleared) {
        if (moved) {
            const DWORD now = GetFileAttributesW(target.c_str());
            if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), now | FILE_ATTRIBUTE_READONLY);
        } else {
            SetFileAttributesW(target.c_str(), attributes);
        }
    }
    return moved;
}

void ReportFile::Discard() noexcept
{
    if (fd_ >= 0) {
        CloseFile(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        _wunlink(FileApiPath(tempName_).c_str());
        tempName_.clear();
    }
}

#endif

bool ReportFile::IsProtected(const std::optional<FileIdentity>& identity) const
{
    if (!identity) return false;
    for (const ProtectedFile& file : protected_) {
        if (file.identity && *file.identity == *identity) return true;
        // The name may lead elsewhere by now; what it leads to now counts too.
        const std::optional<FileIdentity> current = IdentityOfFile(file.path);
        if (current && *current == *identity) return true;
    }
    return false;
}

bool ReportFile::Write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    if (size > kBufferSize - buffer_.size()) {
        if (!FlushBuffer()) return false;
        if (size >= kBufferSize) return WriteOut(bytes, size);
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool ReportFile::FlushBuffer()
{
    const bool ok = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool ReportFile::WriteOut(const char* bytes, std::size_t size)
{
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
    if (!FlushBuffer()) failed_ = true;
    // Some file systems report a full disk only when the data is flushed.
    if (!failed_ && !inPlace_ && !FlushToDisk(fd_)) failed_ = true;
    // An anonymous file must get its name while it is still open.
    if (!failed_ && !inPlace_ && anonymous_ && !NameTemporaryFile()) failed_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (!CloseFile(fd)) failed_ = true;
    if (!failed_ && !inPlace_) {
        // Checked as late as possible: the report path may have been made
        // to lead to the document while the report was being written.
        if (!TargetIsProtected() && ReplaceTarget())
            tempName_.clear();
        else
            failed_ = true;
    }
    Discard();
    return !failed_;
}

ReportFile::~ReportFile() { Discard(); }

}  // namespace QIFValidation::os
