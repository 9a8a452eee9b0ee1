#include "rulecheck/rule_check_limits.h"

#include "os/seconds_text.h"

namespace QIFValidation {

std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(std::string_view text)
{
    return os::ParseSeconds(text, kLongestRuleCheckTimeout);
}

}  // namespace QIFValidation
