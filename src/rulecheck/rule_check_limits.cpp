#include "rulecheck/rule_check_limits.h"

#include <cstdlib>

#include "os/seconds_text.h"

namespace QIFValidation {

std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(std::string_view text)
{
    return os::ParseSeconds(text, kLongestRuleCheckTimeout);
}

os::ChildLimits RuleCheckLimits()
{
    os::ChildLimits limits{kRuleCheckTimeout, kMaxRuleCheckOutputBytes};
    if (const char* value = std::getenv(kRuleCheckTimeoutVariable)) {
        if (const std::optional<std::chrono::milliseconds> timeout = ParseTimeoutSeconds(value))
            limits.timeout = *timeout;
    }
    return limits;
}

}  // namespace QIFValidation
