#include "validator/qif_validator_impl.h"

#include <string>

#include "os/utf8.h"
#include "rulecheck/execute_command.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_section.h"

namespace QIFValidation {

namespace {

// What stands in for the tool's output when the document may not be given
// to it: one format finding that says why the rule checks did not run. The
// reason is the library's own text, with nothing to escape.
std::string RefusedRuleChecks(const std::u16string& reason)
{
    return "<CheckReport><CheckFormat><Error><Report>" + os::Utf16ToUtf8(reason) +
           "</Report><Node>/</Node></Error></CheckFormat><CheckQuality/><CheckSemantic/></CheckReport>";
}

}  // namespace

xercesc::DOMElement* QIFValidatorImpl::ValidateXSLT()
{
    if (!ruleCheckRefusal.empty())
        return BuildRuleCheckSection(reportDocument.get(), RefusedRuleChecks(ruleCheckRefusal));

    const RuleCheckCommand command = MakeRuleCheckCommand(toolsDir, qifDir, inputFile);
    const std::string output = ExecuteCommand(command.program, command.arguments);
    return BuildRuleCheckSection(reportDocument.get(), output);
}

}  // namespace QIFValidation
