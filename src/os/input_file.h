// Reading a file named by a UTF-8 byte path, without the XML library's own
// file layer (which converts paths through the process locale).
#ifndef ORVEL_OS_INPUT_FILE_H
#define ORVEL_OS_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "os/file_identity.h"
#include "os/unique_handle.h"

namespace QIFValidation::os {

class InputFile {
public:
    // Opens for reading; check IsOpen(). The descriptor is not inherited by
    // child processes.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return static_cast<bool>(fd_); }
    // The file opened, as the file system knows it.
    std::optional<FileIdentity> Identity() const;
    // Bytes read, 0 at the end of the file, -1 on a read error.
    long long Read(void* buffer, std::size_t size);

private:
    UniqueFd fd_;
};

// True when the path names something that can be opened for reading.
bool IsReadableFile(const std::string& path);

// The size in bytes of the regular file at `path` (links followed); nothing
// for anything else (a pipe, a device, a missing file).
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace QIFValidation::os

#endif
