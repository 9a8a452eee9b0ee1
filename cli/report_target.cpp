#include "report_target.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

namespace {

std::string TempRoot()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// A reader that goes away must give a message and a clean exit, not kill
// the program through SIGPIPE with the temporary folder left behind. Only
// for the copy: the rule-check tool started earlier inherits the default.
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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded: for some targets
    // the last bytes fail only then. EINTR leaves the descriptor closed on
    // Linux, and the bytes were handed over.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_;
};

int OpenRetrying(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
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

// 0 on success, else the errno of the first failure.
int Copy(const std::string& from, const std::string& to)
{
    Descriptor in(OpenRetrying(from, O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return errno;
    // No O_TRUNC and no O_CREAT: the path exists and is a device or a FIFO,
    // written as it is, the way the library writes such a path itself.
    Descriptor out(OpenRetrying(to, O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (out.get() < 0) return errno;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) return errno;
    }
    if (!out.Close()) return errno;
    return 0;
}

}  // namespace

ReportTarget::ReportTarget(std::string reportPath) : reportPath_(std::move(reportPath)) {}

std::unique_ptr<ReportTarget> ReportTarget::For(const std::string& reportPath, std::string& error)
{
    std::unique_ptr<ReportTarget> target(new ReportTarget(reportPath));
    // stat(), not lstat(): the kernel follows every link to what is really
    // written, /dev/stdout -> /proc/self/fd/1 -> a pipe included.
    struct stat st;
    if (::stat(reportPath.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return target;

    std::string pattern = TempRoot() + "/qif-validate.XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = "cannot create a temporary folder in '" + TempRoot() + "' for the report: " +
                std::strerror(errno);
        return nullptr;
    }
    target->tempDir_ = pattern;
    target->tempFile_ = pattern + "/report.xml";
    return target;
}

ReportTarget::~ReportTarget()
{
    if (tempDir_.empty()) return;
    // The library may have failed before creating the file.
    ::unlink(tempFile_.c_str());
    ::rmdir(tempDir_.c_str());
}

const std::string& ReportTarget::WrittenPath() const { return tempDir_.empty() ? reportPath_ : tempFile_; }

std::optional<std::string> ReportTarget::Deliver() const
{
    if (tempDir_.empty()) return std::nullopt;
    const SigpipeIgnored sigpipeIgnored;
    if (const int error = Copy(tempFile_, reportPath_))
        return "cannot write the report to '" + reportPath_ + "': " + std::strerror(error);
    return std::nullopt;
}

}  // namespace qifvalidate
