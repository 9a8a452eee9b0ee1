#include "rulecheck/rule_check_command.h"

#include "os/paths.h"
#include "os/resource_paths.h"

namespace QIFValidation {

std::string NotAnOption(const std::string& path)
{
    if (!path.empty() && path.front() == '-') return std::string(".") + os::kPathSeparator + path;
    return path;
}

RuleCheckCommand MakeRuleCheckCommand(const std::string& toolsDir, const std::string& qifDir,
                                      const std::string& inputFile, const std::string* linkedDocuments,
                                      const CheckSettings* settings)
{
    RuleCheckCommand command;
    command.program = toolsDir + os::kRuleCheckTool;
    // The document is untrusted: whatever it names (a DTD, an entity, an
    // XInclude) must not be fetched from the network.
    command.arguments.push_back("--nonet");
    // Real point clouds hold text nodes and attribute values beyond
    // libxml2's default limits. Lifting them is safe only because a
    // document reaches the tool after the schema stage has read it to its
    // end within the validator's own limits (entities, depth, attributes).
    command.arguments.push_back("--huge");
    // The tool writes nothing but its standard output: a stylesheet that
    // asks for a file (exsl:document) or a folder is refused by the tool
    // itself, and by the sandbox beneath it.
    command.arguments.push_back("--nowrite");
    command.arguments.push_back("--nomkdir");
    if (linkedDocuments) {
        // Plain ASCII without quotes (percent-encoded URIs, status words):
        // xsltproc quotes the value as an XPath string literal.
        command.arguments.push_back("--stringparam");
        command.arguments.push_back("linked-documents");
        command.arguments.push_back(*linkedDocuments);
    }
    if (settings && !settings->Empty()) {
        // Letters, digits and . _ + - only (CheckSettings::Set).
        command.arguments.push_back("--stringparam");
        command.arguments.push_back("settings");
        command.arguments.push_back(settings->AsParameter());
    }
    // The tool turns a stylesheet path into a URI to resolve its includes
    // against, and the "\\?\" form makes a URI that names nothing: both
    // paths go in their plain form where it names the same file.
    command.arguments.push_back(NotAnOption(os::WithoutExtendedPrefix(qifDir + os::kRuleCheckStylesheet)));
    command.arguments.push_back(NotAnOption(os::WithoutExtendedPrefix(inputFile)));
    return command;
}

}  // namespace QIFValidation
