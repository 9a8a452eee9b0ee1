// Settings of the rule checks that a host gives for one validator, on top of
// CheckParameters.xml: a parameter by its name (MaxLinks), a check's switch
// as Check.ID (Check.Q10) and a check's severity as Severity.ID. They reach
// the stylesheet as one parameter, "settings", which the project's check set
// reads before its parameters file; a check set that does not declare it
// ignores them.
#ifndef ORVEL_RULECHECK_CHECK_SETTINGS_H
#define ORVEL_RULECHECK_CHECK_SETTINGS_H

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QIFValidation {

// The longest name or value taken; far above any setting of the set.
inline constexpr std::size_t kMaxCheckSettingBytes = 64;

// Whether `text` may be a setting's name or value: 1 to
// kMaxCheckSettingBytes ASCII letters, digits, '.', '_', '+' or '-'.
bool IsCheckSettingText(const std::string& text);

class CheckSettings {
public:
    // Keeps the setting, replacing an earlier one of the same name. False,
    // and nothing kept, for an empty or overlong name or value, or one with
    // a character other than ASCII letters, digits, '.', '_', '+' and '-':
    // the stylesheet parameter is a list split at blanks and quoted as an
    // XPath literal, which such text could break.
    bool Set(const std::string& name, const std::string& value);

    bool Empty() const { return entries_.empty(); }
    // In the order first set.
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
    // " name=value name=value " in the order first set; "" when empty.
    std::string AsParameter() const;
    // The value of MaxRecursionLevel when it is set and a whole number.
    std::optional<unsigned> MaxRecursionLevel() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace QIFValidation

#endif
