/*
 * Reads files through a raw descriptor that InputFile owns until its destructor closes it. A
 * failed open throws nothing: it leaves fd_ at -1, which the other members check before they use
 * it. The two free functions answer questions about a path and leave nothing open.
 */
#include "os/input_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include "os/wide_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QIFValidation::os {

InputFile::InputFile(const std::string& path)
{
#if defined(_WIN32)
    const std::wstring wide = FileApiPath(path);
    fd_ = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) {
        // A folder opens fine on POSIX but cannot be read as a document.
        struct stat st;
        if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd_);
            // With -1 the object counts as not open, and the destructor does not close the number
            // a second time.
            fd_ = -1;
        }
    }
#endif
}

InputFile::~InputFile()
{
    if (fd_ >= 0) {
#if defined(_WIN32)
        _close(fd_);
#else
        ::close(fd_);
#endif
    }
}

std::optional<FileIdentity> InputFile::Identity() const
{
    if (fd_ < 0) return std::nullopt;
    return IdentityOfDescriptor(fd_);
}

// The source gives up its descriptor; otherwise both destructors would close the same number.
InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

long long InputFile::Read(void* buffer, std::size_t size)
{
    if (fd_ < 0) return -1;
#if defined(_WIN32)
    // _read() takes no count above INT_MAX, so a request is cut to 1 GiB. A caller must accept a
    // short count and read on until 0.
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _read(fd_, buffer, chunk);
#else
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
#endif
}

bool IsReadableFile(const std::string& path) { return InputFile(path).IsOpen(); }

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
#if defined(_WIN32)
    const std::optional<FileFacts> facts = FactsOf(path);
    if (!facts || !facts->regular) return std::nullopt;
    return facts->size;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
#endif
}

}  // namespace QIFValidation::os
