// What tells that a file changed: its size and modification time.
#ifndef ORVEL_OS_FILE_STAMP_H
#define ORVEL_OS_FILE_STAMP_H

#include <cstdint>
#include <optional>
#include <string>

namespace QIFValidation::os {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp& other) const
    {
        return size == other.size && modifiedNanoseconds == other.modifiedNanoseconds;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file at `path` (links followed); nothing when there is
// no such file.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace QIFValidation::os

#endif
