// Escaping of text that comes from a document or a report on its way into
// the page: both are untrusted, so nothing of theirs may become markup or
// script.
#ifndef QIF_VALIDATE_HTML_TEXT_ESCAPE_H
#define QIF_VALIDATE_HTML_TEXT_ESCAPE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qifvalidate::html {

// Valid UTF-8 with every malformed sequence replaced by U+FFFD, and C0
// controls other than tab and line feed replaced too.
std::string SanitizeUtf8(std::string_view text);

// For element content and quoted attribute values: & < > " ' escaped.
std::string EscapeHtml(std::string_view text);

// A JSON string literal (quotes included) that is also safe inside a
// <script> element: < > & and U+2028/U+2029 are written as \u escapes, so
// no "</script>" or "<!--" can appear.
std::string JsonString(std::string_view text);

// At most `maxBytes` bytes of `text`, cut at a UTF-8 character boundary,
// with "…" appended when something was cut.
std::string CutText(std::string_view text, std::size_t maxBytes);

std::string Base64(const void* data, std::size_t size);

}  // namespace qifvalidate::html

#endif
