#include "os/real_path.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace QIFValidation::os {

RealPath RealPathOf(const std::string& path)
{
    RealPath result;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        result.lookup = (errno == ENOENT || errno == ENOTDIR) ? PathLookup::Missing : PathLookup::Unreadable;
        return result;
    }
    result.lookup = PathLookup::Found;
    result.path = real.get();
    return result;
}

bool IsOnAnotherHost(const std::string&) { return false; }

bool FitsPlainFileName(const std::string&) { return true; }

}  // namespace QIFValidation::os
