// The invocation of the rule-check tool (xsltproc with the QIF rule-check
// stylesheet) for one document.
#ifndef ORVEL_RULECHECK_RULE_CHECK_COMMAND_H
#define ORVEL_RULECHECK_RULE_CHECK_COMMAND_H

#include <string>
#include <vector>

#include "rulecheck/check_settings.h"

namespace QIFValidation {

struct RuleCheckCommand {
    std::string program;
    std::vector<std::string> arguments;  // argv[1..]
};

// program:   toolsDir + the tool's relative path
// arguments: "--nonet", "--huge", "--nowrite", "--nomkdir", the stylesheet (qifDir + its relative
//            path), the document. The folders are joined as given, with no
//            separator added or removed. The document path is passed exactly
//            as the schema stage opened it (quotes included), so that both
//            stages read the same file; on Windows both paths lose a
//            "\\?\" prefix where the plain form names the same file
//            (os::WithoutExtendedPrefix).
//
// `linkedDocuments`: when given, the list of the library's vetted linked
// documents (linked_documents.h), passed as the stylesheet parameter
// "linked-documents" before the stylesheet. Without it the command is
// exactly the one above, and the stylesheet opens no other document.
//
// `settings`: the host's settings (check_settings.h), passed as the
// stylesheet parameter "settings" when there are any.
RuleCheckCommand MakeRuleCheckCommand(const std::string& toolsDir, const std::string& qifDir,
                                      const std::string& inputFile, const std::string* linkedDocuments = nullptr,
                                      const CheckSettings* settings = nullptr);

// xsltproc takes every argument that begins with '-' as an option, wherever
// it stands, and has no "--" to end the options; such a path is made to
// begin with the current folder instead, which names the same file.
std::string NotAnOption(const std::string& path);

}  // namespace QIFValidation

#endif
