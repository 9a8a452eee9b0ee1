#include "batch_escape.h"

#include <cstdint>

namespace qifvalidate {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Decodes one UTF-8 sequence at `text[i]`; its length, 0 when it is no
// well-formed sequence.
std::size_t SequenceAt(const std::string& text, std::size_t i, std::uint32_t& code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool AllowedInXml(std::uint32_t code)
{
    if (code < 0x20) return code == 0x9 || code == 0xA || code == 0xD;
    return code != 0xFFFE && code != 0xFFFF;
}

template <typename Escape>
std::string Transformed(const std::string& text, Escape escape)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = SequenceAt(text, i, code);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        escape(out, code, text.substr(i, length));
        i += length;
    }
    return out;
}

std::string Xml(const std::string& text, bool attribute)
{
    return Transformed(text, [attribute](std::string& out, std::uint32_t code, const std::string& bytes) {
        if (!AllowedInXml(code)) {
            out += kReplacement;
            return;
        }
        switch (code) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '"': out += "&quot;"; return;
        case '\t': out += attribute ? "&#9;" : "\t"; return;
        case '\n': out += attribute ? "&#10;" : "\n"; return;
        // A bare carriage return would reach a reader as a line feed.
        case '\r': out += "&#13;"; return;
        default: out += bytes;
        }
    });
}

}  // namespace

std::string ValidUtf8(const std::string& text)
{
    return Transformed(text, [](std::string& out, std::uint32_t, const std::string& bytes) { out += bytes; });
}

std::string XmlText(const std::string& text) { return Xml(text, false); }

std::string XmlAttribute(const std::string& text) { return Xml(text, true); }

std::string JsonString(const std::string& text)
{
    return Transformed(text, [](std::string& out, std::uint32_t code, const std::string& bytes) {
        static constexpr const char kHex[] = "0123456789abcdef";
        switch (code) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
        }
        if (code < 0x20 || code == 0x7F) {
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
            return;
        }
        out += bytes;
    });
}

namespace {

std::string Disarmed(const std::string& text, bool keepLineFeeds)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' && keepLineFeeds) {
            out += '\n';
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string TerminalText(const std::string& text) { return Disarmed(text, true); }

std::string TerminalName(const std::string& text) { return Disarmed(text, false); }

bool IsAbsoluteForUri(const std::string& path)
{
#if defined(_WIN32)
    // "C:\x" (also "C:/x"); "\x" on the working drive has no drive to name.
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
#else
    return !path.empty() && path[0] == '/';
#endif
}

std::string PathUri(const std::string& path)
{
    static constexpr const char kHex[] = "0123456789ABCDEF";
#if defined(_WIN32)
    // file:///C:/x/y: forward slashes, the drive's colon kept.
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    std::string out = IsAbsoluteForUri(path) ? "file:///" + slashed.substr(0, 2) : "";
    const std::string rest = IsAbsoluteForUri(path) ? slashed.substr(2) : slashed;
#else
    std::string out = IsAbsoluteForUri(path) ? "file://" : "";
    const std::string& rest = path;
#endif
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace qifvalidate
