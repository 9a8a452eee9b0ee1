// The confinement every run of the rule-check tool gets, and how a host
// asks that the rule checks run confined or not at all.
#ifndef ORVEL_RULECHECK_RULE_CHECK_SANDBOX_H
#define ORVEL_RULECHECK_RULE_CHECK_SANDBOX_H

#include <string>
#include <vector>

#include "os/sandbox.h"

namespace QIFValidation {

// "require": the rule checks run confined or not at all. "off": the tool
// runs unconfined, for a host whose tool needs files the sandbox does not
// allow (its libraries in a folder of their own). Unset or any other
// value: confined where the system can, unconfined where it cannot.
inline constexpr char kSandboxVariable[] = "ORVEL_QIF_SANDBOX";

enum class SandboxMode { Off, WhereAvailable, Required };

// A value of kSandboxVariable (or of --sandbox) read as a mode.
SandboxMode SandboxModeFrom(const std::string& value);

// What one run of the tool may read: the stylesheet folder (the folder of
// the stylesheet, with everything below it), the document, and the vetted
// linked documents its list names.
struct RuleCheckReads {
    std::string program;
    std::string stylesheetFolder;
    std::string document;
    std::vector<std::string> linkedDocuments;
};

// Prepares `sandbox` for the run. Empty when the tool may run: confined,
// or unconfined because the system has no sandbox and `mode` allows that
// (the sandbox then stays unprepared). Otherwise the reason the rule
// checks are not run, for the report: the system has no sandbox and one is
// required, or the sandbox could not be made for these paths (fail
// closed: a tool that should be confined never runs unconfined).
std::u16string ConfineRuleCheckRun(os::ToolSandbox& sandbox, const RuleCheckReads& reads, SandboxMode mode);

}  // namespace QIFValidation

#endif
