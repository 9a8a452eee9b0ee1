// The notes beside the schema stage's diagnostics, on realistic breakages of
// real sample documents: each case checks that the diagnostic keeps the
// parser's text and that its note names what is wrong and how to fix it.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema/diagnostic_notes.h"
#include "schema/diagnostic_notes_content.h"
#include "schema_fixture.h"
#include "test_support.h"

using schematest::EditedSample;
using schematest::LineOf;
using schematest::RunSchemaStage;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char* kPlan = "Plans/simplePlan.QIF";
const char* kModel = "NISTmodels/nist_ctc_01_asme1_ap242.qif";

std::string Sample(const char* relativePath)
{
    return testsupport::ReadFile(testsupport::SamplesDir() + "/" + relativePath);
}

// UTF-16LE with a byte order mark; every sample is ASCII.
std::string AsUtf16WithMark(const std::string& text)
{
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

enum class Kind { Error, Fatal };

struct NoteCase {
    const char* name;
    std::function<std::string()> document;
    Kind kind;
    const char* messagePart;             // the parser's own text stays as it was
    std::vector<const char*> noteWords;  // the note says each of these
    // The note names the line of the first occurrence of this text in the
    // broken document ("line N"); none: no line to check.
    const char* lineOf;
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class NotedBreakage : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NotedBreakage, FirstDiagnosticKeepsItsTextAndGetsANoteThatSaysWhatIsWrong)
{
    const NoteCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "broken.qif", c.document());

    const auto result = RunSchemaStage(dir / "broken.qif", testsupport::SchemaDir());
    const auto& list = c.kind == Kind::Error ? result.errors : result.fatalErrors;
    ASSERT_FALSE(list.empty()) << result.Describe();
    EXPECT_NE(list[0].message.find(c.messagePart), std::string::npos) << list[0].message;
    for (const char* word : c.noteWords) EXPECT_NE(list[0].note.find(word), std::string::npos) << list[0].note;
    if (c.lineOf) {
        const std::string line =
            "line " + std::to_string(LineOf(testsupport::ReadFile(dir / "broken.qif"), c.lineOf));
        EXPECT_NE(list[0].note.find(line), std::string::npos) << line << " in: " << list[0].note;
    }
    // The report carries the note beside the diagnostic's own attributes.
    EXPECT_NE(result.sectionXml.find(" note=\""), std::string::npos) << result.sectionXml;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotedBreakage,
    ::testing::Values(
        NoteCase{"DecimalComma",
                 [] {
                     return EditedSample(kModel, "<XYZ>50.0000000000001 28.8674865405187 45</XYZ>",
                                         "<XYZ>50.0000000000001 28,8674865405187 45</XYZ>");
                 },
                 Kind::Error,
                 "invalid character encountered",
                 {"'28,8674865405187'", "XYZ", "xs:double list item 2 of 3", "decimal point, not a comma"},
                 nullptr},
        NoteCase{"EnumerationTypo",
                 [] {
                     return EditedSample(kPlan, "<StandardsOrganizationEnum>ASME<",
                                         "<StandardsOrganizationEnum>ASNE<");
                 },
                 Kind::Error,
                 "value 'ASNE' not in enumeration",
                 {"allowed values: ", "ISO", "did you mean 'ASME'?"},
                 nullptr},
        NoteCase{"TruncatedFile",
                 [] {
                     const std::string text = Sample(kModel);
                     // Cut inside the text of the first coordinate triple.
                     return text.substr(0, text.find("<XYZ>50.0000000000001") + 9);
                 },
                 Kind::Fatal,
                 "input ended before all started tags were ended",
                 {"the file ends inside element 'XYZ' opened at line "},
                 nullptr},
        NoteCase{"TruncatedInsideAStartTag",
                 [] {
                     const std::string text = Sample(kModel);
                     return text.substr(0, text.find("<XYZ>50.0000000000001") + 3);
                 },
                 Kind::Fatal,
                 "unexpected end of input",
                 {"the file ends inside element 'Point' opened at line "},
                 nullptr},
        NoteCase{"QifTwoNamespace",
                 [] {
                     return EditedSample(kPlan, "xmlns=\"http://qifstandards.org/xsd/qif3\"",
                                         "xmlns=\"http://qifstandards.org/xsd/qif2\"");
                 },
                 Kind::Error,
                 "no declaration found for element 'QIFDocument'",
                 {"this is a QIF 2 document", "schema set is QIF 3.0.0"},
                 nullptr},
        NoteCase{"OtherNamespace",
                 [] {
                     return EditedSample(kPlan, "xmlns=\"http://qifstandards.org/xsd/qif3\"",
                                         "xmlns=\"http://example.com/qif\"");
                 },
                 Kind::Error,
                 "no declaration found for element 'QIFDocument'",
                 {"namespace is 'http://example.com/qif'", "expected 'http://qifstandards.org/xsd/qif3'"},
                 nullptr},
        NoteCase{"Utf16DeclaredUtf8",
                 [] {
                     std::string text = Sample(kPlan);
                     return AsUtf16WithMark(
                         text.replace(0, text.find("?>"), "<?xml version=\"1.0\" encoding=\"UTF-8\""));
                 },
                 Kind::Fatal,
                 "invalid document structure",
                 {"UTF-16 (byte order mark)", "declares encoding UTF-8"},
                 nullptr},
        NoteCase{
            "DuplicateId",
            [] { return EditedSample(kPlan, "<DatumDefinition id=\"43\">", "<DatumDefinition id=\"42\">"); },
            Kind::Error,
            "declares duplicate identity constraint",
            {"the value '42' is used twice", "'QIFIdUnique'", "first used at", "give one of them another value"},
            "<DatumDefinition id=\"42\">"},
        NoteCase{"ElementNameTypo",
                 [] {
                     return EditedSample(kPlan, "<SupplierCode>North_Fab</SupplierCode>",
                                         "<SuplierCode>North_Fab</SuplierCode>");
                 },
                 Kind::Error,
                 "no declaration found for element 'SuplierCode'",
                 {"'PreInspectionTraceability' allows here, after the end of 'InspectingOrganization'",
                  "PurchaseOrderNumber", "did you mean 'SupplierCode'?"},
                 "</InspectingOrganization>"},
        NoteCase{"SubstitutionMemberTypo",
                 [] {
                     std::string text = Sample(kPlan);
                     const std::size_t start = text.find("<PointFeatureNominal id=\"17\">");
                     const std::size_t end = text.find("</PointFeatureNominal>", start);
                     text.replace(end, 22, "</PointFeatureNominl>");
                     return text.replace(start, 20, "<PointFeatureNominl");
                 },
                 Kind::Error,
                 "no declaration found for element 'PointFeatureNominl'",
                 {"'FeatureNominals' allows here", "CircleFeatureNominal", "did you mean 'PointFeatureNominal'?"},
                 "</EdgePointFeatureNominal>"},
        NoteCase{"MissingRequiredElement",
                 [] {
                     return EditedSample(
                         kPlan, "        <Location>2460.7099609375 770.604614257813 944.993591308594</Location>\n",
                         "");
                 },
                 Kind::Error,
                 "element 'Normal' is not allowed for content model",
                 {"'Location' is missing before 'Normal'", "it goes after the end of 'FeatureDefinitionId'"},
                 "<FeatureDefinitionId>8<"},
        NoteCase{"MissingFirstElement",
                 [] { return EditedSample(kPlan, "        <FeatureDefinitionId>16</FeatureDefinitionId>\n", ""); },
                 Kind::Error,
                 "element 'Location' is not allowed for content model",
                 {"'FeatureDefinitionId' is missing before 'Location'",
                  "it goes after the start tag of 'PointFeatureNominal'"},
                 "<PointFeatureNominal id=\"17\">"},
        NoteCase{
            "MissingLastElement",
            [] {
                return EditedSample(
                    kPlan,
                    "        <Normal>-0.735465884156764 -0.307902932144901 0.603560864882807</Normal>\n"
                    "        <AdjacentNormal>0.0411800179070127 -0.909449806293281 "
                    "-0.413769568671128</AdjacentNormal>\n",
                    "");
            },
            Kind::Error,
            "missing elements in content model",
            {"'Normal' is missing at the end of 'EdgePointFeatureNominal'", "it goes after the end of 'Location'"},
            "<Location>2460.7099609375"},
        NoteCase{"DanglingReference",
                 [] {
                     return EditedSample(kPlan, "<DatumDefinitionId>42</DatumDefinitionId>",
                                         "<DatumDefinitionId>9999</DatumDefinitionId>");
                 },
                 Kind::Error,
                 "identity constraint key for element 'QIFDocument' not found",
                 {"'DatumDefinitionId' refers to id '9999'",
                  "no DatumDefinition or ExternalQIFDocument has that id", "key 'DatumDefinitionIdKey'"},
                 "<DatumDefinitionId>9999<"},
        NoteCase{"EmptyFile",
                 [] { return std::string(); },
                 Kind::Fatal,
                 "invalid document structure",
                 {"the file is empty"},
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotedBreakage, TruncatedFileNamesTheLineWhereTheOpenElementStarts)
{
    const std::string text = Sample(kModel);
    const std::string cut = text.substr(0, text.find("<XYZ>50.0000000000001") + 9);
    TempDir dir;
    WriteFile(dir / "cut.qif", cut);
    const auto result = RunSchemaStage(dir / "cut.qif", testsupport::SchemaDir());
    ASSERT_FALSE(result.fatalErrors.empty()) << result.Describe();
    EXPECT_NE(result.fatalErrors[0].note.find("opened at line " + std::to_string(LineOf(cut, "<XYZ>50.0"))),
              std::string::npos)
        << result.fatalErrors[0].note;
}

TEST(NotedBreakage, ValidSamplesAndDiagnosticsWithoutAKnownCauseGetNoNote)
{
    TempDir dir;
    // A value in the enumeration's place that is a number: still listed,
    // but an unrelated error (an undeclared attribute) gets no note.
    WriteFile(dir / "attr.qif", EditedSample(kPlan, "<QPId>", "<QPId bogus=\"1\">"));
    const auto result = RunSchemaStage(dir / "attr.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.errors.size(), 1u) << result.Describe();
    EXPECT_EQ(result.errors[0].note, "");
    EXPECT_EQ(result.sectionXml.find(" note="), std::string::npos) << result.sectionXml;
}

// Past kMaxChildrenTriedForNote children before it, a misspelt element's
// note names the parent's elements without trying which may come there.
TEST(NotedBreakage, MisspeltElementAfterManySiblingsNamesTheParentsElements)
{
    const std::string text = Sample(kPlan);
    const std::string marker = "  </StandardsDefinitions>";
    const std::size_t end = text.find(marker);
    ASSERT_NE(end, std::string::npos);
    const std::size_t begin = text.find("<StandardsDefinitions");
    std::size_t present = 0;
    for (std::size_t at = text.find("<Standard ", begin); at < end; at = text.find("<Standard ", at + 1))
        ++present;
    const std::string standard =
        "    <Standard id=\"%\">\n      <Organization>\n        <StandardsOrganizationEnum>ASME"
        "</StandardsOrganizationEnum>\n      </Organization>\n      <Designator>Y14.5</Designator>\n    "
        "</Standard>\n";
    struct EdgeCase {
        std::size_t before;
        const char* words;
    };
    const EdgeCase cases[] = {
        {QIFValidation::kMaxChildrenTriedForNote,
         "'StandardsDefinitions' allows here, after the end of 'Standard'"},
        {QIFValidation::kMaxChildrenTriedForNote + 1, "the elements of 'StandardsDefinitions' are: Standard"},
    };
    for (const EdgeCase& c : cases) {
        ASSERT_LE(present, c.before);
        std::string extra;
        for (std::size_t i = present; i < c.before; ++i) {
            std::string one = standard;
            one.replace(one.find('%'), 1, std::to_string(900000 + i));
            extra += one;
        }
        extra += "    <Standrd id=\"899999\"/>\n";
        TempDir dir;
        WriteFile(dir / "many.qif", std::string(text).insert(end, extra));
        const auto result = RunSchemaStage(dir / "many.qif", testsupport::SchemaDir());
        ASSERT_FALSE(result.errors.empty()) << result.Describe();
        EXPECT_EQ(result.errors[0].message, "no declaration found for element 'Standrd'");
        EXPECT_NE(result.errors[0].note.find(c.words), std::string::npos)
            << c.before << ": " << result.errors[0].note;
        EXPECT_NE(result.errors[0].note.find("did you mean 'Standard'?"), std::string::npos)
            << result.errors[0].note;
    }
}

struct DistanceCase {
    const char16_t* a;
    const char16_t* b;
    std::size_t distance;
};

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions)
{
    const DistanceCase cases[] = {
        {u"", u"", 0},
        {u"", u"abc", 3},
        {u"abc", u"", 3},
        {u"ASME", u"ASME", 0},
        {u"ASNE", u"ASME", 1},
        {u"SuplierCode", u"SupplierCode", 1},
        {u"kitten", u"sitting", 3},
        {u"DETAILED", u"DETAIL", 2},
    };
    for (const DistanceCase& c : cases) {
        EXPECT_EQ(QIFValidation::EditDistance(c.a, c.b), c.distance);
        EXPECT_EQ(QIFValidation::EditDistance(c.b, c.a), c.distance);
    }
}

}  // namespace
