// A private temporary file for bytes too many to hold in memory: it has no
// name another process could open (Linux: O_TMPFILE; elsewhere a name
// removed the moment the file is open; Windows: deleted when its handle
// closes), so it goes with its descriptor, also when the process is killed.
#ifndef ORVEL_OS_SPILL_FILE_H
#define ORVEL_OS_SPILL_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "os/unique_handle.h"

namespace QIFValidation::os {

class SpillFile {
public:
    // None: holds nothing, and is false.
    SpillFile() = default;

    // A file in `folder` (empty: the system's temporary folder, TMPDIR or
    // /tmp; Windows: GetTempPath), readable and writable by this process
    // only, not inherited by child processes. None, with the errno in
    // `error`, when it cannot be made.
    static SpillFile Create(const std::string& folder, int& error);

    explicit operator bool() const noexcept { return static_cast<bool>(fd_); }

    // Appends all `count` bytes; false with the errno (ENOSPC, EFBIG, EIO)
    // when the file system does not take them all.
    bool Write(const char* data, std::size_t count, int& error);
    // Back to the first byte, for reading what was written.
    bool Rewind();
    // Up to `count` bytes from the current place; 0 at the end, -1 on a
    // read error.
    long long Read(char* data, std::size_t count);
    // Bytes written so far.
    std::uint64_t Size() const noexcept { return size_; }

private:
    explicit SpillFile(UniqueFd fd) noexcept : fd_(std::move(fd)) {}

    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

}  // namespace QIFValidation::os

#endif
