// Single runs that keep no report file, and documents read from standard
// input: the results reach the terminal, and nothing is left behind.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"
#include "standard_input_copy.h"

namespace {

using clitest::Lines;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::RunSetup;
using clitest::Workbench;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::WriteFile;

class TerminalOnlyRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(scratch);
        std::filesystem::create_directory(documents);
    }

    // Runs with TMPDIR pointing at a folder of the test's own, so that what
    // the run leaves there shows.
    ProcessResult Run(const std::vector<std::string>& operands, const std::string& standardInput = "")
    {
        RunSetup setup;
        setup.environment = {"TMPDIR=" + scratch, "TMP=" + scratch, "TEMP=" + scratch};
        if (!standardInput.empty()) setup.wrapper = {"/bin/sh", "-c", "exec \"$@\" < \"$0\"", standardInput};
        return RunQifValidate(bench.Arguments(operands), setup);
    }

    Workbench bench;
    std::string scratch = bench.path("scratch");
    std::string documents = bench.path("documents");
    std::string input = documents + "/part.qif";
};

TEST_F(TerminalOnlyRun, WithoutReportPrintsTheResultsAndLeavesNoFile)
{
    WriteFile(input, clitest::SchemaErrorText());
    const ProcessResult result = Run({input});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), input + " fails to validate against the QIF schema: 1 schema error") << result.err;
    EXPECT_NE(result.err.find(input + ":24:"), std::string::npos) << result.err;
    EXPECT_EQ(FolderEntries(documents), std::vector<std::string>{"part.qif"});
    EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{});
}

// -o and --report keep the report, as the REPORT operand does.
TEST_F(TerminalOnlyRun, ReportOptionWritesTheReport)
{
    WriteFile(input, clitest::CleanSampleText());
    for (const std::string& option : {std::string("-o"), std::string("--report")}) {
        const std::string report = bench.path("kept" + option + ".xml");
        const ProcessResult result = Run({input, option, report});
        EXPECT_EQ(result.status, qifvalidate::kExitClean) << option << result.err;
        EXPECT_NE(result.err.find("; report written to " + report), std::string::npos) << result.err;
        EXPECT_NE(ReadFile(report).find("<XSDValidation"), std::string::npos) << option;
    }
    EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{});
}

#if !defined(_WIN32)
TEST_F(TerminalOnlyRun, StandardInputIsNamedStdinInEveryLine)
{
    const std::string source = bench.path("source.qif");
    WriteFile(source, clitest::SchemaErrorText());
    const std::string report = bench.path("report.xml");
    const ProcessResult result = Run({"-", report}, source);
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
    for (const std::string& line : Lines(result.err)) EXPECT_EQ(line.rfind("<stdin>", 0), 0u) << line;
    EXPECT_NE(result.err.find("<stdin>:24:"), std::string::npos) << result.err;
    EXPECT_NE(ReadFile(report).find("<XSDValidation"), std::string::npos);
    EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{});
}

TEST_F(TerminalOnlyRun, EmptyStandardInputIsAFatalErrorNotAHang)
{
    const std::string source = bench.path("empty.qif");
    WriteFile(source, "");
    const ProcessResult result = Run({"-"}, source);
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
    EXPECT_NE(result.err.find("<stdin>: schema: 0 warnings, 0 errors, 1 fatal error"), std::string::npos)
        << result.err;
    EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{});
}
#endif

// The copy takes exactly `limit` bytes and refuses one more, leaving no file.
TEST(StandardInputCopy, StopsPastItsLimit)
{
    const testsupport::TempDir temp;
    struct Case {
        std::size_t size;
        bool accepted;
    };
    for (const Case c : {Case{0, true}, Case{1000, true}, Case{1001, false}, Case{200000, false}}) {
        std::FILE* in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        const std::string bytes(c.size, 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), in);
        std::rewind(in);
        const std::string copy = temp / ("copy" + std::to_string(c.size));
        const auto problem = qifvalidate::CopyStreamToFile(in, copy, 1000);
        std::fclose(in);
        EXPECT_EQ(!problem, c.accepted) << c.size;
        if (c.accepted) {
            EXPECT_EQ(ReadFile(copy), bytes);
        } else {
            EXPECT_EQ(*problem, "<stdin> holds more than 1000 bytes, the most read from standard input");
            EXPECT_FALSE(std::filesystem::exists(copy));
        }
    }
}

}  // namespace
