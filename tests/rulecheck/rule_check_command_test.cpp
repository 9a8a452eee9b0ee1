// The rule-check tool's argument vector, built from the validator's paths.
#include "rulecheck/rule_check_command.h"

#include <gtest/gtest.h>

using QIFValidation::MakeRuleCheckCommand;

TEST(RuleCheckCommand, StartsXsltprocUnderToolsDirWithoutNetworkOnStylesheetAndDocument)
{
    const auto command = MakeRuleCheckCommand("/opt/tools", "/opt/qif", "/data/part.qif");
    EXPECT_EQ(command.program, "/opt/tools/bin/xsltproc");
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"--nonet", "--huge", "/opt/qif/QIFCheck/Check.xsl", "/data/part.qif"}));
}

// The folders are joined as the host gave them: blanks stay (no shell splits
// them), and no separator is added or removed.
TEST(RuleCheckCommand, JoinsTheFoldersAsGiven)
{
    struct Case {
        const char* toolsDir;
        const char* qifDir;
        const char* program;
        const char* stylesheet;
    };
    const Case cases[] = {
        {"/opt/my tools", "/opt/q i f", "/opt/my tools/bin/xsltproc", "/opt/q i f/QIFCheck/Check.xsl"},
        {"/opt/tools/", "/opt/qif/", "/opt/tools//bin/xsltproc", "/opt/qif//QIFCheck/Check.xsl"},
        {"relative", "res", "relative/bin/xsltproc", "res/QIFCheck/Check.xsl"},
        {"$(x);`y`", "\"q\"", "$(x);`y`/bin/xsltproc", "\"q\"/QIFCheck/Check.xsl"},
        // A folder that xsltproc would take for an option.
        {"-tools", "-qif", "-tools/bin/xsltproc", "./-qif/QIFCheck/Check.xsl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolsDir);
        const auto command = MakeRuleCheckCommand(c.toolsDir, c.qifDir, "d.qif");
        EXPECT_EQ(command.program, c.program);
        ASSERT_EQ(command.arguments.size(), 4u);
        EXPECT_EQ(command.arguments[2], c.stylesheet);
    }
}

TEST(RuleCheckCommand, PassesTheDocumentPathAsTheToolMustSeeIt)
{
    struct Case {
        const char* inputFile;
        const char* argument;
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
        {"-v.qif", "./-v.qif"},
        {"--output", "./--output"},
        {"-", "./-"},
        {"\"-v.qif\"", "\"-v.qif\""},
        {"/data/-v.qif", "/data/-v.qif"},
        {"x-y.qif", "x-y.qif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputFile);
        const auto command = MakeRuleCheckCommand("/t", "/q", c.inputFile);
        ASSERT_EQ(command.arguments.size(), 4u);
        EXPECT_EQ(command.arguments[3], c.argument);
    }
}
