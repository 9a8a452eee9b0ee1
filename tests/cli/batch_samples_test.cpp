// The shared QIF samples as one batch with the real rule checks: every
// report the same as a single run's, and the JUnit and SARIF files read by
// real consumers.
#include <algorithm>
#include <deque>
#include <sstream>
#include <memory>

#include <gtest/gtest.h>

#include "batch_test_support.h"
#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using clitest::BackgroundRun;
using clitest::Lines;
using testsupport::ReadFile;

// Below the samples folder: "Results/x.QIF" (Windows: "Results\x.QIF").
std::string Relative(const std::string& sample) { return sample.substr(testsupport::SamplesDir().size() + 1); }

// One file name for a sample's single-run report.
std::string Flat(const std::string& sample)
{
    std::string flat = Relative(sample);
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::replace(flat.begin(), flat.end(), '\\', '_');
    return flat;
}

// The real rule-check tool: the build's qif-validate.exe has no
// xsltproc.exe beside it, so Windows names the cross-built one.
std::vector<std::string> Tools(std::vector<std::string> arguments)
{
#if defined(_WIN32)
    arguments.insert(arguments.begin(), {"--tools-dir", testsupport::RealToolsDir()});
#endif
    return arguments;
}

class BatchSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        temp_ = new testsupport::TempDir;
        batch_ = new clitest::ProcessResult(clitest::RunQifValidate(
            Tools({"--report-dir", *temp_ / "batch", "--jobs", "4", "--junit", *temp_ / "junit.xml", "--sarif",
                   *temp_ / "log.sarif", testsupport::SamplesDir()})));
    }
    static void TearDownTestSuite()
    {
        delete batch_;
        delete temp_;
    }

    static testsupport::TempDir* temp_;
    static clitest::ProcessResult* batch_;
};

testsupport::TempDir* BatchSamples::temp_ = nullptr;
clitest::ProcessResult* BatchSamples::batch_ = nullptr;

// The lines a batch printed, sorted (each document's block comes when it
// ends), with its report folder `reportDir` made one name, without the closing
// line's time.
std::vector<std::string> SortedLines(const std::string& text, const std::string& reportDir)
{
    std::vector<std::string> lines = Lines(text);
    if (!lines.empty()) lines.back() = lines.back().substr(0, lines.back().rfind(" in "));
    for (std::string& line : lines)
        for (auto at = line.find(reportDir); at != std::string::npos; at = line.find(reportDir, at))
            line.replace(at, reportDir.size(), "REPORTS");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Workers keep their compiled schema set from one document to the next;
// a single run compiles its own. The reports must not differ by a byte.
TEST_F(BatchSamples, EveryReportEqualsASingleRunsReport)
{
    const std::vector<std::string> samples = testsupport::SampleDocuments();
    ASSERT_FALSE(samples.empty());
    EXPECT_LE(batch_->status, qifvalidate::kExitProblems) << batch_->err;
    batchtest::MakeDirs(*temp_ / "single");

    // Eight single runs at a time, to keep the test short.
    std::deque<std::pair<std::string, std::unique_ptr<BackgroundRun>>> running;
    const auto finishOne = [&] {
        auto& [sample, run] = running.front();
        const clitest::ProcessResult result = run->Wait();
        const std::string name = Relative(sample);
        EXPECT_LE(result.status, qifvalidate::kExitProblems) << name << result.err;
        EXPECT_EQ(ReadFile(*temp_ / "batch/" + name + ".xml"),
                  ReadFile(*temp_ / "single/" + Flat(sample) + ".xml"))
            << name;
        running.pop_front();
    };
    for (const std::string& sample : samples) {
        running.emplace_back(sample, std::make_unique<BackgroundRun>(
                                         Tools({"--quiet", sample, *temp_ / "single/" + Flat(sample) + ".xml"})));
        if (running.size() == 8) finishOne();
    }
    while (!running.empty()) finishOne();

    const std::vector<std::string> lines = Lines(batch_->err);
    ASSERT_GE(lines.size(), 2u);
    std::istringstream row(lines[lines.size() - 2]);
    std::size_t files = 0;
    std::size_t valid = 0;
    std::size_t findings = 0;
    std::size_t failedToValidate = 0;
    std::size_t failedToRun = 0;
    row >> files >> valid >> findings >> failedToValidate >> failedToRun;
    EXPECT_EQ(files, samples.size()) << batch_->err;
    EXPECT_EQ(failedToRun, 0u) << batch_->err;
}

// POSIX workers forked from the batch share the schema set it loaded;
// workers started as the program again load their own. Nothing they write
// or print may differ.
TEST_F(BatchSamples, ForkedAndStartedWorkersGiveTheSameBatch)
{
    ORVEL_SKIP_ON_WINDOWS("Windows workers are always started anew");
    clitest::RunSetup started;
    started.environment.push_back("ORVEL_QIF_BATCH_WORKERS=spawn");
    const clitest::ProcessResult again = clitest::RunQifValidate(
        {"--report-dir", *temp_ / "started", "--jobs", "4", testsupport::SamplesDir()}, started);
    EXPECT_EQ(again.status, batch_->status) << again.err;
    const std::vector<std::string> reports = batchtest::FilesBelow(*temp_ / "batch");
    ASSERT_EQ(reports.size(), testsupport::SampleDocuments().size());
    EXPECT_EQ(batchtest::FilesBelow(*temp_ / "started"), reports);
    for (const std::string& report : reports)
        EXPECT_EQ(ReadFile(*temp_ / "started/" + report), ReadFile(*temp_ / "batch/" + report)) << report;
    EXPECT_EQ(again.out, batch_->out);
    EXPECT_EQ(SortedLines(again.err, *temp_ / "started"), SortedLines(batch_->err, *temp_ / "batch"));
}

TEST_F(BatchSamples, JUnitReaderSeesOneCasePerSample)
{
    const std::string missing = batchtest::JUnitReaderMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const batchtest::ScriptResult read = batchtest::RunChecker("junit_reader_check.py", {*temp_ / "junit.xml"});
    ASSERT_EQ(read.status, 0) << read.output;
    const std::vector<std::string> lines = Lines(read.output);
    const std::size_t samples = testsupport::SampleDocuments().size();
    ASSERT_EQ(lines.size(), 1 + samples) << read.output;
    EXPECT_EQ(lines[0].rfind("suite qif-validate tests=" + std::to_string(samples) + " ", 0), 0u);
    // check_car's findings come with the file and the line.
    bool carFailure = false;
    for (const std::string& line : lines)
        carFailure =
            carFailure || (line.find("check_car.QIF: failure: " + testsupport::SamplesDir()) != std::string::npos);
    EXPECT_TRUE(carFailure) << read.output;
}

TEST_F(BatchSamples, SarifLogMatchesTheSchema)
{
    const std::string missing = batchtest::SarifValidatorMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const batchtest::ScriptResult check =
        batchtest::RunChecker("sarif_schema_check.py", {batchtest::SarifSchemaPath(), *temp_ / "log.sarif"});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(ReadFile(*temp_ / "log.sarif").find("check_car.QIF"), std::string::npos);
}

}  // namespace
