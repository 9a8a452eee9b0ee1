// The rule-check step with the real xsltproc (toolsDir /usr) and a small
// stylesheet of the tests' own, on the QIF sample documents.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_state.h"
#include "rulecheck_test_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using rulechecktest::ChildNodes;
using rulechecktest::StepHarness;
using rulechecktest::StepResult;
using testsupport::Attribute;
using testsupport::ChildElements;
using testsupport::NodeName;
using testsupport::TempDir;
using testsupport::TextContent;
using testsupport::WorkingDirectory;

namespace {

const std::string kToolsDir = testsupport::RealToolsDir();

// What the test stylesheet must report for a document, worked out here from
// the document itself.
struct Expected {
    std::string root;
    std::string elementCount;
    std::string idCount;
};

void CountElements(const xercesc::DOMElement* element, std::size_t& elements, std::size_t& ids)
{
    ++elements;
    if (element->hasAttribute(u"id")) ++ids;
    for (const xercesc::DOMElement* child : ChildElements(element)) CountElements(child, elements, ids);
}

Expected ExpectedFor(const std::string& document)
{
    testsupport::XmlFile file(document);
    EXPECT_TRUE(file.ok()) << document;
    Expected expected;
    if (!file.ok()) return expected;
    const std::string name = NodeName(file.root());
    expected.root = name.substr(name.find(':') + 1);
    std::size_t elements = 0;
    std::size_t ids = 0;
    CountElements(file.root(), elements, ids);
    expected.elementCount = std::to_string(elements);
    expected.idCount = std::to_string(ids);
    return expected;
}

void ExpectSectionFor(const StepResult& result, const Expected& expected)
{
    ASSERT_NE(result.section, nullptr);
    EXPECT_EQ(result.printed, "");
    const auto sections = ChildElements(result.section);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(Attribute(sections[0], "root"), expected.root);
    // The free-edge finding, the indentation and the attribute are gone.
    const auto quality = ChildNodes(sections[1]);
    ASSERT_EQ(quality.size(), 1u);
    EXPECT_EQ(sections[1]->getAttributes()->getLength(), 0u);
    EXPECT_EQ(TextContent(testsupport::Child(quality[0], "Report")),
              "Element count (T-FX-01): " + expected.elementCount);
    EXPECT_EQ(Attribute(sections[2], "ids"), expected.idCount);
}

}  // namespace

TEST(ValidateXsltWithXsltproc, ReportsEverySampleDocument)
{
    const rulechecktest::StylesheetFolder qif;
    const auto documents = testsupport::SampleDocuments();
    ASSERT_FALSE(documents.empty());
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        StepHarness harness(document, kToolsDir, qif.path());
        ExpectSectionFor(harness.Run(), ExpectedFor(document));
    }
}

// The real tool must open the very file the host named, whatever its name
// holds, and nothing in the name may run.
TEST(ValidateXsltWithXsltproc, OpensDocumentsWithAnyNameAndRunsNothingElse)
{
    const rulechecktest::StylesheetFolder qif;
    TempDir dir;
    const std::string sample =
        testsupport::SamplesDir() + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF";
    const Expected expected = ExpectedFor(sample);
    // A file name cannot hold a slash: the marker is made wherever the
    // command would run, here or in the host's working directory.
    const std::string marker = "orvel-injected-command-ran";
    const std::vector<std::string> names = {
        "two words.qif",
#if !defined(_WIN32)
        // Windows file names hold no double quote, pipe or angle bracket.
        "a\"; touch " + marker + "; \".qif",
        "semi;colon & | > .qif",
#else
        "a; touch " + marker + "; .qif",
        "semi;colon & ^ %PATH% .qif",
#endif
        "$(touch " + marker + ").qif",
        "`touch " + marker + "`.qif",
        "it's.qif",
        "Pr\xC3\xBC"
        "fung \xE4\xB8\xAD.qif",
        "100%25 done.qif",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The names are UTF-8 (MinGW's narrow paths are in the ANSI code page).
        fs::copy_file(sample, fs::u8path(dir / name));
        StepHarness harness(dir / name, kToolsDir, qif.path());
        ExpectSectionFor(harness.Run(), expected);
    }
    EXPECT_FALSE(testsupport::PathExists(dir / marker));
    EXPECT_FALSE(testsupport::PathExists(marker));
}

// Relative names as a host passes them: wrapped in quotes, or beginning with
// a dash that xsltproc would otherwise read as an option.
TEST(ValidateXsltWithXsltproc, OpensRelativeQuotedAndDashNames)
{
    const rulechecktest::StylesheetFolder qif;
    TempDir dir;
    const std::string sample =
        testsupport::SamplesDir() + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF";
    fs::copy_file(sample, dir / "-v.qif");
#if defined(_WIN32)
    // Windows file names hold no double quote: only the dash is left.
    const std::vector<std::string> inputs = {"-v.qif"};
#else
    fs::copy_file(sample, dir / "\"quoted name.qif\"");
    fs::copy_file(sample, dir / "\"-v.qif\"");
    const std::vector<std::string> inputs = {"-v.qif", "\"quoted name.qif\"", "\"-v.qif\""};
#endif
    const WorkingDirectory inDir(dir.path());
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        StepHarness harness(input, kToolsDir, qif.path());
        ExpectSectionFor(harness.Run(), ExpectedFor(sample));
    }
}

// A name wrapped in quotes is the name of the file the schema stage read;
// the tool must check that file, not the one without the quotes beside it.
TEST(ValidateXsltWithXsltproc, QuotesInANameNeverLeadToAnotherFile)
{
    ORVEL_SKIP_ON_WINDOWS("Windows file names cannot hold a double quote");
    const rulechecktest::StylesheetFolder qif;
    TempDir dir;
    const std::string clean =
        testsupport::SamplesDir() + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF";
    const std::string withFinding = testsupport::SourceDir() + "/tests/stylesheet/fixtures/edges_overused.qif";
    fs::copy_file(clean, dir / "\"x.qif\"");
    fs::copy_file(withFinding, dir / "x.qif");
    const WorkingDirectory inDir(dir.path());
    StepHarness harness("\"x.qif\"", kToolsDir, qif.path());
    ExpectSectionFor(harness.Run(), ExpectedFor(clean));
}

// xsltproc prints nothing on standard output for a document it cannot read.
TEST(ValidateXsltWithXsltproc, AMissingDocumentGivesNoRootNode)
{
    const rulechecktest::StylesheetFolder qif;
    StepHarness harness("/nonexistent/document.qif", kToolsDir, qif.path());
    const StepResult result = harness.Run();
    EXPECT_EQ(result.section, nullptr);
    EXPECT_EQ(result.printed, "No root node in xsltproc.exe");
}

TEST(ValidateXsltWithXsltproc, LeavesNoChildAndNoDescriptorBehind)
{
    ORVEL_SKIP_ON_WINDOWS(
        "counts child processes and descriptors the POSIX way; tests/windows/ checks the Windows process layer");
    const rulechecktest::StylesheetFolder qif;
    const auto documents = testsupport::SampleDocuments();
    const std::vector<int> before = rulechecktest::OpenDescriptors();
    ASSERT_TRUE(rulechecktest::HasNoChildren());
    for (std::size_t i = 0; i < documents.size() && i < 5; ++i) {
        StepHarness harness(documents[i], kToolsDir, qif.path());
        harness.Run();
    }
    StepHarness missingTool(documents.front(), "/nonexistent", qif.path());
    missingTool.Run();
    EXPECT_TRUE(rulechecktest::HasNoChildren());
    EXPECT_EQ(rulechecktest::OpenDescriptors(), before);
}
