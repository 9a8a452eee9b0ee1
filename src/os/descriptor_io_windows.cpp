#include "os/descriptor_io.h"

#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "os/file_kind.h"
#include "os/input_file.h"
#include "os/wide_path.h"

namespace QIFValidation::os {

namespace platform {

int OpenForReading(const std::string& path)
{
    const std::wstring wide = FileApiPath(path);
    return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenWithoutWaiting(const std::string& path)
{
    // A pipe or a console is never opened for reading: only a name that
    // the system reports as a file on a disk.
    switch (KindOfFile(path)) {
    case FileKind::Regular: break;
    case FileKind::Missing: return -1;
    case FileKind::Folder:
    case FileKind::Other: return kNotOpenedNotRegular;
    }
    return _wopen(FileApiPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool IsRegularDescriptor(int fd)
{
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

long long ReadSome(int fd, void* buffer, std::size_t size)
{
    // _read takes an unsigned int count.
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _read(fd, buffer, chunk);
}

long long WriteSome(int fd, const char* bytes, std::size_t size)
{
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _write(fd, bytes, chunk);
}

bool FlushToDisk(int fd) { return _commit(fd) == 0; }

}  // namespace platform

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    const std::optional<FileFacts> facts = FactsOf(path);
    if (!facts || !facts->regular) return std::nullopt;
    return facts->size;
}

}  // namespace QIFValidation::os
