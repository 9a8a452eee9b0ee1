#include "rulecheck/quality_filter.h"

namespace QIFValidation {
namespace {

constexpr std::u16string_view kFreeEdgePhrase = u"Free edge (G-SH-FR):";

// The whitespace of the C locale, fixed: the units are 16-bit, and the
// runtime's isspace is neither defined above 255 nor the same in every
// locale a host might set.
constexpr bool IsWhitespaceUnit(char16_t unit)
{
    return unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r' || unit == u' ';
}

}  // namespace

void FreeEdgeWatch::Begin(std::u16string_view name)
{
    isError_ = name == u"Error";
    reports_ = 0;
    reportDepth_ = 0;
    text_.clear();
}

void FreeEdgeWatch::StartChild(std::u16string_view name, unsigned depth)
{
    if (!isError_ || name != u"Report") return;
    if (++reports_ == 1) reportDepth_ = depth;
}

void FreeEdgeWatch::EndChild(unsigned depth)
{
    if (depth == reportDepth_) reportDepth_ = 0;
}

void FreeEdgeWatch::AddText(std::u16string_view text)
{
    // Only the first Report's text can decide: with a second one the child
    // is no free edge whatever its text.
    if (reportDepth_ != 0 && reports_ == 1) text_.append(text);
}

bool FreeEdgeWatch::IsFreeEdge() const
{
    return isError_ && reports_ == 1 && text_.find(kFreeEdgePhrase) != std::u16string::npos;
}

bool IsBlankText(std::u16string_view text)
{
    for (const char16_t unit : text)
        if (!IsWhitespaceUnit(unit)) return false;
    return true;
}

}  // namespace QIFValidation
