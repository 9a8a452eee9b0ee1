#include "os/file_stamp.h"

#include <sys/stat.h>

namespace QIFValidation::os {

std::optional<FileStamp> StampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNanoseconds =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

}  // namespace QIFValidation::os
