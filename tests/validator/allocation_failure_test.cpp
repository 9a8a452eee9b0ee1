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

TEST_F(AllocationFailure, EveryFailurePointLeavesTheValidatorUsable)
{
    RunFolder run;
    const std::string document = run.CopySample("Plans/simplePlan.QIF", "doc.qif");
    const std::string report = run.path("report.xml");
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());

    Allocator().Reset(0);
    ASSERT_EQ(RunOnce(validator), Outcome::ReturnedTrue);
    const unsigned long total = Allocator().count();
    ASSERT_GT(total, 100u);

    // The first allocations one by one, then points spread over the run.
    std::vector<unsigned long> points;
    for (unsigned long k = 1; k <= 12; ++k) points.push_back(k);
    for (int step = 1; step < 40; ++step) points.push_back(total * step / 40);
    points.push_back(total - 1);
    points.push_back(total);

    int threw = 0;
    int failed = 0;
    for (const unsigned long point : points) {
        testsupport::WriteFile(report, "old report");
        Allocator().Reset(point);
        const Outcome outcome = RunOnce(validator);
        ASSERT_TRUE(Allocator().fired()) << "allocation " << point << " of " << total << " never came";
        if (outcome == Outcome::Threw) ++threw;
        if (outcome == Outcome::ReturnedFalse) ++failed;
        // Whatever happened, an old report is either replaced by a whole one or left alone.
        const std::string text = testsupport::ReadFile(report);
        if (text != "old report") {
            EXPECT_TRUE(ReadReport(report).parsed) << "at allocation " << point;
        }

        Allocator().Reset(0);
        EXPECT_EQ(RunOnce(validator), Outcome::ReturnedTrue) << "after a failure at allocation " << point;
        EXPECT_TRUE(ReadReport(report).parsed);
    }
    EXPECT_EQ(threw, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
