// qif-validate's rule-check options (--fail-on, --disable, --enable,
// --param, --max-depth) in whole runs with the real schema set, check set
// and tool, on samples whose findings have known severities: check_car has
// an F2 error and two X-EX-SELF infos, check_lesson4_pol one Q4 warning.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using clitest::ProcessResult;
using clitest::RunQifValidate;

std::string Sample(const std::string& name)
{
    return testsupport::SamplesDir() + "/SampleXSLTCheckInstanceFiles/" + name;
}

// The real rule-check tool: on Windows the build's qif-validate.exe has no
// xsltproc.exe beside it.
std::vector<std::string> WithTools(std::vector<std::string> arguments)
{
#if defined(_WIN32)
    arguments.insert(arguments.begin(), {"--tools-dir", testsupport::RealToolsDir()});
#endif
    return arguments;
}

// The check ids of the report's findings, in report order.
std::vector<std::string> FindingChecks(const std::string& report)
{
    std::vector<std::string> checks;
    const testsupport::XmlFile file(report);
    if (!file.ok()) return {"no report"};
    const auto* rules = testsupport::Child(file.root(), "XSLTValidation");
    for (const char* section : {"CheckFormat", "CheckQuality", "CheckSemantic"})
        for (const auto* error : testsupport::ChildElements(testsupport::Child(rules, section), "Error"))
            checks.push_back(testsupport::Attribute(error, "check") + ":" +
                             testsupport::Attribute(error, "severity"));
    return checks;
}

struct OptionCase {
    const char* name;
    const char* sample;
    std::vector<std::string> options;
    int status;
    std::vector<std::string> findings;  // check:severity in report order
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class RuleCheckOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RuleCheckOptions, DecideTheFindingsAndTheStatus)
{
    const OptionCase& c = GetParam();
    testsupport::TempDir temp;
    const std::string report = temp / "report.xml";
    std::vector<std::string> arguments = c.options;
    arguments.push_back(Sample(c.sample));
    arguments.push_back(report);
    const ProcessResult result = RunQifValidate(WithTools(arguments));
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(FindingChecks(report), c.findings) << result.err;
}

const char* const kCar = "check_car.QIF";
const char* const kPolyline = "check_lesson4_pol.QIF";
const std::vector<std::string> kCarFindings{"F2:error", "X-EX-SELF:info", "X-EX-SELF:info"};

INSTANTIATE_TEST_SUITE_P(
    Table, RuleCheckOptions,
    ::testing::Values(
        OptionCase{"ErrorFailsByDefault", kCar, {}, qifvalidate::kExitProblems, kCarFindings},
        OptionCase{"WarningFailsByDefault", kPolyline, {}, qifvalidate::kExitProblems, {"Q4:warning"}},
        OptionCase{"InfoAloneNeverFailsByDefault",
                   kCar,
                   {"--disable", "F2"},
                   qifvalidate::kExitClean,
                   {"X-EX-SELF:info", "X-EX-SELF:info"}},
        OptionCase{"FailOnInfo",
                   kCar,
                   {"--disable", "F2", "--fail-on", "info"},
                   qifvalidate::kExitProblems,
                   {"X-EX-SELF:info", "X-EX-SELF:info"}},
        OptionCase{"FailOnErrorPassesAWarning",
                   kPolyline,
                   {"--fail-on", "error"},
                   qifvalidate::kExitClean,
                   {"Q4:warning"}},
        OptionCase{"FailOnErrorFailsAnError", kCar, {"--fail-on=error"}, qifvalidate::kExitProblems, kCarFindings},
        OptionCase{"FailOnNever", kCar, {"--fail-on", "never"}, qifvalidate::kExitClean, kCarFindings},
        OptionCase{"DisableAList", kCar, {"--disable", "F2,X-EX-SELF"}, qifvalidate::kExitClean, {}},
        OptionCase{"LaterOptionWins",
                   kCar,
                   {"--disable", "F2", "--enable", "F2"},
                   qifvalidate::kExitProblems,
                   kCarFindings},
        OptionCase{"SeverityByParam",
                   kCar,
                   {"--param", "Severity.F2=warning", "--fail-on", "error"},
                   qifvalidate::kExitClean,
                   {"F2:warning", "X-EX-SELF:info", "X-EX-SELF:info"}},
        OptionCase{"ThresholdByParam", kPolyline, {"--param", "MaxNumSegments=206"}, qifvalidate::kExitClean, {}},
        OptionCase{"ThresholdJustBelow",
                   kPolyline,
                   {"--param=MaxNumSegments=205"},
                   qifvalidate::kExitProblems,
                   {"Q4:warning"}},
        OptionCase{"SectionSwitchByParam", kCar, {"--param", "CheckFormat=false"}, qifvalidate::kExitClean, {}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    const char* message;  // part of the one line on standard error
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedRuleCheckOption : public ::testing::TestWithParam<RefusalCase> {};

// Nothing is validated and no report is written: the run stops before.
TEST_P(RefusedRuleCheckOption, StopsWithTwoAndSaysWhich)
{
    const RefusalCase& c = GetParam();
    testsupport::TempDir temp;
    const std::string report = temp / "report.xml";
    std::vector<std::string> arguments = c.options;
    arguments.push_back(Sample(kCar));
    arguments.push_back(report);
    const ProcessResult result = RunQifValidate(WithTools(arguments));
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(testsupport::PathExists(report));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRuleCheckOption,
    ::testing::Values(
        RefusalCase{"UnknownParameter", {"--param", "MaxEdges=3"}, "--param MaxEdges: no such parameter"},
        RefusalCase{"NotAWholeNumber",
                    {"--param", "MaxLinks=4.5"},
                    "MaxLinks=4.5: the value is a whole number of at least 1"},
        RefusalCase{
            "CountOfZero", {"--param", "MaxLinks=0"}, "MaxLinks=0: the value is a whole number of at least 1"},
        RefusalCase{"NegativeNumber", {"--param", "TinyLength=-1"}, "TinyLength=-1: the value is a number"},
        RefusalCase{"ExponentTheToolCannotRead", {"--param", "KnotTolerance=1e-9"}, "KnotTolerance=1e-9"},
        RefusalCase{"NotASwitch", {"--param", "CheckQuality=yes"}, "CheckQuality=yes: the value is true or false"},
        RefusalCase{"NotASeverity", {"--param", "Severity.F2=fatal"}, "a severity is error, warning or info"},
        RefusalCase{"SeverityOfNoCheck", {"--param", "Severity.Z9=info"}, "'Z9' is not a check"},
        RefusalCase{"DisableNoCheck", {"--disable", "F2,Z9"}, "--disable Z9: no such check"},
        RefusalCase{"EnableNoCheck", {"--enable", "G-SH-FR"}, "--enable G-SH-FR: no such check"},
        RefusalCase{"LinkedSwitchHasItsOwnOption", {"--param", "CheckLinkedDocuments=true"}, "--linked-documents"},
        RefusalCase{"TextTheToolCouldMisread", {"--param", "MaxLinks=4 5"}, "names and values are 1 to 64"},
        RefusalCase{"NoEquals", {"--param", "MaxLinks"}, "requires NAME=VALUE"},
        RefusalCase{"EmptyId", {"--disable", "F2,,F6"}, "requires check ids separated by commas"},
        RefusalCase{"BadDepth", {"--max-depth", "-1"}, "'--max-depth' requires a whole number"},
        RefusalCase{"BadPolicy", {"--fail-on", "warnings"}, "error, warning, info or never"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A batch's worker processes run with the same settings as the batch.
TEST(RuleCheckOptionsInABatch, ReachEveryWorker)
{
    testsupport::TempDir temp;
    const std::string inputs = temp / "in";
    std::filesystem::create_directory(inputs);
    std::vector<std::string> names;
    for (const char* name : {"a.qif", "b.qif", "c.qif"}) {
        testsupport::WriteFile(inputs + "/" + name, testsupport::ReadFile(Sample(kCar)));
        names.push_back(name);
    }
    const ProcessResult result =
        RunQifValidate(WithTools({"--report-dir", temp / "out", "--jobs", "3", "--disable", "X-EX-SELF", "--param",
                                  "Severity.F2=info", inputs}));
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err;
    for (const std::string& name : names)
        EXPECT_EQ(FindingChecks(temp / ("out/" + name + ".xml")), (std::vector<std::string>{"F2:info"})) << name;
}

}  // namespace
