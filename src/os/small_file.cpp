#include "os/small_file.h"

#include "os/descriptor_io.h"
#include "os/unique_handle.h"

namespace QIFValidation::os {

SmallFile ReadSmallRegularFile(const std::string& path, std::size_t maxBytes)
{
    SmallFile file;
    const int fd = platform::OpenWithoutWaiting(path);
    if (fd == platform::kNotOpenedNotRegular) {
        file.status = SmallFileStatus::NotRegular;
        return file;
    }
    if (fd < 0) {
        // A FIFO opened with O_NONBLOCK for reading succeeds; a folder
        // opens too and is caught below. What fails here is missing.
        file.status = SmallFileStatus::Missing;
        return file;
    }
    const UniqueFd owner(fd);
    if (!platform::IsRegularDescriptor(fd)) {
        file.status = SmallFileStatus::NotRegular;
        return file;
    }
    // What was read counts, not the size the file had when opened: a file
    // that grows while it is read is held to the bound as well.
    char buffer[16 * 1024];
    for (;;) {
        const long long n = platform::ReadSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            file.status = SmallFileStatus::Unreadable;
            file.bytes.clear();
            return file;
        }
        if (n == 0) break;
        if (file.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            file.status = SmallFileStatus::TooLarge;
            file.bytes.clear();
            return file;
        }
        file.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    file.status = SmallFileStatus::Read;
    return file;
}

}  // namespace QIFValidation::os
