#include "effective_timeout.h"

#include <cstdlib>

#include "os/seconds_text.h"
#include "timeout_option.h"

namespace qifvalidate {

std::chrono::milliseconds EffectiveTimeout(const std::optional<std::string>& value)
{
    if (!value) return kLibraryDefaultTimeout;
    const auto longest = std::chrono::duration_cast<std::chrono::seconds>(kLibraryLongestTimeout);
    return QIFValidation::os::ParseSeconds(*value, longest).value_or(kLibraryDefaultTimeout);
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
