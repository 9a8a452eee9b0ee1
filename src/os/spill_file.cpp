#include "os/spill_file.h"

#include <cerrno>

#include "os/descriptor_io.h"

namespace QIFValidation::os {

bool SpillFile::Write(const char* data, std::size_t count, int& error)
{
    if (!platform::WriteAll(fd_.get(), data, count)) {
        error = errno;
        return false;
    }
    size_ += count;
    return true;
}

long long SpillFile::Read(char* data, std::size_t count) { return platform::ReadSome(fd_.get(), data, count); }

}  // namespace QIFValidation::os
