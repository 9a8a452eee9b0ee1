// Conversion of the XML library's UTF-16 text to UTF-8 for printing.
#ifndef QIF_VALIDATE_XML_TEXT_H
#define QIF_VALIDATE_XML_TEXT_H

#include <string>

#include <xercesc/util/TransService.hpp>

namespace qifvalidate {

// Always UTF-8, whatever the process's locale: the summary is printed next
// to UTF-8 file names.
inline std::string ToUtf8(const XMLCh* text)
{
    if (!text || !*text) return {};
    xercesc::TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

}  // namespace qifvalidate

#endif
