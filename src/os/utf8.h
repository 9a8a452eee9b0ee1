// UTF-8 <-> UTF-16 conversion that does not depend on the process locale.
// Paths arrive as UTF-8 bytes; the XML library speaks UTF-16.
#ifndef ORVEL_OS_UTF8_H
#define ORVEL_OS_UTF8_H

#include <string>
#include <string_view>

namespace QIFValidation::os {

// Ill-formed sequences become U+FFFD, one per offending byte, so that any
// byte string gives a usable (if lossy) 16-bit form.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace QIFValidation::os

#endif
