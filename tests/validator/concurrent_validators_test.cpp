// Several validators, each on its own thread, validating at once through the
// real schema set and the real rule-check tool.
//
// Each test must be the first thing in its process to use the XML library:
// that is when the library starts Xerces, whose own start is not safe for
// two threads at once. CTest runs each test of this program in a process of
// its own (a Windows build runs a few per process, so only the first of each
// is cold there), and no test validates on the main thread before its
// threads start.
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "test_support.h"

using QIFValidation::QIFValidator;

namespace {

constexpr int kThreads = 8;

// Samples of different sizes and kinds, so that the threads' runs overlap
// in different stages.
const char* const kSamples[] = {
    "Plans/simplePlan.QIF",
    "Results/QIF_Results_Sample.QIF",
    "Rules/docRules.QIF",
    "QIFwidget/WIDGET_QIF_PLAN.QIF",
    "SampleXSLTCheckInstanceFiles/check_car.QIF",
};

// Lets every thread go at the same moment.
class StartLine {
public:
    explicit StartLine(int runners) : waiting_(runners) {}
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0) {
            ready_.notify_all();
            return;
        }
        ready_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int waiting_;
};

struct Job {
    std::string document;
    std::string report;
    std::unique_ptr<QIFValidator> validator;
};

class ConcurrentValidators : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 0; t < kThreads; ++t) {
            Job job;
            job.document = testsupport::SamplesDir() + "/" + kSamples[t % std::size(kSamples)];
            ASSERT_TRUE(testsupport::PathExists(job.document)) << job.document;
            job.report = dir_ / ("report-" + std::to_string(t) + ".xml");
            const std::string tools = testsupport::RealToolsDir();
            const std::string qif = testsupport::ResourcesDir();
            job.validator = std::make_unique<QIFValidator>(job.document.c_str(), job.report.c_str(), tools.c_str(),
                                                           qif.c_str());
            jobs_.push_back(std::move(job));
        }
    }

    // Every validator runs once, all at the same moment; true for each
    // run that wrote its report.
    std::vector<bool> RunAllAtOnce()
    {
        std::vector<char> written(jobs_.size(), 0);
        StartLine start(static_cast<int>(jobs_.size()));
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < jobs_.size(); ++t) {
            threads.emplace_back([&, t] {
                start.Wait();
                written[t] = jobs_[t].validator->Validate() ? 1 : 0;
            });
        }
        for (std::thread& thread : threads) thread.join();
        return std::vector<bool>(written.begin(), written.end());
    }

    // The reports the threads wrote, then each validator run again alone
    // on this thread: the reports must be the same.
    void ExpectSameAsAlone()
    {
        std::vector<std::string> together;
        for (const Job& job : jobs_) together.push_back(testsupport::ReadFile(job.report));
        for (std::size_t t = 0; t < jobs_.size(); ++t) {
            ASSERT_TRUE(jobs_[t].validator->Validate()) << jobs_[t].document;
            EXPECT_EQ(together[t], testsupport::ReadFile(jobs_[t].report)) << jobs_[t].document;
        }
    }

    testsupport::TempDir dir_;
    std::vector<Job> jobs_;
};

// The first runs of the process: the XML library is started by one of the
// threads while the others wait for it.
TEST_F(ConcurrentValidators, FirstRunsOfTheProcessOnManyThreads)
{
    const std::vector<bool> written = RunAllAtOnce();
    for (std::size_t t = 0; t < written.size(); ++t) EXPECT_TRUE(written[t]) << jobs_[t].document;
    ExpectSameAsAlone();
}

// Runs that reuse the objects and the kept schema set, all at once again
// and again; each validator's reports stay those of a run alone.
TEST_F(ConcurrentValidators, RepeatedRunsOnManyThreads)
{
    for (int round = 0; round < 3; ++round) {
        const std::vector<bool> written = RunAllAtOnce();
        for (std::size_t t = 0; t < written.size(); ++t)
            EXPECT_TRUE(written[t]) << "round " << round << ", " << jobs_[t].document;
    }
    ExpectSameAsAlone();
}

// Validators made and destroyed on the threads themselves, while others run.
TEST_F(ConcurrentValidators, ValidatorsMadeAndDestroyedOnTheThreads)
{
    std::vector<std::string> reports(jobs_.size());
    std::atomic<int> failures{0};
    StartLine start(static_cast<int>(jobs_.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < jobs_.size(); ++t) {
        threads.emplace_back([&, t] {
            start.Wait();
            for (int round = 0; round < 2; ++round) {
                const std::string tools = testsupport::RealToolsDir();
                const std::string qif = testsupport::ResourcesDir();
                QIFValidator validator(jobs_[t].document.c_str(), jobs_[t].report.c_str(), tools.c_str(),
                                       qif.c_str());
                if (!validator.Validate()) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    ExpectSameAsAlone();
}

}  // namespace
