#include "rulecheck/rule_check_limits.h"

#include <algorithm>
#include <limits>

#include "os/seconds_text.h"

namespace QIFValidation {

std::size_t RuleCheckOutputCap(std::size_t floor, std::optional<std::uint64_t> documentBytes)
{
    if (!documentBytes) return floor;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::size_t>::max();
    const std::uint64_t scaled = *documentBytes > kLargest / kRuleCheckOutputBytesPerDocumentByte
                                     ? kLargest
                                     : *documentBytes * kRuleCheckOutputBytesPerDocumentByte;
    return std::max(floor, static_cast<std::size_t>(scaled));
}

std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(std::string_view text)
{
    return os::ParseSeconds(text, kLongestRuleCheckTimeout);
}

}  // namespace QIFValidation
