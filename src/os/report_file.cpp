#include "os/report_file.h"

#include "os/descriptor_io.h"
#include "os/unique_handle.h"

namespace QIFValidation::os {

bool ReportFile::IsProtected(const std::optional<FileIdentity>& identity) const
{
    if (!identity) return false;
    for (const ProtectedFile& file : protected_) {
        if (file.identity && *file.identity == *identity) return true;
        // The name may lead elsewhere by now; what it leads to now counts too.
        const std::optional<FileIdentity> current = IdentityOfFile(file.path);
        if (current && *current == *identity) return true;
    }
    return false;
}

bool ReportFile::Write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    if (size > kBufferSize - buffer_.size()) {
        if (!FlushBuffer()) return false;
        if (size >= kBufferSize) return WriteOut(bytes, size);
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool ReportFile::FlushBuffer()
{
    const bool ok = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool ReportFile::WriteOut(const char* bytes, std::size_t size)
{
    if (platform::WriteAll(fd_, bytes, size)) return true;
    failed_ = true;
    return false;
}

bool ReportFile::Commit()
{
    if (failed_ || fd_ < 0) return false;
    if (!FlushBuffer()) failed_ = true;
    // Some file systems report a full disk only when the data is flushed.
    if (!failed_ && !inPlace_ && !platform::FlushToDisk(fd_)) failed_ = true;
    // An anonymous file must get its name while it is still open.
    if (!failed_ && !inPlace_ && anonymous_ && !NameTemporaryFile()) failed_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (!FdTraits::Close(fd)) failed_ = true;
    if (!failed_ && !inPlace_) {
        // Checked as late as possible: the report path may have been made
        // to lead to the document while the report was being written.
        if (!TargetIsProtected() && ReplaceTarget())
            tempName_.clear();
        else
            failed_ = true;
    }
    Discard();
    return !failed_;
}

ReportFile::~ReportFile() { Discard(); }

}  // namespace QIFValidation::os
