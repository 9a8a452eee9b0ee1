#include "rulecheck/rule_check_command.h"

#include "os/resource_paths.h"

namespace QIFValidation {

std::string UnquotedDocumentPath(const std::string& inputFile)
{
    if (inputFile.size() >= 2 && inputFile.front() == '"' && inputFile.back() == '"')
        return inputFile.substr(1, inputFile.size() - 2);
    return inputFile;
}

std::string NotAnOption(const std::string& path)
{
    if (!path.empty() && path.front() == '-') return std::string(".") + os::kPathSeparator + path;
    return path;
}

RuleCheckCommand MakeRuleCheckCommand(const std::string& toolsDir, const std::string& qifDir,
                                      const std::string& inputFile)
{
    RuleCheckCommand command;
    command.program = toolsDir + os::kRuleCheckTool;
    // The document is untrusted: whatever it names (a DTD, an entity, an
    // XInclude) must not be fetched from the network.
    command.arguments.push_back("--nonet");
    command.arguments.push_back(NotAnOption(qifDir + os::kRuleCheckStylesheet));
    command.arguments.push_back(NotAnOption(UnquotedDocumentPath(inputFile)));
    return command;
}

}  // namespace QIFValidation
