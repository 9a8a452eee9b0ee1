// The rule-check tool's argument vector, built from the validator's paths.
#include "rulecheck/rule_check_command.h"

#include <gtest/gtest.h>

using QIFValidation::MakeRuleCheckCommand;

namespace {

// The layout under the folders, in the platform's form: Windows starts
// <tools dir>\bin\xsltproc.exe, and the library joins with backslashes.
#if defined(_WIN32)
const std::string kTool = "\\bin\\xsltproc.exe";
const std::string kStylesheet = "\\QIFCheck\\Check.xsl";
const std::string kHere = ".\\";
#else
const std::string kTool = "/bin/xsltproc";
const std::string kStylesheet = "/QIFCheck/Check.xsl";
const std::string kHere = "./";
#endif

}  // namespace

TEST(RuleCheckCommand, StartsXsltprocUnderToolsDirWithoutNetworkOnStylesheetAndDocument)
{
    const auto command = MakeRuleCheckCommand("/opt/tools", "/opt/qif", "/data/part.qif");
    EXPECT_EQ(command.program, "/opt/tools" + kTool);
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"--nonet", "--huge", "--nowrite", "--nomkdir", "/opt/qif" + kStylesheet, "/data/part.qif"}));
}

// The folders are joined as the host gave them: blanks stay (no shell splits
// them), and no separator is added or removed.
TEST(RuleCheckCommand, JoinsTheFoldersAsGiven)
{
    struct Case {
        const char* toolsDir;
        const char* qifDir;
        std::string program;
        std::string stylesheet;
    };
    const Case cases[] = {
        {"/opt/my tools", "/opt/q i f", "/opt/my tools" + kTool, "/opt/q i f" + kStylesheet},
        {"/opt/tools/", "/opt/qif/", "/opt/tools/" + kTool, "/opt/qif/" + kStylesheet},
        {"relative", "res", "relative" + kTool, "res" + kStylesheet},
        {"$(x);`y`", "\"q\"", "$(x);`y`" + kTool, "\"q\"" + kStylesheet},
        // A folder that xsltproc would take for an option.
        {"-tools", "-qif", "-tools" + kTool, kHere + "-qif" + kStylesheet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolsDir);
        const auto command = MakeRuleCheckCommand(c.toolsDir, c.qifDir, "d.qif");
        EXPECT_EQ(command.program, c.program);
        ASSERT_EQ(command.arguments.size(), 6u);
        EXPECT_EQ(command.arguments[4], c.stylesheet);
    }
}

TEST(RuleCheckCommand, PassesTheDocumentPathAsTheToolMustSeeIt)
{
    struct Case {
        const char* inputFile;
        std::string argument;
    };
    const Case cases[] = {
        {"part.qif", "part.qif"},
        {"/data/my part.qif", "/data/my part.qif"},
        // Quotes are part of the name: the schema stage opened the file
        // with them, so the tool must get the same name, never another file.
        {"\"/data/my part.qif\"", "\"/data/my part.qif\""},
        {"\"\"", "\"\""},
        {"\"a\"b\"", "\"a\"b\""},
        {"\"/data/open.qif", "\"/data/open.qif"},
        {"/data/close.qif\"", "/data/close.qif\""},
        {"\"", "\""},
        {"a\"b\".qif", "a\"b\".qif"},
        {"", ""},
        {"$(rm -rf x);`y` 'z'.qif", "$(rm -rf x);`y` 'z'.qif"},
        // Options to xsltproc otherwise, or standard input for "-".
        {"-v.qif", kHere + "-v.qif"},
        {"--output", kHere + "--output"},
        {"-", kHere + "-"},
        {"\"-v.qif\"", "\"-v.qif\""},
        {"/data/-v.qif", "/data/-v.qif"},
        {"x-y.qif", "x-y.qif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputFile);
        const auto command = MakeRuleCheckCommand("/t", "/q", c.inputFile);
        ASSERT_EQ(command.arguments.size(), 6u);
        EXPECT_EQ(command.arguments[5], c.argument);
    }
}
