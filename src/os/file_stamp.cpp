/*
 * Takes a file's size and modification time in one query, so that a later stamp can be compared
 * with it.
 */
#include "os/file_stamp.h"

#if defined(_WIN32)
#include "os/wide_path.h"
#else
#include <sys/stat.h>
#endif

namespace QIFValidation::os {

std::optional<FileStamp> StampOf(const std::string& path)
{
    FileStamp stamp;
#if defined(_WIN32)
    const std::optional<FileFacts> facts = FactsOf(path);
    if (!facts) return std::nullopt;
    stamp.size = facts->size;
    // Units of 100 ns become nanoseconds: 3 gives 300. POSIX stamps count from 1970 instead.
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(facts->lastWrite) * 100;  // since 1601
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNanoseconds =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
#endif
    return stamp;
}

}  // namespace QIFValidation::os
