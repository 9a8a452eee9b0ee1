// Following symbolic links from a report path to the file that is written,
// once, before anything is written: a link changed meanwhile does not
// redirect the report.
#ifndef ORVEL_OS_FILE_LINKS_H
#define ORVEL_OS_FILE_LINKS_H

#include <string>

namespace QIFValidation::os {

// The most links followed from a report path, as the kernel's own limit
// (Linux's ELOOP), so that every path that opens also gets its report.
inline constexpr int kMaxLinkHops = 40;

struct FollowedPath {
    std::string path;         // the last name reached: not a link (or missing)
    bool kernelName = false;  // POSIX: a step lay under /dev/ or /proc/; Windows: a "\\.\" device name
    int error = 0;            // ELOOP past kMaxLinkHops links
};

// POSIX: follows each link itself, a relative target taken from the link's
// own folder; a dangling link leads to the name it points at. Names under
// /dev and /proc are devices, terminals, pipes or the kernel's links to a
// process's descriptors (/dev/stdout -> /proc/self/fd/1): they are written
// through the name itself, since replacing the file behind a descriptor
// would cut it off from whoever holds it. Windows: the system follows the
// whole chain (its own limit, 63 links) and names the file at its end; a
// link whose target is missing stays as it is.
FollowedPath FollowLinks(const std::string& path);

}  // namespace QIFValidation::os

#endif
