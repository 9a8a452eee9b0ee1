#include "os/file_kind.h"

#include <sys/stat.h>

namespace QIFValidation::os {

FileKind KindOfFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

}  // namespace QIFValidation::os
