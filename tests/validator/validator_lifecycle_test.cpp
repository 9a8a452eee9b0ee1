/*
 * Checks what a validator does outside a normal single run: being built and destroyed unused,
 * outliving the strings it was given, getting empty paths, and being created repeatedly. Captured
 * output, the report file and the fake tool's run count serve as evidence of what happened.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using testsupport::StdoutCapture;
using validatortest::ReadReport;
using validatortest::RunFolder;

namespace {

TEST(ValidatorLifecycle, ConstructAndDestroyTouchesNothing)
{
    RunFolder run;
    StdoutCapture out;
    {
        QIFValidator validator(run.path("missing.qif").c_str(), run.path("report.xml").c_str(),
                               run.toolsDir().c_str(), run.qifDir().c_str());
    }
    EXPECT_EQ(out.Finish(), "");
    EXPECT_FALSE(testsupport::PathExists(run.path("report.xml")));
    EXPECT_EQ(run.ToolRuns(), 0);
}

TEST(ValidatorLifecycle, KeepsItsOwnCopiesOfThePaths)
{
    RunFolder run;
    const std::string document = run.CopySample("Plans/simplePlan.QIF", "doc.qif");
    std::string buffers[4] = {document, run.path("report.xml"), run.toolsDir(), run.qifDir()};
    QIFValidator validator(buffers[0].c_str(), buffers[1].c_str(), buffers[2].c_str(), buffers[3].c_str());
    // Overwrites the characters in place without reallocating, so the pointers passed above stay
    // valid but now spell only x's. A validator that had kept them would look for the wrong files.
    for (auto& buffer : buffers) std::memset(buffer.data(), 'x', buffer.size());
    EXPECT_TRUE(validator.Validate());
    EXPECT_TRUE(ReadReport(run.path("report.xml")).parsed);
}

TEST(ValidatorLifecycle, EmptyPathsGiveAFailedRunNotACrash)
{
    StdoutCapture out;
    QIFValidator validator("", "", "", "");
    EXPECT_FALSE(validator.Validate());
    // The missing document is a fatal error that keeps the tool away; the
    // report then cannot be written to the empty path.
    EXPECT_EQ(out.Finish(), "Failed to write to document \n");
}

TEST(ValidatorLifecycle, ManyValidatorsOneAfterAnother)
{
    RunFolder run;
    const std::string document = run.CopySample("Plans/simplePlan.QIF", "doc.qif");
    // All three share one report path, so the later ones also replace an existing report.
    for (int i = 0; i < 3; ++i) {
        QIFValidator validator(document.c_str(), run.path("r.xml").c_str(), run.toolsDir().c_str(),
                               run.qifDir().c_str());
        EXPECT_TRUE(validator.Validate());
    }
    // One tool run for each validator, none skipped or repeated.
    EXPECT_EQ(run.ToolRuns(), 3);
}

}  // namespace
