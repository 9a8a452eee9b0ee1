#include "os/spill_file.h"

#include <cerrno>

#include "os/descriptor_io.h"

namespace QIFValidation::os {

bool SpillFile::Write(const char* data, std::size_t count, int& error)
{
    while (count > 0) {
        const long long written = platform::WriteSome(fd_.get(), data, count);
        if (written <= 0) {
            // A write that takes nothing without saying why is a full disk.
            error = written < 0 && errno != 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
        size_ += static_cast<std::uint64_t>(written);
    }
    return true;
}

long long SpillFile::Read(char* data, std::size_t count) { return platform::ReadSome(fd_.get(), data, count); }

}  // namespace QIFValidation::os
