/*
 * Turns a time limit written as decimal seconds into milliseconds in one scan from left to right,
 * and turns a limit back into text for messages. Text that does not fit the form gives the default
 * limit, not an error.
 */
#include "effective_timeout.h"

#include <algorithm>
#include <cstdlib>

#include "timeout_option.h"

namespace qifvalidate {

std::chrono::milliseconds EffectiveTimeout(const std::optional<std::string>& value)
{
    if (!value) return kLibraryDefaultTimeout;
    const std::string& text = *value;
    const long long longestSeconds = kLibraryLongestTimeout.count() / 1000;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    bool anyDigit = false;
    long long seconds = 0;  // cut at the longest as the digits come, so it cannot overflow
    while (at < text.size() && digit(text[at])) {
        anyDigit = true;
        // Once cut to 604800 the value stays there, since ten times it is cut again; the remaining
        // digits are still read, so that trailing rubbish is noticed.
        seconds = std::min(seconds * 10 + (text[at] - '0'), longestSeconds);
        ++at;
    }
    long long milliseconds = 0;
    bool finer = false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int places = 0;
        for (; at < text.size() && digit(text[at]); ++at) {
            anyDigit = true;
            if (places < 3) {
                milliseconds = milliseconds * 10 + (text[at] - '0');
                ++places;
            } else if (text[at] != '0') {
                finer = true;
            }
        }
        // Pads to three places: ".5" has read 5, which becomes 50 and then 500 ms.
        for (; places < 3; ++places) milliseconds *= 10;
    }
    if (!anyDigit || at != text.size()) return kLibraryDefaultTimeout;
    if (seconds >= longestSeconds) return kLibraryLongestTimeout;
    // "2.0001" gives 2000 + 0 + 1 = 2001 ms.
    const long long total = seconds * 1000 + milliseconds + (finer ? 1 : 0);
    if (total == 0) return kLibraryDefaultTimeout;
    return std::chrono::milliseconds(total);
}

std::chrono::milliseconds EffectiveTimeoutFromEnvironment()
{
    const char* value = std::getenv(kRuleCheckTimeoutVariable);
    return EffectiveTimeout(value ? std::optional<std::string>(value) : std::nullopt);
}

std::string SecondsText(std::chrono::milliseconds limit)
{
    const long long ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // The added 1000 keeps leading zeros: 2050 ms leaves 50, 1050 gives "050", and the result
        // is "2.05 s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + " s";
}

}  // namespace qifvalidate
