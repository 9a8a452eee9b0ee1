// Runs in which the XML library's allocator fails at chosen points: the
// failure must end the run as a reported failure (never an exception through
// the library's boundary), leak nothing, and leave the validator usable for
// the next run.
//
// This program installs its allocator before the XML library is first
// initialised, so it must not share a process with other tests.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "QIFValidator.h"
#include "process_state.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using validatortest::ReadReport;
using validatortest::RunFolder;

namespace {

// Counts allocations and fails the one whose number is armed.
class FailingMemoryManager : public xercesc::MemoryManager {
public:
    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
    void* allocate(XMLSize_t size) override
    {
        ++count_;
        if (failAt_ != 0 && count_ == failAt_) {
            failAt_ = 0;
            throw xercesc::OutOfMemoryException();
        }
        void* memory = std::malloc(size ? size : 1);
        if (!memory) throw xercesc::OutOfMemoryException();
        return memory;
    }
    void deallocate(void* p) override { std::free(p); }

    void Reset(unsigned long failAt)
    {
        count_ = 0;
        failAt_ = failAt;
    }
    unsigned long count() const { return count_; }
    bool fired() const { return failAt_ == 0; }

private:
    unsigned long count_ = 0;
    unsigned long failAt_ = 0;
};

FailingMemoryManager& Allocator()
{
    static FailingMemoryManager manager;
    return manager;
}

class AllocationFailure : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                              &Allocator());
    }
};

enum class Outcome { Threw, ReturnedFalse, ReturnedTrue };

Outcome RunOnce(QIFValidator& validator)
{
    testsupport::StdoutCapture quiet;
    try {
        return validator.Validate() ? Outcome::ReturnedTrue : Outcome::ReturnedFalse;
    } catch (...) {
        return Outcome::Threw;
    }
}

// The allocation points of one run, the first ones one by one and then
// points spread over the whole run.
std::vector<unsigned long> FailurePoints(unsigned long total)
{
    std::vector<unsigned long> points;
    for (unsigned long k = 1; k <= 12; ++k) points.push_back(k);
    for (int step = 1; step < 30; ++step) points.push_back(total * step / 30);
    points.push_back(total - 1);
    points.push_back(total);
    return points;
}

struct Tally {
    int threw = 0;
    int failed = 0;
};

// Fails allocation `point` of a run, then checks the report and that the
// next run succeeds.
void FailOneRun(QIFValidator& validator, const std::string& report, unsigned long point, unsigned long total,
                Tally& tally)
{
    testsupport::WriteFile(report, "old report");
    Allocator().Reset(point);
    const Outcome outcome = RunOnce(validator);
    ASSERT_TRUE(Allocator().fired()) << "allocation " << point << " of " << total << " never came";
    if (outcome == Outcome::Threw) ++tally.threw;
    if (outcome == Outcome::ReturnedFalse) ++tally.failed;
    // Whatever happened, an old report is either replaced by a whole one or left alone.
    const std::string text = testsupport::ReadFile(report);
    if (text != "old report") {
        EXPECT_TRUE(ReadReport(report).parsed) << "at allocation " << point;
    }
    Allocator().Reset(0);
    EXPECT_EQ(RunOnce(validator), Outcome::ReturnedTrue) << "after a failure at allocation " << point;
    EXPECT_TRUE(ReadReport(report).parsed);
}

// A run on a qif dir seen before uses the compiled schema set it kept.
TEST_F(AllocationFailure, EveryFailurePointOfARunWithTheKeptSchemaSet)
{
    RunFolder run;
    const std::string document = run.CopySample("Plans/simplePlan.QIF", "doc.qif");
    const std::string report = run.path("report.xml");
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    Allocator().Reset(0);
    ASSERT_EQ(RunOnce(validator), Outcome::ReturnedTrue);
    Allocator().Reset(0);
    ASSERT_EQ(RunOnce(validator), Outcome::ReturnedTrue);
    const unsigned long total = Allocator().count();
    ASSERT_GT(total, 100u);

    Tally tally;
    for (const unsigned long point : FailurePoints(total)) FailOneRun(validator, report, point, total, tally);
    EXPECT_EQ(tally.threw, 0);
    EXPECT_GT(tally.failed, 0);
}

// A run that compiles the schema set itself. The cache is off for this: a
// test that
// compiled a new set per failure point would have to retire old sets during
// the run, and the XML library's grammar destructors allocate and cannot
// survive a failure there (they are noexcept), which no caller can prevent.
TEST_F(AllocationFailure, EveryFailurePointOfARunThatCompilesTheSchemaSet)
{
    const testsupport::ScopedEnvironment noCache("ORVEL_QIF_SCHEMA_CACHE", "0");
    unsigned long total = 0;
    {
        RunFolder run;
        const std::string document = run.CopySample("Plans/simplePlan.QIF", "doc.qif");
        QIFValidator validator(document.c_str(), run.path("report.xml").c_str(), run.toolsDir().c_str(),
                               run.qifDir().c_str());
        Allocator().Reset(0);
        ASSERT_EQ(RunOnce(validator), Outcome::ReturnedTrue);
        total = Allocator().count();
    }
    Tally tally;
    for (const unsigned long point : FailurePoints(total)) {
        RunFolder run;  // a qif dir of its own: the run compiles the set
        const std::string document = run.CopySample("Plans/simplePlan.QIF", "doc.qif");
        const std::string report = run.path("report.xml");
        QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
        FailOneRun(validator, report, point, total, tally);
    }
    EXPECT_EQ(tally.threw, 0);
    EXPECT_GT(tally.failed, 0);
}

}  // namespace
