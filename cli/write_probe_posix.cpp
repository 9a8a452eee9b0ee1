#include "write_probe.h"

#include <cerrno>
#include <cstdio>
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

std::string FreeSpaceText(const std::string& folder)
{
    struct statvfs st;
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return {};
    const double bytes = static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = bytes;
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f bytes", value);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace qifvalidate
