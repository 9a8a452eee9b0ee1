#include "os/file_stamp.h"

#include "os/wide_path.h"

namespace QIFValidation::os {

std::optional<FileStamp> StampOf(const std::string& path)
{
    FileStamp stamp;
    const std::optional<FileFacts> facts = FactsOf(path);
    if (!facts) return std::nullopt;
    stamp.size = facts->size;
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(facts->lastWrite) * 100;  // since 1601
    return stamp;
}

}  // namespace QIFValidation::os
