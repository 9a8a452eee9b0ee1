#include "os/file_uri.h"

#include "os/paths_platform.h"

namespace QIFValidation::os {

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string FileUriOf(const std::string& realPath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::size_t start = 0;
    std::string uri = "file://" + platform::FileUriRoot(realPath, start);
    for (std::size_t i = start; i < realPath.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(realPath[i]);
        if (platform::IsSeparator(static_cast<char>(c))) {
            uri += '/';
        } else if (IsUnreserved(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace QIFValidation::os
