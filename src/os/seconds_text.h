// Reading a time limit given as text (an environment variable), the same
// way wherever one is read, so that the host and the library agree on
// what a value means.
#ifndef ORVEL_OS_SECONDS_TEXT_H
#define ORVEL_OS_SECONDS_TEXT_H

#include <chrono>
#include <optional>
#include <string_view>

namespace QIFValidation::os {

// Decimal seconds, point and fraction optional (".5", "3."); a fraction
// finer than a millisecond is rounded up to the next millisecond, and a
// value at or above `longest` is cut to it. Nothing for anything else:
// no digit, signs, blanks, exponents, other characters, or zero.
std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view text, std::chrono::seconds longest);

}  // namespace QIFValidation::os

#endif
