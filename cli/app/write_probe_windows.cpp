#include "write_probe.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "report_folder.h"
#include "windows_support.h"

namespace qifvalidate {

std::string WriteProbeError(const std::string& folder)
{
    const std::string base = folder.empty() ? std::string(".") : folder;
    const bool separated = base.back() == '\\' || base.back() == '/';
    const std::wstring name = WideName(base + (separated ? "" : "\\") + ".qif-validate-probe-" + UniqueNamePart());
    if (name.empty()) return std::strerror(EINVAL);
    // Removed by the system when closed: an interrupted probe leaves no
    // file.
    const UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) return std::strerror(LastErrno());
    const std::vector<char> bytes(kWriteProbeBytes, ' ');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr))
            return std::strerror(LastErrno());
        if (n == 0) return std::strerror(EIO);
        done += n;
    }
    if (!::FlushFileBuffers(file.get())) return std::strerror(LastErrno());
    return {};
}

std::optional<double> AvailableBytes(const std::string& folder)
{
    const std::wstring name = WideName(folder);
    ULARGE_INTEGER available{};
    if (name.empty() || !::GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return static_cast<double>(available.QuadPart);
}

}  // namespace qifvalidate
