#include "os/report_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/unique_handle.h"
#include "os/unique_name.h"

namespace QIFValidation::os {

namespace {

// A reader that goes away must give a message and a clean exit, not kill
// the program through SIGPIPE with temporary files left behind. Only for
// the copy: the rule-check tool started earlier inherits the default.
class SigpipeIgnored {
public:
    SigpipeIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        active_ = ::sigaction(SIGPIPE, &ignore, &saved_) == 0;
    }
    ~SigpipeIgnored()
    {
        if (active_) ::sigaction(SIGPIPE, &saved_, nullptr);
    }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction saved_ {};
    bool active_ = false;
};

int OpenRetrying(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenAtRetrying(int folder, const std::string& name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int ReadDescriptor(int fd, std::string& bytes)
{
    bytes.clear();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// A random part no one else can predict: from the kernel's random source,
// with the distinct (not unpredictable) name parts as a fallback where
// that fails.
std::string UnpredictablePart()
{
    unsigned char bytes[10];
    ssize_t got;
    do {
        got = ::getrandom(bytes, sizeof bytes, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof bytes)) return UniqueNamePart();
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    for (const unsigned char byte : bytes) part += kAlphabet[byte % 36];
    return part;
}

// The parts of a relative folder path; false for "." or "..".
bool SplitFolders(const std::string& relative, std::vector<std::string>& parts)
{
    std::string part;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && relative[i] != '/') {
            part += relative[i];
            continue;
        }
        if (part == "." || part == "..") return false;
        if (!part.empty()) parts.push_back(part);
        part.clear();
    }
    return true;
}

}  // namespace

std::unique_ptr<ReportFolder> ReportFolder::Open(const std::string& path, int& error)
{
#ifdef O_PATH
    // Search permission is all that the names inside need.
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    const int fd = OpenRetrying(path.empty() ? "." : path, kFlags);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::unique_ptr<ReportFolder>(new ReportFolder(fd));
}

ReportFolder::~ReportFolder() { ::close(fd_); }

int ReportFolder::CreateUnique(const std::string& prefix, const std::string& suffix, std::string& name) const
{
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        name = prefix + UniqueNamePart() + suffix;
        const int fd = OpenAtRetrying(fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int ReportFolder::UnusedName(const std::string& prefix, const std::string& suffix, std::string& name) const
{
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        name = prefix + UnpredictablePart() + suffix;
        struct stat st;
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return 0;
            return errno;
        }
    }
    return EEXIST;
}

std::unique_ptr<ReportFolder> ReportFolder::OpenInside(const std::string& relative, int& error) const
{
    std::vector<std::string> parts;
    if (!SplitFolders(relative, parts)) {
        error = EINVAL;
        return nullptr;
    }
#ifdef O_PATH
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
    UniqueFd current(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0) {
        error = errno;
        return nullptr;
    }
    for (const std::string& part : parts) {
        // A few rounds: another run may make the same folder, or put a link
        // back, between two steps.
        int next = -1;
        for (int round = 0; round < kUniqueNameAttempts && next < 0; ++round) {
            next = OpenAtRetrying(current.get(), part, kFlags);
            if (next >= 0) break;
            const int failed = errno;
            struct stat st;
            if (failed == ENOENT) {
                if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                    error = errno;
                    return nullptr;
                }
            } else if ((failed == ENOTDIR || failed == ELOOP) &&
                       ::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISLNK(st.st_mode)) {
                if (::unlinkat(current.get(), part.c_str(), 0) != 0 && errno != ENOENT) {
                    error = errno;
                    return nullptr;
                }
            } else {
                error = failed;
                return nullptr;
            }
        }
        if (next < 0) {
            error = ELOOP;
            return nullptr;
        }
        current = UniqueFd(next);
    }
    return std::unique_ptr<ReportFolder>(new ReportFolder(current.release()));
}

ReportFolder::EntryKind ReportFolder::KindOfEntry(const std::string& name) const
{
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

std::optional<FileIdentity> ReportFolder::EntryIdentity(const std::string& name) const
{
    return IdentityAt(fd_, name, false);
}

int ReportFolder::ReadAll(const std::string& name, std::string& bytes) const
{
    UniqueFd in(OpenAtRetrying(fd_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0) return errno;
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    return ReadDescriptor(in.get(), bytes);
}

std::optional<FileIdentity> ReportFolder::Identity(const std::string& name) const
{
    return IdentityAt(fd_, name, true);
}

std::optional<unsigned> ReportFolder::RegularFileMode(const std::string& name) const
{
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}

int ReportFolder::SetMode(const std::string& name, unsigned mode) const
{
    UniqueFd file(OpenAtRetrying(fd_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return errno;
    return ::fchmod(file.get(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int ReportFolder::Rename(const std::string& from, const std::string& to) const
{
    return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? 0 : errno;
}

void ReportFolder::Remove(const std::string& name) const { ::unlinkat(fd_, name.c_str(), 0); }

unsigned NewFileMode()
{
    // umask() can only be read by setting it; nothing else runs yet.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

std::string TemporaryRoot()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int MakeTemporaryFolder(std::string& path)
{
    std::string pattern = TemporaryRoot() + "/qif-validate.XXXXXX";
    if (!::mkdtemp(pattern.data())) return errno;
    path = pattern;
    return 0;
}

int WriteThroughName(const std::string& path, const std::string& bytes, bool append)
{
    const SigpipeIgnored sigpipeIgnored;
    // No O_TRUNC and no O_CREAT: the path exists and is a device, a FIFO or
    // the file behind a descriptor, written as it is, the way the library
    // writes such a path itself.
    UniqueFd out(OpenRetrying(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0)));
    if (out.get() < 0) return errno;
    if (!WriteAll(out.get(), bytes.data(), bytes.size())) return errno;
    if (!out.close()) return errno;
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& bytes)
{
    UniqueFd in(OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0) return errno;
    return ReadDescriptor(in.get(), bytes);
}

void RemoveFileAndFolder(const std::string& file, const std::string& folder)
{
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
}

}  // namespace QIFValidation::os
