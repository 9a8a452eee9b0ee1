// What a name leads to, before anything is opened for reading: a linked
// document is read only when it is a regular file, never a folder, a pipe
// or a device, whose reading could block or never end.
#ifndef ORVEL_OS_FILE_KIND_H
#define ORVEL_OS_FILE_KIND_H

#include <string>

namespace QIFValidation::os {

enum class FileKind {
    Missing,  // nothing there, or it cannot be looked at
    Regular,  // a file on a disk
    Folder,
    Other,  // a FIFO, a socket, a device, a console
};

// Links followed. POSIX: stat(). Windows: the attributes and the type of a
// handle opened for its attributes only, so a pipe is never read.
FileKind KindOfFile(const std::string& path);

}  // namespace QIFValidation::os

#endif
