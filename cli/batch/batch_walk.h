// What the batch's search for inputs asks of the system: the facts of a
// name, a folder's entries, and real paths to tell inside from outside.
// The search itself (batch_walk.cpp) is the same on every platform.
// Internal to batch_walk*.cpp.
#ifndef QIF_VALIDATE_BATCH_WALK_H
#define QIF_VALIDATE_BATCH_WALK_H

#include <cstdint>
#include <string>
#include <vector>

#include "report_folder.h"

namespace qifvalidate::walk {

// What a name leads to, links followed, with its identity and size.
struct Facts {
    int error = 0;  // the errno when it cannot be looked at
    bool folder = false;
    bool regular = false;  // a file on a disk (neither a folder, a device nor a pipe)
    std::uint64_t size = 0;
    FileIdentity identity;
};
Facts FactsOf(const std::string& path);

enum class EntryKind {
    Folder,
    Link,          // a symbolic link (Windows: a reparse point) to a file, or to what may be one
    LinkedFolder,  // Windows: a reparse point that is a folder itself (a junction, a folder link)
    Other,         // a file, a FIFO, a device...: looked at through its facts
    Unreadable,    // cannot be looked at; `error` says why
};

struct Entry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    int error = 0;
};

// The entries of the folder `path` but "." and "..", in the system's
// order; 0, or the errno when the folder cannot be read.
int ListFolder(const std::string& path, std::vector<Entry>& entries);

// `name` inside `folder`, with the platform's separator where needed.
std::string Joined(const std::string& folder, const std::string& name);

// The final path of what `path` leads to, links followed, in a form that
// compares with another; "" when it cannot be found.
std::string ComparablePath(const std::string& path);
// Whether the comparable path `path` is `folder` or lies below it.
bool IsInside(const std::string& path, const std::string& folder);

}  // namespace qifvalidate::walk

#endif
