/*
 * A thin wrapper that hands the run to os::RunCollectingStdout and returns its result unaltered,
 * adding one notice on standard output for two of the ends.
 */
#include "rulecheck/execute_command.h"

#include <iostream>

namespace QIFValidation {

CommandResult ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments,
                             const CommandLimits& limits)
{
    CommandResult result = os::RunCollectingStdout(program, arguments, limits);
    if (result.end == CommandEnd::NotStarted || result.end == CommandEnd::TimedOut)
        std::cout << "popen() failed!";
    return result;
}

}  // namespace QIFValidation
