// The schema stage on real QIF documents and on broken copies of them.
#include <algorithm>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "schema_fixture.h"
#include "test_support.h"

using schematest::EditedSample;
using schematest::LineOf;
using schematest::RunSchemaStage;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char* kPlan = "Plans/simplePlan.QIF";

class SampleDocument : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleDocument, IsValidAgainstTheShippedSchemaSet)
{
    const auto result = RunSchemaStage(GetParam(), testsupport::SchemaDir());
    EXPECT_EQ(result.total(), 0u) << result.Describe();
    // Compares the serialized form exactly: an empty list appears as a self-closed element with a
    // count of zero.
    EXPECT_NE(result.sectionXml.find("<Warnings count=\"0\"/><Errors count=\"0\"/><FatalErrors count=\"0\"/>"),
              std::string::npos)
        << result.sectionXml;
}

INSTANTIATE_TEST_SUITE_P(AllSamples, SampleDocument, ::testing::ValuesIn(testsupport::SampleDocuments()),
                         [](const auto& info) {
                             // Keeps the folder in the name, so files of the same name in
                             // different folders stay distinct, as GoogleTest requires. It allows
                             // only letters, digits and underscores here, so Plans/simplePlan.QIF
                             // becomes Plans_simplePlan_QIF.
                             std::string name = info.param.substr(testsupport::SamplesDir().size() + 1);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The suite above runs on whatever files are found, so a sample that is not picked up would drop
// out without a failure. This count has to change along with the samples.
TEST(SampleDocuments, AllFiftyEightAreFound) { EXPECT_EQ(testsupport::SampleDocuments().size(), 58u); }

// Column just past `marker` on its line (the parser reports positions after
// the markup it has just read).
std::uint64_t ColumnAfter(const std::string& text, const std::string& marker)
{
    const std::size_t at = text.find(marker);
    // On the first line rfind returns npos, and adding 1 wraps it to 0, which is the right line
    // start.
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    // In the line "<a><b>" the marker "<b>" begins at offset 3 and is 3 long, so the result is 3 +
    // 3 + 1 = 7, one past its last character. Offsets are bytes, so the line must be ASCII up to
    // the marker.
    return at + marker.size() - lineStart + 1;
}

// Selects the list in which the diagnostic is expected.
enum class Kind { Error, Fatal };

// One edit of the plan and the single diagnostic it must cause. The first occurrence of
// positionMarker in the edited text is the one used, so it has to be the place that is meant.
struct BrokenCase {
    const char* name;
    const char* from;
    const char* to;
    Kind kind;
    const char* positionMarker;  // the diagnostic stands just past this text
    const char* messagePart;
    int columnShift = 0;  // where the parser reports a position inside the marker
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenDocument : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDocument, ReportsOneDiagnosticAtTheRightPlace)
{
    const BrokenCase& c = GetParam();
    TempDir dir;
    const std::string text = EditedSample(kPlan, c.from, c.to);
    WriteFile(dir / "broken.qif", text);

    const auto result = RunSchemaStage(dir / "broken.qif", testsupport::SchemaDir());
    const auto& list = c.kind == Kind::Error ? result.errors : result.fatalErrors;
    ASSERT_EQ(list.size(), 1u) << result.Describe();
    // The list chosen by kind holds one entry; this also rules out extra diagnostics of the other
    // kinds.
    EXPECT_EQ(result.total(), 1u) << result.Describe();
    EXPECT_EQ(list[0].line, LineOf(text, c.positionMarker));
    // A negative shift is converted to unsigned and wraps, and the sum wraps back to the intended
    // column.
    EXPECT_EQ(list[0].column, ColumnAfter(text, c.positionMarker) + c.columnShift);
    EXPECT_NE(list[0].message.find(c.messagePart), std::string::npos) << list[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDocument,
    ::testing::Values(
        // A required element missing is noticed when the parent's content ends.
        BrokenCase{"MissingRequiredElement", "<QPId>bb3b9be1-0bae-4c03-932f-39f68fd50305</QPId>", "", Kind::Error,
                   "</QIFDocument>", "is not allowed for content model"},
        BrokenCase{"BadEnumerationValue", "<StandardsOrganizationEnum>ASME<", "<StandardsOrganizationEnum>ASMEX<",
                   Kind::Error, "ASMEX</StandardsOrganizationEnum>", "value 'ASMEX' not in enumeration"},
        // Identity constraints are checked when their scope element ends.
        BrokenCase{"BrokenKeyref", "<DatumDefinitionId>42</DatumDefinitionId>",
                   "<DatumDefinitionId>4242</DatumDefinitionId>", Kind::Error, "</QIFDocument>",
                   "identity constraint key for element 'QIFDocument' not found"},
        BrokenCase{"UndeclaredAttribute", "<QPId>", "<QPId bogus=\"1\">", Kind::Error, "<QPId bogus=\"1\">",
                   "attribute 'bogus' is not declared for element 'QPId'"},
        BrokenCase{"MismatchedEndTag", "</Version>", "</Versio>", Kind::Fatal, "</Versio>",
                   "expected end of tag 'Version'", -7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchemaStage, ReportsErrorsInDocumentOrder)
{
    TempDir dir;
    std::string text = EditedSample(kPlan, "<StandardsOrganizationEnum>ASME<", "<StandardsOrganizationEnum>XX<");
    // 24 is the length of the replaced text, including the "<" that begins the end tag.
    text.replace(text.find("<PrecedenceEnum>PRIMARY<"), 24, "<PrecedenceEnum>FIRST<");
    WriteFile(dir / "two.qif", text);

    const auto result = RunSchemaStage(dir / "two.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.errors.size(), 2u) << result.Describe();
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_TRUE(result.fatalErrors.empty());
    // Both positions are looked up in the edited text, so the test needs no fixed line numbers.
    EXPECT_EQ(result.errors[0].line, LineOf(text, "XX<"));
    EXPECT_EQ(result.errors[1].line, LineOf(text, "FIRST<"));
    EXPECT_NE(result.sectionXml.find("<Errors count=\"2\">"), std::string::npos) << result.sectionXml;
    // Warnings, Errors, FatalErrors in this order whatever arrived first.
    EXPECT_LT(result.sectionXml.find("<Warnings"), result.sectionXml.find("<Errors"));
    // The leading "<" keeps the search for Errors from matching inside FatalErrors.
    EXPECT_LT(result.sectionXml.find("<Errors"), result.sectionXml.find("<FatalErrors"));
}

TEST(SchemaStage, TruncatedFileIsAFatalErrorAtItsEnd)
{
    TempDir dir;
    const std::string full = testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan);
    const std::string text = full.substr(0, full.find("<Plan>"));
    WriteFile(dir / "truncated.qif", text);

    const auto result = RunSchemaStage(dir / "truncated.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
    EXPECT_NE(result.fatalErrors[0].message.find("input ended before all started tags were ended"),
              std::string::npos)
        << result.fatalErrors[0].message;
    EXPECT_EQ(result.fatalErrors[0].line, 1u + std::count(text.begin(), text.end(), '\n'));
}

TEST(SchemaStage, FileThatIsNotXmlIsAFatalError)
{
    TempDir dir;
    WriteFile(dir / "not.qif", "this is not XML at all\n");
    const auto result = RunSchemaStage(dir / "not.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
    // Nothing before the first character can be accepted as XML, so the position is the very start
    // of the file.
    EXPECT_EQ(result.fatalErrors[0].line, 1u);
    EXPECT_EQ(result.fatalErrors[0].column, 1u);
}

TEST(SchemaStage, MissingFileIsAFatalErrorNamingIt)
{
    TempDir dir;
    const std::string missing = dir / "does not exist.qif";
    const auto result = RunSchemaStage(missing, testsupport::SchemaDir());
    ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
    // The whole path must appear in quotes, blanks included, so that the user can tell which file
    // was meant.
    EXPECT_NE(result.fatalErrors[0].message.find("'" + missing + "'"), std::string::npos)
        << result.fatalErrors[0].message;
}

TEST(SchemaStage, FolderInsteadOfFileIsAFatalError)
{
    TempDir dir;
    const auto result = RunSchemaStage(dir.path(), testsupport::SchemaDir());
    // Only the count is checked, since the wording for a folder is left open.
    EXPECT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
}

// The second result comes from one validator that ran twice. If it did not empty its diagnostics
// between runs, it would hold each of them two times.
TEST(SchemaStage, SecondRunReportsTheSameDiagnosticsOnce)
{
    TempDir dir;
    WriteFile(dir / "bad.qif", EditedSample(kPlan, "<QPId>", "<Bogus/><QPId>"));
    const auto once = RunSchemaStage(dir / "bad.qif", testsupport::SchemaDir(), 1);
    const auto twice = RunSchemaStage(dir / "bad.qif", testsupport::SchemaDir(), 2);
    // Without at least one error the comparison below would hold trivially as 0 equals 0.
    ASSERT_FALSE(once.errors.empty());
    EXPECT_EQ(twice.errors.size(), once.errors.size()) << twice.Describe();
}

// A schema that cannot be read gives a warning naming it, and the document then gives errors,
// because nothing declares its elements. The run must not pass as valid.
TEST(SchemaStage, MissingSchemaSetIsReported)
{
    TempDir dir;
    const auto result = RunSchemaStage(testsupport::SamplesDir() + "/" + kPlan, dir / "no-such-qif-dir");
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_NE(result.warnings[0].message.find("QIFDocument.xsd"), std::string::npos) << result.Describe();
    EXPECT_FALSE(result.errors.empty());
}

}  // namespace
