#include "rulecheck/execute_command.h"

#include <iostream>
#include <utility>

namespace QIFValidation {

CommandResult ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments,
                             const CommandLimits& limits)
{
    CommandResult result = os::RunCollectingStdout(program, arguments, limits);
    if (result.end == CommandEnd::NotStarted || result.end == CommandEnd::TimedOut)
        std::cout << "popen() failed!";
    return result;
}

std::string ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments)
{
    CommandResult result = ExecuteCommand(program, arguments, RuleCheckLimits());
    if (result.end != CommandEnd::Exited) return std::string();
    return std::move(result.output);
}

}  // namespace QIFValidation
