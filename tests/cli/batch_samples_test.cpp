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
