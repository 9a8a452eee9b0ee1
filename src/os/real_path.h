// The name a file system gives a file once every link on the way is
// followed: what "inside a folder" must be judged on, since a name can
// lead elsewhere through a symbolic link (Windows: any reparse point, a
// junction too) or a short 8.3 name.
#ifndef ORVEL_OS_REAL_PATH_H
#define ORVEL_OS_REAL_PATH_H

#include <string>

namespace QIFValidation::os {

enum class PathLookup {
    Found,
    Missing,     // nothing there, or a part of the way is not a folder
    Unreadable,  // there may be something, but it cannot be looked at
};

struct RealPath {
    PathLookup lookup = PathLookup::Unreadable;
    // Absolute, in the platform's form, without "." or ".." or links:
    // POSIX "/a/b" (realpath()); Windows "C:\a\b" or "\\server\share\a"
    // as the file system spells it (GetFinalPathNameByHandleW, without its
    // "\\?\"), whatever case or short names `path` used. Only when Found.
    std::string path;
};

// The file or folder `path` leads to. Windows opens it for its attributes
// only, sharing everything, so a file held open elsewhere is found too.
RealPath RealPathOf(const std::string& path);

// A real path on another machine: Windows' UNC form "\\server\share\...".
// POSIX has no such form (a network mount looks local): always false.
bool IsOnAnotherHost(const std::string& realPath);

// Whether a program that opens files by their plain names, as the
// rule-check tool does, can open this real path. Windows: fewer than
// MAX_PATH (260) UTF-16 units with the terminator, as the plain form has
// no room for more; POSIX: no limit of its own.
bool FitsPlainFileName(const std::string& realPath);

}  // namespace QIFValidation::os

#endif
