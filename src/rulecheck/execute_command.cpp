#include "rulecheck/execute_command.h"

#include <iostream>
#include <optional>
#include <utility>

#include "os/process.h"

namespace QIFValidation {

std::string ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments)
{
    std::optional<std::string> output = os::RunCollectingStdout(program, arguments);
    if (!output) {
        std::cout << "popen() failed!";
        return std::string();
    }
    return std::move(*output);
}

}  // namespace QIFValidation
