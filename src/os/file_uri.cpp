/*
 * Builds a file URI byte by byte, copying what may stand as it is and percent-encoding the rest.
 */
#include "os/file_uri.h"

namespace QIFValidation::os {

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

#if defined(_WIN32)
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
#endif

}  // namespace

std::string FileUriOf(const std::string& realPath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    std::size_t start = 0;
#if defined(_WIN32)
    // This slash ends the empty host part; on POSIX the path's own leading slash does that.
    uri += '/';
    if (realPath.size() >= 2 && IsDriveLetter(realPath[0]) && realPath[1] == ':') {
        uri.append(realPath, 0, 2);
        start = 2;
    }
#endif
    for (std::size_t i = start; i < realPath.size(); ++i) {
        // Unsigned, since a negative char would give a negative index into hex below.
        const unsigned char c = static_cast<unsigned char>(realPath[i]);
#if defined(_WIN32)
        if (c == '\\') {
            uri += '/';
            continue;
        }
#endif
        if (IsUnreserved(c) || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // The high four bits pick the first digit, the low four the second: a blank, 0x20,
            // becomes "%20".
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace QIFValidation::os
