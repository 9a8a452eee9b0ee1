// The tool's output is parsed from memory and nothing it names is read.
#include "rulecheck/rule_check_section.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "test_support.h"

using namespace xercesc;
using QIFValidation::BuildRuleCheckSection;
using testsupport::StdoutCapture;
using testsupport::TempDir;

namespace {

class RuleCheckSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::EnsureXercesInitialized();
        report = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0")
                     ->createDocument(nullptr, u"qif_validation", nullptr);
    }
    void TearDown() override { report->release(); }
    DOMDocument* report = nullptr;
};

TEST_F(RuleCheckSection, NothingTheOutputNamesIsFetchedOrRead)
{
    testsupport::LoopbackListener server;
    TempDir dir;
    testsupport::WriteFile(dir / "secret.txt", "TOP-SECRET");
    const std::string output = "<?xml version=\"1.0\"?>\n<!DOCTYPE CheckReport SYSTEM \"" + server.Url("x.dtd") +
                               "\" [<!ENTITY remote SYSTEM \"" + server.Url("e") + "\"><!ENTITY local SYSTEM \"" +
                               (dir / "secret.txt") +
                               "\">]>\n<CheckReport><CheckFormat>&remote;&local;</CheckFormat>"
                               "<CheckQuality/><CheckSemantic/></CheckReport>";
    QIFValidation::RunFailure failure;
    DOMElement* section = BuildRuleCheckSection(report, output, failure);
    EXPECT_FALSE(server.WasContacted());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(testsupport::TextContent(section).find("TOP-SECRET"), std::string::npos);
}

TEST_F(RuleCheckSection, EntityExpansionInTheOutputIsBounded)
{
    const std::string entities = testsupport::BillionLaughsDoctype("R");
    QIFValidation::RunFailure failure;
    DOMElement* section = BuildRuleCheckSection(
        report, entities + "<R><CheckFormat>&a9;</CheckFormat><CheckQuality/><CheckSemantic/></R>", failure);
    const std::string printed = failure.printed;
    // The parse stops at the limit; what it kept decides, in bounded memory.
    if (section) {
        EXPECT_LT(testsupport::TextContent(section).size(), 1000000u);
    } else {
        EXPECT_FALSE(printed.empty());
    }
}

}  // namespace
