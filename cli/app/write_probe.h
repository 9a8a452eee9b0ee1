// Why writing a file into a folder fails now, found by trying.
//
// The library tells only that the report could not be written. What stopped
// it (a full disk, a quota, the file size limit, a folder made read-only or
// removed) is still there a moment later in nearly every case, so a small
// test write into the same folder names it.
#ifndef QIF_VALIDATE_WRITE_PROBE_H
#define QIF_VALIDATE_WRITE_PROBE_H

#include <cstddef>
#include <optional>
#include <string>

namespace qifvalidate {

// The size of the test write: the library's own write size (its report
// file buffer), so that a disk or a file size limit that stops the
// library's first write also stops this one.
inline constexpr std::size_t kWriteProbeBytes = 64 * 1024;

// Creates a nameless (already unlinked) file in `folder`, writes
// kWriteProbeBytes to it and flushes it to disk. The first error as the
// system words it ("No space left on device"), or "" when all of it worked.
// Nothing is left behind either way.
std::string WriteProbeError(const std::string& folder);

// Free space for an unprivileged writer below `folder`, as "12 KiB",
// "3.4 MiB"..., or "" when the system does not tell.
std::string FreeSpaceText(const std::string& folder);
// The bytes free for an unprivileged writer below `folder`; none when the
// system does not tell.
std::optional<double> AvailableBytes(const std::string& folder);

}  // namespace qifvalidate

#endif
