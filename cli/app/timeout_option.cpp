#include "timeout_option.h"

namespace qifvalidate {

namespace {

bool AllDigits(const std::string& text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits compared as numbers without converting them, so that a value of
// any length is judged exactly.
bool LessOrEqual(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

}  // namespace

std::optional<std::string> NormalizedTimeoutSeconds(const std::string& text)
{
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (!AllDigits(whole) || (point != std::string::npos && !AllDigits(fraction))) return std::nullopt;
    whole.erase(0, whole.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);

    // Milliseconds, rounded up past the third decimal so that a value just
    // above a bound counts as above it.
    std::string milliseconds = whole + (fraction + "000").substr(0, 3);
    const bool finer = fraction.size() > 3;
    milliseconds.erase(0, milliseconds.find_first_not_of('0'));
    const std::string minimum = std::to_string(kMinTimeoutMilliseconds);
    const std::string maximum = std::to_string(kMaxTimeoutMilliseconds);
    if (!finer && !LessOrEqual(minimum, milliseconds)) return std::nullopt;
    if (!LessOrEqual(milliseconds, maximum) || (finer && milliseconds == maximum)) return std::nullopt;
    if (finer && milliseconds.empty()) return std::nullopt;  // below one millisecond

    return (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace qifvalidate
