// The rule-check settings of the command line (--disable, --enable, --param,
// --max-depth), vetted against the check set's parameters file before any
// document is read, and handed to the library as typed settings.
#ifndef QIF_VALIDATE_CHECK_OPTIONS_H
#define QIF_VALIDATE_CHECK_OPTIONS_H

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qifvalidate {

// One setting as the library takes it: "MaxLinks"="5", "Check.Q10"="false",
// "Severity.Q10"="info". In command-line order; a later one of the same
// name wins.
using CheckSetting = std::pair<std::string, std::string>;

// What a parameters file offers: its Parameter names and the check ids that
// it gives a switch or a severity.
struct ParameterNames {
    std::set<std::string> parameters;
    std::set<std::string> checks;
};

// Reads QIFCheck/CheckParameters.xml below qifDir. Error text (one line)
// when it cannot be read as XML with a CheckParameters root.
std::optional<std::string> ReadParameterNames(const std::string& qifDir, ParameterNames& names);

// The same for the file's text in memory, named `name` in messages.
std::optional<std::string> ParseParameterNames(const std::string& text, const std::string& name,
                                               ParameterNames& names);

// Why the setting cannot be used (unknown name, bad value), one line naming
// the option's text; nothing when it can.
std::optional<std::string> SettingProblem(const CheckSetting& setting, const ParameterNames& names);

// The first problem of the settings against qifDir's parameters file; none
// without settings (the file is then not read).
std::optional<std::string> VetCheckSettings(const std::string& qifDir, const std::vector<CheckSetting>& settings);

}  // namespace qifvalidate

#endif
