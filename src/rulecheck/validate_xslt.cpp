#include "validator/qif_validator_impl.h"

#include <string>

#include "rulecheck/execute_command.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_section.h"

namespace QIFValidation {

namespace {

// What stands in for the tool's output when the document may not be given
// to it: a format finding that says why the rule checks did not run.
constexpr char kRuleChecksRefused[] =
    "<CheckReport><CheckFormat><Error><Report>The rule checks were not run: the document declares "
    "external entities or an external DTD, which the rule-check tool would read from other "
    "files.</Report><Node>/</Node></Error></CheckFormat><CheckQuality/><CheckSemantic/></CheckReport>";

}  // namespace

xercesc::DOMElement* QIFValidatorImpl::ValidateXSLT()
{
    if (documentNamesOtherFiles) return BuildRuleCheckSection(reportDocument.get(), kRuleChecksRefused);

    const RuleCheckCommand command = MakeRuleCheckCommand(toolsDir, qifDir, inputFile);
    const std::string output = ExecuteCommand(command.program, command.arguments);
    return BuildRuleCheckSection(reportDocument.get(), output);
}

}  // namespace QIFValidation
