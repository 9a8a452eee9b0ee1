#include "os/input_file.h"

#include "os/descriptor_io.h"

namespace QIFValidation::os {

InputFile::InputFile(const std::string& path) : fd_(platform::OpenForReading(path)) {}

InputFile::~InputFile() = default;

std::optional<FileIdentity> InputFile::Identity() const
{
    if (!fd_) return std::nullopt;
    return IdentityOfDescriptor(fd_.get());
}

InputFile::InputFile(InputFile&& other) noexcept = default;

long long InputFile::Read(void* buffer, std::size_t size)
{
    if (!fd_) return -1;
    return platform::ReadSome(fd_.get(), buffer, size);
}

bool IsReadableFile(const std::string& path) { return InputFile(path).IsOpen(); }

}  // namespace QIFValidation::os
