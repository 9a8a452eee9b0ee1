// Vetting the check set's parameters file before a run: each slip is named
// with its file and line, a sound file passes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"
#include "parameters_file_check.h"

namespace {

using qifvalidate::ParametersTextProblem;

struct ParametersCase {
    const char* name;
    std::string entries;  // the lines after the root's start tag (line 2 on)
    std::string problem;  // empty: accepted
};

void PrintTo(const ParametersCase& c, std::ostream* os) { *os << c.name; }

class ParametersText : public ::testing::TestWithParam<ParametersCase> {};

TEST_P(ParametersText, GivesItsFirstProblemWithTheLine)
{
    const ParametersCase& c = GetParam();
    const std::string text = "<CheckParameters>\n" + c.entries + "</CheckParameters>\n";
    const auto problem = ParametersTextProblem(text, "q/CheckParameters.xml");
    if (c.problem.empty())
        EXPECT_EQ(problem, std::nullopt) << *problem;
    else
        EXPECT_EQ(problem.value_or("accepted"), "q/CheckParameters.xml:" + c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParametersText,
    ::testing::Values(ParametersCase{"Sound",
                                     "<Parameter name=\"CheckFormat\"> true </Parameter>\n"
                                     "<Parameter name=\"MaxLinks\">4</Parameter>\n"
                                     "<Parameter name=\"MaxRecursionLevel\">0</Parameter>\n"
                                     "<Parameter name=\"MinLength\">.5</Parameter>\n"
                                     "<Parameter name=\"MaxDegree\">8.000</Parameter>\n"
                                     "<Check id=\"F1\">0</Check>\n"
                                     "<Severity id=\"D2\">info</Severity>\n",
                                     ""},
                      ParametersCase{"SeverityMisspelt", "<Severity id=\"F1\">fatal</Severity>\n",
                                     "2: Severity 'F1' value (fatal) is not error, warning or info"},
                      ParametersCase{"BooleanMisspelt", "<Parameter name=\"CheckQuality\">yes</Parameter>\n",
                                     "2: Parameter 'CheckQuality' value (yes) is not true or false"},
                      ParametersCase{"CheckNotBoolean", "<Check id=\"S1\">on</Check>\n",
                                     "2: Check 'S1' value (on) is not true or false"},
                      ParametersCase{"FractionWhereWholeNeeded",
                                     "<Check id=\"F1\">1</Check>\n<Parameter name=\"MaxLinks\">4.5</Parameter>\n",
                                     "3: Parameter 'MaxLinks' value (4.5) is not a whole number of at least 1"},
                      ParametersCase{"WholeBelowItsMinimum", "<Parameter name=\"MaxNumPatches\">0</Parameter>\n",
                                     "2: Parameter 'MaxNumPatches' value (0) is not a whole number of at least 1"},
                      ParametersCase{"NegativeTolerance", "<Parameter name=\"MaxGap\">-0.1</Parameter>\n",
                                     "2: Parameter 'MaxGap' value (-0.1) is not a number of at least 0"},
                      // XPath's number() reads no exponent: the stylesheet would fall
                      // back to its default.
                      ParametersCase{"ExponentIsNoNumber", "<Parameter name=\"TinyLength\">2e-2</Parameter>\n",
                                     "2: Parameter 'TinyLength' value (2e-2) is not a number of at least 0"},
                      ParametersCase{"EmptyNumber", "<Parameter name=\"MinArea\"></Parameter>\n",
                                     "2: Parameter 'MinArea' value () is not a number of at least 0"},
                      ParametersCase{"UnknownName", "<Parameter name=\"MaxLink\">4</Parameter>\n",
                                     "2: Parameter 'MaxLink' value (4) is not a known setting"},
                      ParametersCase{"UnknownElement", "\n<Setting name=\"MaxLinks\">4</Setting>\n",
                                     "3: <Setting> value (4) is not a known setting"},
                      ParametersCase{"NotWellFormed", "<Parameter name=\"MaxLinks\">4</Parametr>\n",
                                     "2: not well-formed: expected end of tag 'Parameter'"}));

TEST(ParametersText, RootMustBeCheckParameters)
{
    EXPECT_EQ(ParametersTextProblem("<?xml version=\"1.0\"?>\n<Parameters/>\n", "p.xml").value_or("accepted"),
              "p.xml:2: the root is <Parameters>, not <CheckParameters>");
}

TEST(ParametersText, ShippedFileIsSound)
{
    const std::string path = testsupport::ResourcesDir() + "/QIFCheck/CheckParameters.xml";
    EXPECT_EQ(ParametersTextProblem(testsupport::ReadFile(path), path), std::nullopt);
}

}  // namespace

namespace {

// A whole run with the project's check set whose parameters file was
// edited: status 2, the file and line named, no report, the tool not run;
// a batch checks the file once, before its first document.
TEST(ParametersFileRun, EditedFileStopsTheRunBeforeValidating)
{
    const testsupport::TempDir temp;
    const std::string qifDir = temp / "resources";
    std::filesystem::copy(testsupport::ResourcesDir(), qifDir, std::filesystem::copy_options::recursive);
    const std::string parameters = qifDir + "/QIFCheck/CheckParameters.xml";
    std::string text = testsupport::ReadFile(parameters);
    const std::string entry = "<Parameter name=\"MaxDegree\">8</Parameter>";
    const std::size_t at = text.find(entry);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, entry.size(), "<Parameter name=\"MaxDegree\">eight</Parameter>");
    testsupport::WriteFile(parameters, text);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));

    const std::string inputs = temp / "inputs";
    std::filesystem::create_directory(inputs);
    const std::string input = inputs + "/part.qif";
    testsupport::WriteFile(input, clitest::CleanSampleText());
    const std::string report = temp / "report.xml";
    const std::string reportDir = temp / "reports";
    struct RunCase {
        const char* name;
        std::vector<std::string> arguments;
    };
    const RunCase cases[] = {
        {"single", {input, report}},
        {"batch", {"--report-dir", reportDir, inputs}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--qif-dir", qifDir, "--tools-dir", testsupport::RealToolsDir()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const clitest::ProcessResult result = clitest::RunQifValidate(arguments);
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
        // The file is named as the run found it (on Windows with the folder's own separators).
        const std::string said = "CheckParameters.xml:" + std::to_string(line) +
                                 ": Parameter 'MaxDegree' value (eight) is not a whole number of at least 1\n";
        EXPECT_EQ(result.err.rfind("qif-validate: ", 0), 0u) << result.err;
        ASSERT_GE(result.err.size(), said.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - said.size()), said) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(report));
        EXPECT_FALSE(std::filesystem::exists(reportDir + "/part.xml"));
    }
}

}  // namespace
