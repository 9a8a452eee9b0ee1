// Real point clouds hold text and attribute values far beyond libxml2's
// default limits; such documents are rule-checked, not refused.
#include <string>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using testsupport::StdoutCapture;
using validatortest::ReadReport;

// Replaces two parts of a sample plan with a text node of just over 50 MiB and an attribute of 12
// MiB, runs the real xsltproc on it, and reads the report back to see that the rule checks ran and
// that the only error is the schema's.
TEST(LargeContent, AFiftyMegabyteTextNodeAndATwelveMegabyteAttributeAreRuleChecked)
{
    if (!testsupport::PathExists(testsupport::ResourcesDir() + "/QIFCheck/Check.xsl") ||
        !testsupport::PathExists(testsupport::RealXsltproc()))
        GTEST_SKIP() << "needs the assembled resources and xsltproc";
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/Plans/simplePlan.QIF");
    std::string points;
    // Each pass adds 14 characters, so the loop stops at most 13 past 50 MiB; the spare MiB means
    // the string never has to reallocate.
    points.reserve(51u << 20);
    while (points.size() < (50u << 20)) points += "1.25 2.5 3.75 ";
    // 28 is the length of the whole sought element. If the sample loses that name, find returns
    // npos and replace throws.
    text.replace(text.find("<Name>SOLIDWORKS 2016</Name>"), 28, "<Name>" + points + "</Name>");
    // An attribute the schema does not declare: one schema error, no more.
    text.replace(text.find("<Name>Origin International"), 6,
                 "<Name Note=\"" + std::string(12u << 20, 'x') + "\">");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "cloud.qif", text);

    StdoutCapture out;
    QIFValidator validator((dir / "cloud.qif").c_str(), (dir / "report.xml").c_str(), testsupport::RealToolsDir().c_str(),
                           testsupport::ResourcesDir().c_str());
    EXPECT_TRUE(validator.Validate());
    EXPECT_EQ(out.Finish(), "");
    const auto counts = ReadReport(dir / "report.xml");
    ASSERT_TRUE(counts.parsed);
    EXPECT_TRUE(counts.hasRuleCheckSection);
    EXPECT_EQ(counts.errors, "1");
    EXPECT_EQ(counts.fatalErrors, "0");
    EXPECT_EQ(testsupport::ReadFile(dir / "report.xml").find("were not run"), std::string::npos);
}
