// Reading a small file of the check set (its stylesheet, its parameters
// file) whole, without ever blocking: a FIFO, a device or a folder at the
// name is refused before a byte is read, and a file larger than the bound
// is not read at all.
#ifndef ORVEL_OS_SMALL_FILE_H
#define ORVEL_OS_SMALL_FILE_H

#include <cstddef>
#include <string>

namespace QIFValidation::os {

enum class SmallFileStatus {
    Read,        // `bytes` holds the whole file
    Missing,     // nothing there, or it cannot be opened
    NotRegular,  // a FIFO, a socket, a device or a folder
    TooLarge,    // more than the bound
    Unreadable,  // a read error
};

struct SmallFile {
    SmallFileStatus status = SmallFileStatus::Missing;
    std::string bytes;
};

// Opens without waiting for a writer (POSIX: O_NONBLOCK), checks the opened
// file itself (not the name again) and reads at most `maxBytes`.
SmallFile ReadSmallRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace QIFValidation::os

#endif
