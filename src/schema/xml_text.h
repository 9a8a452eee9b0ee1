// Small helpers for the XML library's 16-bit text.
#ifndef ORVEL_SCHEMA_XML_TEXT_H
#define ORVEL_SCHEMA_XML_TEXT_H

#include <cstdint>
#include <string>
#include <type_traits>

#include <xercesc/util/XercesDefs.hpp>

namespace QIFValidation {

static_assert(std::is_same_v<XMLCh, char16_t>, "the XML library must use char16_t for XMLCh");

// An unsigned number as decimal digits: "0" for zero, no sign, no grouping.
inline std::u16string DecimalText(std::uint64_t value)
{
    char16_t digits[24];
    std::size_t at = sizeof digits / sizeof digits[0];
    do {
        digits[--at] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::u16string(digits + at, digits + sizeof digits / sizeof digits[0]);
}

}  // namespace QIFValidation

#endif
