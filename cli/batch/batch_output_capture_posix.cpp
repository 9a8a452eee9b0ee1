#include "batch_output_capture.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

namespace {

// An unnamed file: opened under the temporary folder and removed at once.
int PrivateFile()
{
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/.qif-validate-capture-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

OutputCapture::OutputCapture()
{
    FlushStreams();
    streams_[0].fd = STDOUT_FILENO;
    streams_[1].fd = STDERR_FILENO;
    for (Stream& stream : streams_) {
        stream.file = PrivateFile();
        if (stream.file < 0) continue;
        stream.saved = ::fcntl(stream.fd, F_DUPFD_CLOEXEC, 3);
        if (stream.saved < 0 || ::dup2(stream.file, stream.fd) < 0) {
            if (stream.saved >= 0) ::close(stream.saved);
            ::close(stream.file);
            stream.saved = stream.file = -1;
        }
    }
}

OutputCapture::~OutputCapture()
{
    Restore();
    for (Stream& stream : streams_)
        if (stream.file >= 0) ::close(stream.file);
}

void OutputCapture::Restore()
{
    if (restored_) return;
    restored_ = true;
    FlushStreams();
    for (Stream& stream : streams_) {
        if (stream.saved < 0) continue;
        while (::dup2(stream.saved, stream.fd) < 0 && errno == EINTR) {
        }
        ::close(stream.saved);
        stream.saved = -1;
    }
}

bool OutputCapture::ReadBack(const Stream& stream, std::string& text, std::size_t& leftOut)
{
    if (stream.file < 0) return false;
    struct stat st;
    if (::fstat(stream.file, &st) != 0) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    text.assign(size < kMaxCapturedBytes ? size : kMaxCapturedBytes, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pread(stream.file, &text[done], text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    leftOut = size - done;
    return true;
}

}  // namespace qifvalidate
