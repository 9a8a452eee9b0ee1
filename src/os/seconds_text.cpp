#include "os/seconds_text.h"

#include <algorithm>

namespace QIFValidation::os {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view text, std::chrono::seconds longest)
{
    const long long longestSeconds = longest.count();
    std::size_t at = 0;
    bool anyDigit = false;
    // Cut at the longest limit while the digits come in, so that no number
    // of digits can overflow.
    long long seconds = 0;
    while (at < text.size() && IsDigit(text[at])) {
        anyDigit = true;
        seconds = std::min(seconds * 10 + (text[at] - '0'), longestSeconds);
        ++at;
    }
    long long milliseconds = 0;
    bool finerThanMilliseconds = false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int places = 0;
        while (at < text.size() && IsDigit(text[at])) {
            anyDigit = true;
            if (places < 3) {
                milliseconds = milliseconds * 10 + (text[at] - '0');
                ++places;
            } else if (text[at] != '0') {
                finerThanMilliseconds = true;
            }
            ++at;
        }
        for (; places < 3; ++places) milliseconds *= 10;
    }
    if (!anyDigit || at != text.size()) return std::nullopt;
    if (seconds >= longestSeconds) return std::chrono::milliseconds(longest);
    const long long total = seconds * 1000 + milliseconds + (finerThanMilliseconds ? 1 : 0);
    if (total == 0) return std::nullopt;
    return std::chrono::milliseconds(total);
}

}  // namespace QIFValidation::os
