#include "rulecheck/execute_command.h"

namespace QIFValidation {

CommandResult ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments,
                             const CommandLimits& limits, RunFailure& failure)
{
    CommandResult result = os::RunCollectingStdout(program, arguments, limits);
    if (result.end == CommandEnd::NotStarted) failure.Note(FailureKind::ToolNotStarted, kToolNotStartedText);
    if (result.end == CommandEnd::TimedOut) failure.Note(FailureKind::ToolTimedOut, kToolNotStartedText);
    return result;
}

}  // namespace QIFValidation
