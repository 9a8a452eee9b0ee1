#include "validator/qif_validator_impl.h"

#include <string>

#include "rulecheck/execute_command.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_section.h"

namespace QIFValidation {

xercesc::DOMElement* QIFValidatorImpl::ValidateXSLT()
{
    const RuleCheckCommand command = MakeRuleCheckCommand(toolsDir, qifDir, inputFile);
    const std::string output = ExecuteCommand(command.program, command.arguments);
    return BuildRuleCheckSection(reportDocument.get(), output);
}

}  // namespace QIFValidation
