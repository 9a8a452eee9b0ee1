#include "rulecheck/check_settings.h"

namespace QIFValidation {
bool IsCheckSettingText(const std::string& text)
{
    if (text.empty() || text.size() > kMaxCheckSettingBytes) return false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '_' && c != '+' && c != '-') return false;
    }
    return true;
}

bool CheckSettings::Set(const std::string& name, const std::string& value)
{
    if (!IsCheckSettingText(name) || !IsCheckSettingText(value)) return false;
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = value;
            return true;
        }
    }
    entries_.emplace_back(name, value);
    return true;
}

std::string CheckSettings::AsParameter() const
{
    if (entries_.empty()) return {};
    std::string text = " ";
    for (const auto& entry : entries_) text += entry.first + "=" + entry.second + " ";
    return text;
}

std::optional<unsigned> CheckSettings::MaxRecursionLevel() const
{
    for (const auto& entry : entries_) {
        if (entry.first != "MaxRecursionLevel") continue;
        const std::string& text = entry.second;
        if (text.size() > 6) return std::nullopt;
        unsigned value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    }
    return std::nullopt;
}

}  // namespace QIFValidation
