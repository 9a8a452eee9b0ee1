// The tool's output is read as a stream from memory, nothing it names is
// read, and every step is linear in its size.
#include "rulecheck/rule_check_section.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "rulecheck_test_support.h"
#include "test_support.h"

using namespace xercesc;
using rulechecktest::BuildSection;
using testsupport::StdoutCapture;
using testsupport::TempDir;

namespace {

// Each test gets its own report document. The section under test is created for that document, so
// its pointer is good only until TearDown releases it.
class RuleCheckSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Xerces has to be initialized before the DOM registry on the next line can be used.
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
    DOMElement* section = BuildSection(report, output, failure);
    EXPECT_FALSE(server.WasContacted());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(testsupport::TextContent(section).find("TOP-SECRET"), std::string::npos);
}

TEST_F(RuleCheckSection, EntityExpansionInTheOutputIsBounded)
{
    const std::string entities = testsupport::BillionLaughsDoctype("R");
    QIFValidation::RunFailure failure;
    DOMElement* section = BuildSection(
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

namespace {

const DOMElement* ChildElement(const DOMElement* parent, const char16_t* name)
{
    for (const DOMElement* child = parent->getFirstElementChild(); child; child = child->getNextElementSibling())
        if (XMLString::equals(child->getTagName(), name)) return child;
    return nullptr;
}

// The Node text of every Error child of `section`, in order, and how many
// children are not Error elements.
struct Children {
    std::vector<std::string> nodes;
    std::size_t others = 0;
};

Children ChildrenOf(const DOMElement* section)
{
    Children children;
    for (const DOMNode* child = section->getFirstChild(); child; child = child->getNextSibling()) {
        const auto* error = dynamic_cast<const DOMElement*>(child);
        if (!error || !XMLString::equals(error->getTagName(), u"Error")) {
            ++children.others;
            continue;
        }
        const DOMElement* node = ChildElement(error, u"Node");
        children.nodes.push_back(node ? testsupport::TextContent(node) : "?");
    }
    return children;
}

std::string Finding(const std::string& report, const std::string& node)
{
    return "<Error check=\"X\"><Report>" + report + "</Report><Node>" + node + "</Node></Error>\n";
}

// A result whose quality section holds `quality` findings, every tenth a
// free edge, each on its own line; the other two sections hold `others`.
std::string ManyFindings(unsigned quality, unsigned others, std::vector<std::string>& keptQuality)
{
    std::string out = "<?xml version=\"1.0\"?>\n<CheckReport>\n<CheckFormat>\n";
    for (unsigned i = 1; i <= others; ++i) out += Finding("format " + std::to_string(i), "/f" + std::to_string(i));
    out += "</CheckFormat>\n<CheckQuality>\n";
    for (unsigned i = 1; i <= quality; ++i) {
        const std::string node = "/q" + std::to_string(i);
        if (i % 10 == 0) {
            out += Finding("Free edge (G-SH-FR): id=" + std::to_string(i), node);
        } else {
            out += Finding("Unused topology: id=" + std::to_string(i), node);
            keptQuality.push_back(node);
        }
    }
    out += "</CheckQuality>\n<CheckSemantic>\n";
    for (unsigned i = 1; i <= others; ++i)
        out += Finding("semantic " + std::to_string(i), "/s" + std::to_string(i));
    return out + "</CheckSemantic>\n</CheckReport>\n";
}

std::vector<std::string> Numbered(const std::string& prefix, unsigned count)
{
    std::vector<std::string> names;
    for (unsigned i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

}  // namespace

// Copying the findings must be linear in their number: with a cost that
// grows with the square, 100,000 findings take far longer than the test's
// time limit.
TEST_F(RuleCheckSection, AHundredThousandFindingsAreAllCopiedInOrder)
{
    constexpr unsigned kQuality = 100000, kOthers = 20000;
    std::vector<std::string> kept;
    const std::string output = ManyFindings(kQuality, kOthers, kept);
    QIFValidation::RunFailure failure;
    const DOMElement* section =
        BuildSection(report, output, failure, QIFValidation::RuleCheckDeadline::After(std::chrono::hours(1)));
    EXPECT_EQ(failure.printed, "");
    ASSERT_NE(section, nullptr);

    const Children quality = ChildrenOf(ChildElement(section, u"CheckQuality"));
    EXPECT_EQ(quality.nodes, kept);
    EXPECT_EQ(quality.others, 0u) << "blank text stays out of the quality section";
    const Children format = ChildrenOf(ChildElement(section, u"CheckFormat"));
    EXPECT_EQ(format.nodes, Numbered("/f", kOthers));
    EXPECT_EQ(format.others, kOthers + 1) << "the format section is copied whole, its line breaks too";
    const Children semantic = ChildrenOf(ChildElement(section, u"CheckSemantic"));
    EXPECT_EQ(semantic.nodes, Numbered("/s", kOthers));
    EXPECT_EQ(semantic.others, kOthers + 1);
}

TEST_F(RuleCheckSection, ALinkedDocumentsHundredThousandFindingsAreAllAppendedInOrder)
{
    std::vector<std::string> unused;
    QIFValidation::RunFailure failure;
    rulechecktest::TreeBuilder tree(report);
    QIFValidation::RuleCheckSection held(tree, QIFValidation::RuleCheckSection::Layout::Held);
    ASSERT_TRUE(held.AddToolOutput(ManyFindings(10, 1, unused), failure));
    std::vector<std::string> kept;
    ASSERT_TRUE(held.AddLinkedOutput(ManyFindings(100000, 1000, kept), "linked.qif", 1, failure));
    ASSERT_TRUE(held.Finish(failure));
    EXPECT_EQ(failure.printed, "");
    const DOMElement* section = tree.TakeFirst();
    ASSERT_NE(section, nullptr);
    std::vector<std::string> expected = unused;
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(ChildrenOf(ChildElement(section, u"CheckQuality")).nodes, expected);
    std::vector<std::string> format = Numbered("/f", 1);
    const std::vector<std::string> linkedFormat = Numbered("/f", 1000);
    format.insert(format.end(), linkedFormat.begin(), linkedFormat.end());
    EXPECT_EQ(ChildrenOf(ChildElement(section, u"CheckFormat")).nodes, format);
}

// The rule-check time limit covers reading the tool's output: past it no
// section is built, and the run ends as a tool stopped at its limit does.
TEST_F(RuleCheckSection, APassedDeadlineEndsTheStageAsATimedOutTool)
{
    using QIFValidation::RuleCheckDeadline;
    const RuleCheckDeadline passed(RuleCheckDeadline::Clock::now() - std::chrono::milliseconds(1));
    const std::string small = "<CheckReport><CheckFormat/><CheckQuality/><CheckSemantic/></CheckReport>";
    std::vector<std::string> kept;
    const std::string large = ManyFindings(50000, 50000, kept);
    for (const std::string* output : {&small, &large}) {
        SCOPED_TRACE(output->size());
        QIFValidation::RunFailure failure;
        EXPECT_EQ(BuildSection(report, *output, failure, passed), nullptr);
        EXPECT_EQ(failure.printed, "popen() failed!No root node in xsltproc.exe");
        EXPECT_EQ(failure.kind, QIFValidation::FailureKind::ToolTimedOut);
    }

    QIFValidation::RunFailure failure;
    rulechecktest::TreeBuilder tree(report);
    QIFValidation::RuleCheckSection held(tree, QIFValidation::RuleCheckSection::Layout::Held);
    ASSERT_TRUE(held.AddToolOutput(small, failure));
    EXPECT_FALSE(held.AddLinkedOutput(large, "linked.qif", 1, failure, passed));
    EXPECT_EQ(failure.printed, "popen() failed!No root node in xsltproc.exe");
    EXPECT_TRUE(tree.BuiltNothing()) << "a held section reaches the report only when it is finished";

    // Writing out what linked documents' runs left held is part of the stage
    // too.
    QIFValidation::RunFailure late;
    rulechecktest::TreeBuilder lateTree(report);
    QIFValidation::RuleCheckSection complete(lateTree, QIFValidation::RuleCheckSection::Layout::Held);
    ASSERT_TRUE(complete.AddToolOutput(large, late));
    EXPECT_FALSE(complete.Finish(late, passed));
    EXPECT_EQ(late.printed, "popen() failed!No root node in xsltproc.exe");
    EXPECT_EQ(late.kind, QIFValidation::FailureKind::ToolTimedOut);
}

TEST(RuleCheckDeadline, TimeLeftForARun)
{
    using QIFValidation::RuleCheckDeadline;
    const auto now = RuleCheckDeadline::Clock::now();
    struct Case {
        const char* name;
        RuleCheckDeadline deadline;
        bool passed;
        std::chrono::milliseconds atLeast, atMost;
    };
    const Case cases[] = {
        {"no end", RuleCheckDeadline(), false, std::chrono::milliseconds::max(), std::chrono::milliseconds::max()},
        {"an hour ahead", RuleCheckDeadline(now + std::chrono::hours(1)), false, std::chrono::minutes(59),
         std::chrono::hours(1)},
        {"passed a second ago: the shortest limit", RuleCheckDeadline(now - std::chrono::seconds(1)), true,
         std::chrono::milliseconds(1), std::chrono::milliseconds(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.deadline.Passed(), c.passed);
        EXPECT_GE(c.deadline.Left(), c.atLeast);
        EXPECT_LE(c.deadline.Left(), c.atMost);
    }
}
