// Writing the report file so that a failed or interrupted write never
// destroys the previous report, and the report never replaces the document
// it reports on.
//
// When the report path names a regular file, or nothing yet, the bytes go to
// a temporary file in the same folder that replaces the report only once it
// has been written, flushed and closed without error; on any failure the old
// file stays as it was and the temporary file is removed. On Linux the
// temporary file has no name until its bytes are complete (O_TMPFILE), so a
// process killed while writing leaves nothing behind. A symbolic link (a
// chain of up to 40) is followed once, when the file is opened: its target
// is replaced and the link stays. Anything else at the path (a device such
// as /dev/stdout, a FIFO; on Windows NUL, CON and the like) is written in
// place. On Windows a link whose target is missing is not written through,
// and a read-only report is replaced by a read-only one.
#ifndef ORVEL_OS_REPORT_FILE_H
#define ORVEL_OS_REPORT_FILE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "os/file_identity.h"

namespace QIFValidation::os {

// A file the report must never replace nor be written into (the document
// being validated). It is recognised by its identity, whatever name the
// report path gives it: the same path, "./x", a symbolic or hard link,
// /proc/self/fd/N.
struct ProtectedFile {
    std::string path;                      // looked at again right before the report is put in place
    std::optional<FileIdentity> identity;  // taken when the file was read, if it was
};

class ReportFile {
public:
    // The serializer hands over a few bytes at a time; collecting them into
    // writes of this size makes a 1.7 MB report take 27 write() calls
    // instead of 520,125 (bench/report_write_calls.sh). 64 KiB is a pipe's
    // whole capacity on Linux; a larger buffer would save only a few more
    // calls per megabyte.
    static constexpr std::size_t kBufferSize = 64 * 1024;

    explicit ReportFile(const std::string& path, std::vector<ProtectedFile> protectedFiles = {});
    ~ReportFile();  // discards everything unless Commit() succeeded
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The path names no regular file (a device, a pipe): bytes written go
    // out as they come, with no file to put in place and none to discard.
    bool WritesInPlace() const { return inPlace_; }
    // Takes all bytes (buffered); after the first failure every further call
    // fails.
    bool Write(const void* data, std::size_t size);
    // Writes out the buffer, flushes, closes and puts the file in place.
    // False on any error so far, and when the file in place is now one of
    // the protected files.
    bool Commit();
    bool Failed() const { return failed_; }

private:
    bool FlushBuffer();
    bool WriteOut(const char* bytes, std::size_t size);
    bool IsProtected(const std::optional<FileIdentity>& identity) const;
    bool TargetIsProtected() const;
    bool NameTemporaryFile();
    bool ReplaceTarget();
    void Discard() noexcept;

    int fd_ = -1;
    int dirFd_ = -1;  // POSIX: the report's folder, resolved once
    bool failed_ = false;
    bool inPlace_ = false;
    // Linux: an O_TMPFILE file that has no name yet; Windows: a file that
    // goes with its handle, to be copied to one that stays.
    bool anonymous_ = false;
#if defined(_WIN32)
    bool readOnly_ = false;  // the old report has the read-only attribute
#endif
    // POSIX: the folder-relative name of the report and of the temporary
    // file in dirFd_; Windows: their full paths.
    std::string finalName_;
    std::string tempName_;
    std::vector<ProtectedFile> protected_;
    std::vector<char> buffer_;
};

}  // namespace QIFValidation::os

#endif
