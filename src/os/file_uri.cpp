#include "os/file_uri.h"

#include <cctype>

#include "os/paths_platform.h"

namespace QIFValidation::os {

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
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

bool IsRemoteLocation(const std::string& location)
{
    const std::size_t colon = location.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(location[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    std::string scheme = location.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "file";
}

std::string PercentDecoded(const std::string& text)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string FromUrlPath(std::string path)
{
    path.erase(0, platform::UrlPathPrefixLength(path));
    return path;
}

}  // namespace QIFValidation::os
