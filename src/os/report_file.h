// Writing the report file so that a failed write never destroys the
// previous report.
//
// When the report path names a regular file, or nothing yet, the bytes go to
// a temporary file in the same folder that replaces the report only once it
// has been written, flushed and closed without error; on any failure the old
// file stays as it was and the temporary file is removed. A symbolic link is
// followed: its target is replaced and the link stays. Anything else at the
// path (a device such as /dev/stdout, a FIFO) is written in place.
#ifndef ORVEL_OS_REPORT_FILE_H
#define ORVEL_OS_REPORT_FILE_H

#include <cstddef>
#include <string>

namespace QIFValidation::os {

class ReportFile {
public:
    explicit ReportFile(const std::string& path);
    ~ReportFile();  // discards everything unless Commit() succeeded
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Writes all bytes; after the first failure every further call fails.
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and puts the file in place. False on any error so far.
    bool Commit();
    bool Failed() const { return failed_; }

private:
    void Discard() noexcept;

    int fd_ = -1;
    bool failed_ = false;
    bool inPlace_ = false;
    std::string finalPath_;
    std::string tempPath_;
};

}  // namespace QIFValidation::os

#endif
