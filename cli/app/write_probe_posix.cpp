#include "write_probe.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "os/unique_handle.h"

namespace qifvalidate {

std::string WriteProbeError(const std::string& folder)
{
    std::string name = (folder.empty() ? std::string(".") : folder) + "/.qif-validate-probe-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    QIFValidation::os::UniqueFd file(::mkstemp(path.data()));
    if (file.get() < 0) return std::strerror(errno);
    // Unlinked at once: an interrupted probe leaves no file.
    ::unlink(path.data());
    const std::vector<char> bytes(kWriteProbeBytes, ' ');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0) return std::strerror(errno);
    if (!file.close()) return std::strerror(errno);
    return {};
}

std::optional<double> AvailableBytes(const std::string& folder)
{
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    return static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
}

}  // namespace qifvalidate
