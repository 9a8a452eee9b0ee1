#include "command_line.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

using qifvalidate::Action;
using qifvalidate::CommandLine;
using qifvalidate::ParseCommandLine;

// A command line that must lead to a run, with the value expected for five of its options. A new
// field belongs at the end or needs every row changed, since the rows name no fields.
struct AcceptedCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores, or gtest refuses the suite.
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string report;
    // Nothing means that no --qif-dir was given: the parser reports the absence and fills in no
    // folder. The tools folder below differs, as it is expected to hold its default already.
    std::optional<std::string> qifDir;
    std::string toolsDir;
    bool quiet;
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to gtest's base class. It is there to give the suite a name and a parameter type,
// and TEST_P and the instantiation must both use that name to be joined.
class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

// Runs once for each row, so a failing row does not hide the results of the others.
TEST_P(AcceptedCommandLine, GivesTheOptionsOfARun)
{
    const AcceptedCase& c = GetParam();
    const CommandLine parsed = ParseCommandLine(c.arguments);
    // ASSERT, not EXPECT: without a run the options have no agreed meaning, so the test stops here
    // and prints the parser's message instead of a string of misleading mismatches.
    ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
    EXPECT_EQ(parsed.options.inputFile, c.input);
    EXPECT_EQ(parsed.options.reportFile, c.report);
    // Compares two optionals: they are equal when both hold nothing or both hold the same text, so
    // a folder set where none was given fails too.
    EXPECT_EQ(parsed.options.qifDir, c.qifDir);
    EXPECT_EQ(parsed.options.toolsDir, c.toolsDir);
    EXPECT_EQ(parsed.options.quiet, c.quiet);
}

// Left without a value on purpose; it stands in the rows that give no --qif-dir.
const std::optional<std::string> kDefaultQif;
// POSIX: /usr; Windows: the folder above the test program's own.
const std::string kDefaultTools = qifvalidate::DefaultToolsDir();

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedCommandLine,
    ::testing::Values(
        AcceptedCase{
            "OperandsOnly", {"in.qif", "out.xml"}, "in.qif", "out.xml", kDefaultQif, kDefaultTools, false},
        // Without REPORT no report file is kept.
        AcceptedCase{"InputOnly", {"in.qif"}, "in.qif", "", kDefaultQif, kDefaultTools, false},
        AcceptedCase{
            "ShortReport", {"-o", "out.xml", "in.qif"}, "in.qif", "out.xml", kDefaultQif, kDefaultTools, false},
        AcceptedCase{"ShortReportAttached",
                     {"in.qif", "-oout.xml"},
                     "in.qif",
                     "out.xml",
                     kDefaultQif,
                     kDefaultTools,
                     false},
        AcceptedCase{
            "LongReport", {"--report=out.xml", "in.qif"}, "in.qif", "out.xml", kDefaultQif, kDefaultTools, false},
        AcceptedCase{"StandardInput", {"-", "out.xml"}, "-", "out.xml", kDefaultQif, kDefaultTools, false},
        AcceptedCase{"StandardInputAlone", {"-"}, "-", "", kDefaultQif, kDefaultTools, false},
        AcceptedCase{"SeparateValues",
                     {"--qif-dir", "/q", "--tools-dir", "/t", "--quiet", "in.qif", "out.xml"},
                     "in.qif",
                     "out.xml",
                     "/q",
                     "/t",
                     true},
        AcceptedCase{"AttachedValues",
                     {"--qif-dir=/q", "--tools-dir=/t", "in.qif", "out.xml"},
                     "in.qif",
                     "out.xml",
                     "/q",
                     "/t",
                     false},
        // Only the first '=' separates name and value.
        AcceptedCase{"ValueHoldsEquals",
                     {"--qif-dir=/a=b", "in.qif", "out.xml"},
                     "in.qif",
                     "out.xml",
                     "/a=b",
                     kDefaultTools,
                     false},
        AcceptedCase{"OptionsAfterOperands",
                     {"in.qif", "out.xml", "--quiet", "--tools-dir", "/t"},
                     "in.qif",
                     "out.xml",
                     kDefaultQif,
                     "/t",
                     true},
        AcceptedCase{"OptionsBetweenOperands",
                     {"in.qif", "--qif-dir", "/q", "out.xml"},
                     "in.qif",
                     "out.xml",
                     "/q",
                     kDefaultTools,
                     false},
        AcceptedCase{"LastRepetitionWins",
                     {"--qif-dir", "/a", "--qif-dir=/b", "in.qif", "out.xml"},
                     "in.qif",
                     "out.xml",
                     "/b",
                     kDefaultTools,
                     false},
        AcceptedCase{"QuietTwice",
                     {"--quiet", "--quiet", "in.qif", "out.xml"},
                     "in.qif",
                     "out.xml",
                     kDefaultQif,
                     kDefaultTools,
                     true},
        // As with getopt_long, the word after an option that takes a value
        // is that value, even when it looks like an option.
        AcceptedCase{"ValueLooksLikeAnOption",
                     {"--qif-dir", "--quiet", "in.qif", "out.xml"},
                     "in.qif",
                     "out.xml",
                     "--quiet",
                     kDefaultTools,
                     false},
        AcceptedCase{"DoubleDashEndsOptions",
                     {"--", "-in.qif", "--out.xml"},
                     "-in.qif",
                     "--out.xml",
                     kDefaultQif,
                     kDefaultTools,
                     false},
        AcceptedCase{"OptionsBeforeDoubleDashStillCount",
                     {"--quiet", "--", "--help", "out.xml"},
                     "--help",
                     "out.xml",
                     kDefaultQif,
                     kDefaultTools,
                     true},
        AcceptedCase{"SecondDoubleDashIsAnOperand",
                     {"--", "in.qif", "--"},
                     "in.qif",
                     "--",
                     kDefaultQif,
                     kDefaultTools,
                     false},
        AcceptedCase{"Utf8BytesUnchanged",
                     {"--qif-dir", "/r\xc3\xa9s dir",
                      "Pr\xc3\xbc"
                      "fteil 1.qif",
                      "Bericht \xe2\x82\xac.xml"},
                     "Pr\xc3\xbc"
                     "fteil 1.qif",
                     "Bericht \xe2\x82\xac.xml",
                     "/r\xc3\xa9s dir",
                     kDefaultTools,
                     false},
        AcceptedCase{"BlanksAndQuotesUnchanged",
                     {"a \"b\" 'c'.qif", " out.xml "},
                     "a \"b\" 'c'.qif",
                     " out.xml ",
                     kDefaultQif,
                     kDefaultTools,
                     false}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return std::string(info.param.name); });

// A command line that must not lead to a run: a usage error, or a request for help or version,
// which ends the parse without being an error.
struct RejectedCase {
    const char* name;
    std::vector<std::string> arguments;
    Action action;
    std::string error;  // the whole message for a usage error
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class RejectedCommandLine : public ::testing::TestWithParam<RejectedCase> {};

// Compares the message in full, also for help and version, so changing the wording in the parser
// means changing the rows here.
TEST_P(RejectedCommandLine, GivesNoRun)
{
    const RejectedCase& c = GetParam();
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedCommandLine,
    ::testing::Values(
        RejectedCase{"Help", {"--help"}, Action::ShowHelp, ""},
        RejectedCase{"Version", {"--version"}, Action::ShowVersion, ""},
        RejectedCase{"HelpBesideOperands", {"in.qif", "out.xml", "--help"}, Action::ShowHelp, ""},
        // Left to right, the first of help, version or an error decides.
        RejectedCase{"HelpBeforeError", {"--help", "--bogus"}, Action::ShowHelp, ""},
        RejectedCase{"VersionBeforeHelp", {"--version", "--help"}, Action::ShowVersion, ""},
        RejectedCase{
            "ErrorBeforeHelp", {"--bogus", "--help"}, Action::UsageError, "unrecognized option '--bogus'"},
        RejectedCase{"HelpAfterDoubleDashIsAnOperand",
                     {"--", "--help", "r.xml", "x"},
                     Action::UsageError,
                     "extra operand 'x'"},
        RejectedCase{"NoArguments", {}, Action::UsageError, "missing INPUT.qif"},
        RejectedCase{"OnlyOptions", {"--quiet"}, Action::UsageError, "missing INPUT.qif"},
        RejectedCase{"ReportTwice",
                     {"in.qif", "out.xml", "-o", "b.xml"},
                     Action::UsageError,
                     "REPORT.xml named twice: 'out.xml' and --report 'b.xml'"},
        RejectedCase{
            "ShortReportWithoutValue", {"in.qif", "-o"}, Action::UsageError, "option '-o' requires an argument"},
        RejectedCase{"ReportOptionWithBatch",
                     {"--report-dir", "out", "-o", "r.xml", "in.qif"},
                     Action::UsageError,
                     "option '--report' works for one document, not with --report-dir"},
        RejectedCase{"StandardInputInBatch",
                     {"--report-dir", "out", "-"},
                     Action::UsageError,
                     "'-' (standard input) is not supported with --report-dir; name a file, e.g. ./-"},
        RejectedCase{"ReportToStandardOutput",
                     {"--report=-", "in.qif"},
                     Action::UsageError,
                     "option '--report': '-' is not supported; name a file, e.g. /dev/stdout"},
        RejectedCase{
            "ThreeOperands", {"in.qif", "out.xml", "more.xml"}, Action::UsageError, "extra operand 'more.xml'"},
        RejectedCase{"UnknownLongOption",
                     {"--frobnicate", "in.qif", "out.xml"},
                     Action::UsageError,
                     "unrecognized option '--frobnicate'"},
        RejectedCase{"UnknownWithValueNamesOnlyTheOption",
                     {"--frob=1", "in.qif", "out.xml"},
                     Action::UsageError,
                     "unrecognized option '--frob'"},
        // No abbreviations and no other case: a later option must not
        // silently change what an old command line means.
        RejectedCase{
            "Abbreviation", {"--qui", "in.qif", "out.xml"}, Action::UsageError, "unrecognized option '--qui'"},
        RejectedCase{
            "OtherCase", {"--Quiet", "in.qif", "out.xml"}, Action::UsageError, "unrecognized option '--Quiet'"},
        RejectedCase{"ShortOption", {"-q", "in.qif", "out.xml"}, Action::UsageError, "unrecognized option '-q'"},
        RejectedCase{"MissingValueAtEnd",
                     {"in.qif", "out.xml", "--qif-dir"},
                     Action::UsageError,
                     "option '--qif-dir' requires an argument"},
        RejectedCase{"MissingToolsValue",
                     {"in.qif", "out.xml", "--tools-dir"},
                     Action::UsageError,
                     "option '--tools-dir' requires an argument"},
        RejectedCase{"EmptyAttachedValue",
                     {"--qif-dir=", "in.qif", "out.xml"},
                     Action::UsageError,
                     "option '--qif-dir' requires a non-empty folder"},
        RejectedCase{"EmptySeparateValue",
                     {"--tools-dir", "", "in.qif", "out.xml"},
                     Action::UsageError,
                     "option '--tools-dir' requires a non-empty folder"},
        RejectedCase{"FlagWithValue",
                     {"--quiet=yes", "in.qif", "out.xml"},
                     Action::UsageError,
                     "option '--quiet' doesn't allow an argument"},
        RejectedCase{
            "HelpWithValue", {"--help=all"}, Action::UsageError, "option '--help' doesn't allow an argument"},
        RejectedCase{"DashAsReport",
                     {"in.qif", "-"},
                     Action::UsageError,
                     "'-' (standard output) is not supported as REPORT; name a file, e.g. ./-"},
        RejectedCase{"DashAfterDoubleDash",
                     {"--", "in.qif", "-"},
                     Action::UsageError,
                     "'-' (standard output) is not supported as REPORT; name a file, e.g. ./-"},
        RejectedCase{"EmptyOperand", {"", "out.xml"}, Action::UsageError, "empty file name"},
        RejectedCase{"LinkedRootAlone",
                     {"--linked-root", "/r", "in.qif", "out.xml"},
                     Action::UsageError,
                     "option '--linked-root' needs --linked-documents"},
        RejectedCase{"EmptyLinkedRoot",
                     {"--linked-documents", "--linked-root=", "in.qif", "out.xml"},
                     Action::UsageError,
                     "option '--linked-root' requires a non-empty folder"},
        RejectedCase{"LinkedDocumentsWithValue",
                     {"--linked-documents=yes", "in.qif", "out.xml"},
                     Action::UsageError,
                     "option '--linked-documents' doesn't allow an argument"}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });

// The accepted table has no columns for these two options, so they are checked here; their
// refusals are rows of the rejected table.
TEST(LinkedDocumentsOption, IsOffUnlessGivenAndTakesAnOptionalRoot)
{
    const CommandLine plain = ParseCommandLine({"in.qif", "out.xml"});
    EXPECT_FALSE(plain.options.linkedDocuments);
    // Tests whether a value is present, not what it is: even an empty folder name would count as
    // given.
    EXPECT_FALSE(plain.options.linkedRoot);
    // The flag stands between the operands to show that it does not take "out.xml" as its value.
    const CommandLine linked = ParseCommandLine({"in.qif", "--linked-documents", "out.xml"});
    ASSERT_EQ(linked.action, Action::Run) << linked.error;
    EXPECT_TRUE(linked.options.linkedDocuments);
    EXPECT_FALSE(linked.options.linkedRoot);
    // The root comes before the flag it depends on. A parser that refused --linked-root as soon as
    // it met it would fail here, so that check has to wait until all words are read.
    const CommandLine rooted = ParseCommandLine({"--linked-root=/r", "--linked-documents", "in.qif", "out.xml"});
    ASSERT_EQ(rooted.action, Action::Run) << rooted.error;
    EXPECT_EQ(rooted.options.linkedRoot, std::optional<std::string>("/r"));
}

// The mode reaches the library as written; anything else is a usage error
// rather than a silent default.
TEST(SandboxOption, TakesRequireAutoOrOffAndNothingElse)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> mode;  // nothing: not given
        bool accepted;
    };
    const Case cases[] = {
        {{"in.qif", "out.xml"}, std::nullopt, true},
        {{"--sandbox=require", "in.qif", "out.xml"}, "require", true},
        {{"--sandbox", "auto", "in.qif", "out.xml"}, "auto", true},
        {{"in.qif", "out.xml", "--sandbox=off"}, "off", true},
        {{"--sandbox=Require", "in.qif", "out.xml"}, std::nullopt, false},
        {{"--sandbox=", "in.qif", "out.xml"}, std::nullopt, false},
        {{"--sandbox=yes", "in.qif", "out.xml"}, std::nullopt, false},
        {{"in.qif", "out.xml", "--sandbox"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const CommandLine line = ParseCommandLine(c.arguments);
        if (!c.accepted) {
            EXPECT_EQ(line.action, Action::UsageError);
            EXPECT_NE(line.error.find("--sandbox"), std::string::npos) << line.error;
            continue;
        }
        ASSERT_EQ(line.action, Action::Run) << line.error;
        EXPECT_EQ(line.options.sandbox, c.mode);
    }
}

// Holds just the timeout words; the test adds the operands. The last word must therefore be the
// value or the attached form, because the expected message is built from it.
struct TimeoutCase {
    const char* name;
    std::vector<std::string> arguments;
    // Kept as text, not as a number, so that the exact normalized spelling is compared: "2.500"
    // must come out as "2.5".
    std::optional<std::string> seconds;  // nothing: a usage error naming the value
};
// gtest finds this through the namespace of its argument, so it has to stay in the same namespace
// as TimeoutCase.
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class TimeoutOption : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutOption, GivesTheNormalizedSecondsOrAUsageError)
{
    const TimeoutCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("in.qif");
    arguments.push_back("out.xml");
    const CommandLine parsed = ParseCommandLine(arguments);
    if (c.seconds) {
        ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
        EXPECT_EQ(parsed.options.timeoutSeconds, c.seconds);
        return;
    }
    EXPECT_EQ(parsed.action, Action::UsageError);
    const std::string& value =
        c.arguments.back().rfind("--timeout=", 0) == 0 ? c.arguments.back().substr(10) : c.arguments.back();
    EXPECT_EQ(parsed.error, "option '--timeout' requires a number of seconds from 0.001 to 604800 such as 30 or "
                            "2.5, not '" +
                                value + "'");
}

// Marks a row whose value must be refused; an optional without a value sends the test to its
// second half.
const std::optional<std::string> kRefused;

INSTANTIATE_TEST_SUITE_P(
    Table, TimeoutOption,
    ::testing::Values(
        TimeoutCase{"Whole", {"--timeout", "30"}, "30"}, TimeoutCase{"Attached", {"--timeout=30"}, "30"},
        TimeoutCase{"Fraction", {"--timeout", "2.5"}, "2.5"},
        TimeoutCase{"LeadingZerosGo", {"--timeout", "007"}, "7"},
        TimeoutCase{"TrailingZerosGo", {"--timeout", "2.500"}, "2.5"},
        TimeoutCase{"ZeroFractionGoes", {"--timeout", "5.0"}, "5"},
        TimeoutCase{"Smallest", {"--timeout", "0.001"}, "0.001"},
        TimeoutCase{"JustAboveSmallest", {"--timeout", "0.0011"}, "0.0011"},
        TimeoutCase{"Largest", {"--timeout", "604800"}, "604800"},
        TimeoutCase{"LargestWithZeros", {"--timeout", "604800.000"}, "604800"},
        TimeoutCase{"LastRepetitionWins", {"--timeout", "1", "--timeout", "2"}, "2"},
        TimeoutCase{"Zero", {"--timeout", "0"}, kRefused},
        TimeoutCase{"ZeroFraction", {"--timeout", "0.000"}, kRefused},
        TimeoutCase{"BelowSmallest", {"--timeout", "0.0009"}, kRefused},
        TimeoutCase{"JustAboveLargest", {"--timeout", "604800.0001"}, kRefused},
        TimeoutCase{"FarAboveLargest", {"--timeout", "99999999999999999999999999"}, kRefused},
        TimeoutCase{"Negative", {"--timeout", "-1"}, kRefused}, TimeoutCase{"Plus", {"--timeout", "+1"}, kRefused},
        TimeoutCase{"Exponent", {"--timeout", "1e3"}, kRefused},
        TimeoutCase{"Infinity", {"--timeout", "inf"}, kRefused},
        TimeoutCase{"NotANumber", {"--timeout", "nan"}, kRefused},
        TimeoutCase{"Hex", {"--timeout", "0x10"}, kRefused}, TimeoutCase{"Comma", {"--timeout", "2,5"}, kRefused},
        TimeoutCase{"Blank", {"--timeout", " 5"}, kRefused}, TimeoutCase{"Unit", {"--timeout", "5s"}, kRefused},
        TimeoutCase{"NoWholePart", {"--timeout", ".5"}, kRefused},
        TimeoutCase{"NoFractionDigits", {"--timeout", "5."}, kRefused},
        TimeoutCase{"TwoPoints", {"--timeout", "1.2.3"}, kRefused},
        TimeoutCase{"Empty", {"--timeout="}, kRefused}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

// Cannot be a row: the table's test appends the operands, and --timeout would then take "in.qif"
// as its value. The table's tests are listed as Table/TimeoutOption, so this plain TEST can share
// the name without mixing fixtures in one suite.
TEST(TimeoutOption, MissingValueIsAUsageError)
{
    const CommandLine parsed = ParseCommandLine({"in.qif", "out.xml", "--timeout"});
    EXPECT_EQ(parsed.action, Action::UsageError);
    EXPECT_EQ(parsed.error, "option '--timeout' requires an argument");
}

TEST(TimeoutOption, NotGivenLeavesTheLibrarysOwnLimit)
{
    // The absence must stay visible to the caller; a default number filled in here would look like
    // a limit the user had asked for.
    EXPECT_EQ(ParseCommandLine({"in.qif", "out.xml"}).options.timeoutSeconds, std::nullopt);
}

TEST(HelpText, NamesEveryOptionAndTheDefaults)
{
    const std::string help = qifvalidate::HelpText("/some/resources");
    for (const char* expected :
         {"Usage: qif-validate [OPTION]... INPUT.qif [REPORT.xml]", "--qif-dir DIR", "--tools-dir DIR",
          "--timeout SECONDS", "0.001 to 604800 seconds", "-o, --report FILE", "ORVEL_QIF_RULECHECK_TIMEOUT",
          "else 600 s", "Environment:", "TMPDIR", "--sandbox MODE", "ORVEL_QIF_SANDBOX", "--quiet", "--help",
          "--version", "(default: /some/resources)"})
        EXPECT_NE(help.find(expected), std::string::npos) << expected;
    EXPECT_NE(help.find("(default: " + kDefaultTools + ")"), std::string::npos) << kDefaultTools;
    EXPECT_EQ(help.back(), '\n');
}

// What each status means, with warnings named as giving 0, and what the
// lines look like.
TEST(HelpText, ExplainsTheExitStatusesAndTheLineForms)
{
    const std::string help = qifvalidate::HelpText("/r");
    for (const char* expected :
         {"  0  the report was written; INPUT is valid against the QIF schema and has\n"
          "     no rule-check finding (schema warnings alone still give 0)\n",
          "  1  the report was written and shows schema errors, fatal errors or\n     rule-check findings\n",
          "  2  no report was written: bad usage, an unreadable file, a broken QIF\n",
          "  INPUT:LINE:COLUMN: warning|error|fatal error: MESSAGE\n",
          "  INPUT:LINE: format|quality|semantic: TEXT (CODE) [NODE PATH]\n", "at most 50 lines"})
        EXPECT_NE(help.find(expected), std::string::npos) << expected;
    EXPECT_NE(qifvalidate::HelpText("").find("(default: none, this program's location is unknown)"),
              std::string::npos);
}

TEST(VersionText, IsOneLineWithTheProgramAndPackage)
{
    const std::string version = qifvalidate::VersionText();
    // Matches at position 0 only, so the program name must open the text and a version must follow
    // the final blank.
    EXPECT_EQ(version.rfind("qif-validate (orvel_qif_validator) ", 0), 0u) << version;
    // The first line break must also be the last character, which rules out both a second line and
    // a missing line end.
    EXPECT_EQ(version.find('\n'), version.size() - 1);
}

}  // namespace
