// The rule-check tool's argument vector, built from the validator's paths.
#include "rulecheck/rule_check_command.h"

#include <gtest/gtest.h>

#include "test_support.h"

using QIFValidation::MakeRuleCheckCommand;
using testsupport::InCurrentFolder;
using testsupport::StylesheetIn;
using testsupport::ToolProgram;

TEST(RuleCheckCommand, StartsXsltprocUnderToolsDirWithoutNetworkOnStylesheetAndDocument)
{
    const auto command = MakeRuleCheckCommand("/opt/tools", "/opt/qif", "/data/part.qif");
    EXPECT_EQ(command.program, ToolProgram("/opt/tools"));
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"--nonet", "--huge", "--nowrite", "--nomkdir",
                                                           StylesheetIn("/opt/qif"), "/data/part.qif"}));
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
        {"/opt/my tools", "/opt/q i f", ToolProgram("/opt/my tools"), StylesheetIn("/opt/q i f")},
        {"/opt/tools/", "/opt/qif/", ToolProgram("/opt/tools/"), StylesheetIn("/opt/qif/")},
        {"relative", "res", ToolProgram("relative"), StylesheetIn("res")},
        {"$(x);`y`", "\"q\"", ToolProgram("$(x);`y`"), StylesheetIn("\"q\"")},
        // A folder that xsltproc would take for an option.
        {"-tools", "-qif", ToolProgram("-tools"), StylesheetIn(InCurrentFolder("-qif"))},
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
        {"-v.qif", InCurrentFolder("-v.qif")},
        {"--output", InCurrentFolder("--output")},
        {"-", InCurrentFolder("-")},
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

// The host's settings reach the stylesheet as one parameter before it, in
// the order set, a later value of a name in the first one's place; none,
// and the command is the plain one.
TEST(RuleCheckCommand, HostSettingsAreOneStylesheetParameter)
{
    QIFValidation::CheckSettings settings;
    const auto plain = MakeRuleCheckCommand("/t", "/q", "d.qif", nullptr, &settings);
    EXPECT_EQ(plain.arguments.size(), 6u);
    ASSERT_TRUE(settings.Set("MaxLinks", "5"));
    ASSERT_TRUE(settings.Set("Check.X-REF", "false"));
    ASSERT_TRUE(settings.Set("MaxLinks", "6"));
    const auto command = MakeRuleCheckCommand("/t", "/q", "d.qif", nullptr, &settings);
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"--nonet", "--huge", "--nowrite", "--nomkdir", "--stringparam", "settings",
                                        " MaxLinks=6 Check.X-REF=false ", StylesheetIn("/q"), "d.qif"}));
}

// Text that would end the list's item or the XPath literal it is quoted
// in, or that is empty or past the length limit, is refused and not kept.
TEST(CheckSettings, RefusesTextThatCouldBreakTheParameter)
{
    const std::string longest(QIFValidation::kMaxCheckSettingBytes, 'a');
    struct Case {
        std::string name;
        std::string value;
        bool taken;
    };
    const Case cases[] = {
        {"MaxLinks", "5", true},
        {"Severity.F2", "info", true},
        {"KnotTolerance", "0.000000001", true},
        {"X_Y+Z-1", "-1", true},
        {longest, longest, true},
        {longest + "a", "1", false},
        {"MaxLinks", longest + "a", false},
        {"", "1", false},
        {"MaxLinks", "", false},
        {"MaxLinks", "4 5", false},
        {"MaxLinks", "4'", false},
        {"Max\"Links", "4", false},
        {"MaxLinks", "4=5", false},
        {"MaxLinks", "\xc3\xa9", false},
        {"MaxLinks", "4\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.value);
        QIFValidation::CheckSettings settings;
        EXPECT_EQ(settings.Set(c.name, c.value), c.taken);
        EXPECT_EQ(settings.Empty(), !c.taken);
    }
}

TEST(CheckSettings, MaxRecursionLevelOnlyAsAWholeNumber)
{
    const std::pair<const char*, std::optional<unsigned>> cases[] = {
        {"0", 0u},          {"2", 2u}, {"999999", 999999u}, {"1000000", std::nullopt}, {"1.5", std::nullopt},
        {"x", std::nullopt}};
    for (const auto& c : cases) {
        QIFValidation::CheckSettings settings;
        ASSERT_TRUE(settings.Set("MaxRecursionLevel", c.first));
        EXPECT_EQ(settings.MaxRecursionLevel(), c.second) << c.first;
    }
    EXPECT_EQ(QIFValidation::CheckSettings().MaxRecursionLevel(), std::nullopt);
}
