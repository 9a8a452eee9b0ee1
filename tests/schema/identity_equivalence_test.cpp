// The project's identity-constraint engine against the XML library's own
// check: on every shared sample and on documents broken on purpose, both
// must give the same diagnostics (text, line, column, kind, order) and the
// same report section.
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema/schema_cache.h"
#include "process_state.h"
#include "schema_fixture.h"
#include "test_support.h"

using schematest::RunSchemaStage;
using schematest::SchemaResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

SchemaResult Run(const std::string& document, bool own)
{
    const testsupport::ScopedEnvironment engine("ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS", own ? "1" : "0");
    return RunSchemaStage(document, testsupport::SchemaDir());
}

// The section without its notes: the library's own check gives no note on
// a duplicate value, the project's engine names the value.
std::string WithoutNotes(const std::string& sectionXml)
{
    return std::regex_replace(sectionXml, std::regex(" note=\"[^\"]*\""), "");
}

// Both engines on one document; returns the library's result.
SchemaResult ExpectSameDiagnostics(const std::string& document)
{
    const SchemaResult library = Run(document, false);
    const SchemaResult own = Run(document, true);
    EXPECT_EQ(own.Describe(), library.Describe()) << document;
    EXPECT_EQ(WithoutNotes(own.sectionXml), WithoutNotes(library.sectionXml)) << document;
    EXPECT_EQ(own.ruleCheckRefusal, library.ruleCheckRefusal) << document;
    return library;
}

std::string TestName(const std::string& path)
{
    std::string name = path.substr(testsupport::SamplesDir().size() + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class SampleForIdentityEngine : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleForIdentityEngine, GivesTheLibrarysDiagnostics) { ExpectSameDiagnostics(GetParam()); }

INSTANTIATE_TEST_SUITE_P(IdentityEngine, SampleForIdentityEngine,
                         ::testing::ValuesIn(testsupport::SampleDocuments()),
                         [](const auto& info) { return TestName(info.param); });

// A sample with every match of `pattern` replaced by `replacement`
// (std::regex_replace syntax); `count` limits the replacements (0: all).
std::string Broken(const std::string& sample, const std::string& pattern, const std::string& replacement,
                   int count = 0)
{
    const std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + sample);
    // "TEXT[^]*": from TEXT to the end. std::regex matches [^]* with one
    // level of recursion per character, which overflows the stack on a
    // model's remaining megabyte in an optimized sanitizer build.
    const std::string toTheEnd = "[^]*";
    if (pattern.size() > toTheEnd.size() &&
        pattern.compare(pattern.size() - toTheEnd.size(), toTheEnd.size(), toTheEnd) == 0) {
        std::smatch start;
        if (!std::regex_search(text, start, std::regex(pattern.substr(0, pattern.size() - toTheEnd.size()))))
            return text;
        return text.substr(0, static_cast<std::size_t>(start.position())) + start.format(replacement);
    }
    if (count == 0) return std::regex_replace(text, std::regex(pattern), replacement);
    std::string out;
    std::regex re(pattern);
    auto begin = std::sregex_iterator(text.begin(), text.end(), re);
    std::size_t last = 0;
    int done = 0;
    for (auto it = begin; it != std::sregex_iterator() && done < count; ++it, ++done) {
        out += text.substr(last, static_cast<std::size_t>(it->position()) - last);
        out += it->format(replacement);
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + text.substr(last);
}

struct BrokenCase {
    const char* name;
    const char* sample;
    const char* pattern;
    const char* replacement;
    int count;
    // The library's result must show an identity-constraint diagnostic;
    // false where the edit must not give one (typed equality).
    bool expectConstraintDiagnostic;
};

const char* kPlan = "Plans/simplePlan.QIF";
const char* kModel = "NISTmodels/nist_ctc_01_asme1_ap242.qif";
const char* kResults = "QIFwidget/WIDGET_QIF_RESULTS.QIF";

const BrokenCase kBrokenCases[] = {
    {"DuplicateId", kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition id="42">)", 0, true},
    {"DuplicateIdOfAnotherKind", kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition id="1">)", 0, true},
    {"DanglingReference", kPlan, R"(<Id>1</Id>)", R"(<Id>999</Id>)", 0, true},
    {"ReferenceToAKeyOfTheWrongKind", kPlan, R"(<Id>1</Id>)", R"(<Id>42</Id>)", 0, true},
    {"ReferenceWithLeadingZeros", kPlan, R"(<Id>1</Id>)", R"(<Id>0001</Id>)", 0, false},
    {"KeyWithLeadingZeros", kPlan, R"(<Part hidden="false" id="1")", R"(<Part hidden="false" id="01")", 0, false},
    {"ReferenceWithSpaces", kPlan, R"(<Id>1</Id>)", "<Id>\n  1  </Id>", 0, false},
    {"ReferenceThatIsNoNumber", kPlan, R"(<Id>1</Id>)", R"(<Id>one</Id>)", 0, true},
    {"EmptyReference", kPlan, R"(<Id>1</Id>)", R"(<Id></Id>)", 0, true},
    {"MissingKeyField", kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition>)", 0, true},
    // A key's attribute field named in another namespace, or under
    // another name: the element is selected but its field finds nothing.
    {"KeyFieldInAnotherNamespace", kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition xml:id="43">)", 0,
     true},
    {"ModelIdsUnderAnotherName", kModel, R"re( id="([0-9]+)")re", R"( idx="$1")", 20, true},
    {"EmptyKeyField", kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition id="">)", 0, true},
    {"EveryIdTheSame", kPlan, R"( id="[0-9]+")", R"( id="7")", 0, true},
    {"EveryReferenceDangling", kPlan, R"(<Id>([0-9]+)</Id>)", R"(<Id>9$1</Id>)", 0, true},
    {"ModelDuplicateIdsInNestedScopes", kModel, R"( id="[0-9]+")", R"( id="5")", 40, true},
    {"ModelEveryReferenceDangling", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>7$1</Id>)", 0, true},
    {"ModelSomeReferencesDangling", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>7$1</Id>)", 25, true},
    {"ModelMissingKeyFields", kModel, R"( id="[0-9]+")", "", 30, true},
    {"ModelMixedWithOtherErrors", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>7$1</Id><Unknown/>)", 10, true},
    // Ids at and past the largest 32-bit number (the value tables keep ids
    // up to it as numbers), and zero.
    {"LargestIds", kPlan, R"(((?:id="|<Id>))1(?=["<]))", "$014294967295", 0, false},
    {"IdsPastTheLargest", kPlan, R"(((?:id="|<Id>))1(?=["<]))", "$014294967296", 0, false},
    {"ZeroIds", kPlan, R"(((?:id="|<Id>))1(?=["<]))", "$010", 0, false},
    // Most of these ids are past the largest unsignedInt; the library
    // reports some of their references as not found.
    {"ModelIdsPastTheLargest", kModel, R"(((?:id="|<Id>))([0-9]+)(?=["<]))", "$01429496729$02", 0, true},
    {"ModelReferencesPastTheLargest", kModel, R"((<Id>)([0-9]+)(?=<))", "$01429496729$02", 0, true},
    {"ModelCutShort", kModel, R"(</Features>[^]*)", "</Features>", 0, false},
    {"ModelReferencesThatAreNoNumbers", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>x$1</Id>)", 10, false},
    // The library assesses the content of an undeclared element laxly: it
    // checks no constraint on the elements it does not validate there.
    {"DuplicatesUnderAnUndeclaredElement", kPlan, R"(<DatumDefinitions n="5">)",
     R"(<DatumDefinitions n="5"><Unknown><DatumDefinition id="42"><DatumLabel>A</DatumLabel></DatumDefinition>)"
     R"(<DatumDefinition id="42"><DatumLabel>A</DatumLabel></DatumDefinition><Ids><Id>999</Id></Ids></Unknown>)",
     0, true},
    {"ResultsEveryIdTheSame", kResults, R"( id="[0-9]+")", R"( id="3")", 0, true},
    {"ResultsDanglingReferences", kResults, R"(<Id>([0-9]+)</Id>)", R"(<Id>8$1</Id>)", 0, true},
};

class BrokenForIdentityEngine : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenForIdentityEngine, GivesTheLibrarysDiagnostics)
{
    const BrokenCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "broken.qif";
    const std::string text = Broken(c.sample, c.pattern, c.replacement, c.count);
    ASSERT_NE(text, testsupport::ReadFile(testsupport::SamplesDir() + "/" + c.sample))
        << "the edit changed nothing";
    WriteFile(path, text);
    const SchemaResult library = ExpectSameDiagnostics(path);
    const std::string all = library.Describe();
    const bool constraintDiagnostic =
        all.find("identity constraint") != std::string::npos || all.find("keyref") != std::string::npos;
    EXPECT_EQ(constraintDiagnostic, c.expectConstraintDiagnostic) << all;
}

INSTANTIATE_TEST_SUITE_P(IdentityEngine, BrokenForIdentityEngine, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Past the schema stage's diagnostics limit both engines must stop at the
// same diagnostic.
TEST(IdentityEngineLimit, StopsWhereTheLibraryStops)
{
    std::string copies;
    for (int i = 0; i < 10050; ++i)
        copies += "<DatumDefinition id=\"42\"><DatumLabel>B</DatumLabel></DatumDefinition>";
    TempDir dir;
    const std::string path = dir / "many.qif";
    WriteFile(path, Broken(kPlan, R"(<DatumDefinition id="43">)", copies + R"(<DatumDefinition id="43">)"));
    const SchemaResult library = ExpectSameDiagnostics(path);
    ASSERT_EQ(library.fatalErrors.size(), 1u);
    EXPECT_NE(library.fatalErrors[0].message.find("more than"), std::string::npos)
        << library.fatalErrors[0].message;
}

// Without the kept schema set the grammar is compiled in the middle of the
// document's parse, when its root element names it.
TEST(IdentityEngineUncachedSchemaSet, GivesTheLibrarysDiagnostics)
{
    QIFValidation::UseSchemaCache(false);
    TempDir dir;
    const std::string path = dir / "broken.qif";
    WriteFile(path, Broken(kPlan, R"( id="[0-9]+")", R"( id="7")"));
    ExpectSameDiagnostics(path);
    QIFValidation::UseSchemaCache(true);
}

// Documents with ids and references changed at random (a fixed seed per
// case): numbers drawn from a small range so that keys collide and
// references hit keys of every kind, leading zeros, removed and emptied
// ids.
std::string Scrambled(const std::string& sample, unsigned seed)
{
    const std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + sample);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99), number(1, 60);
    const std::regex ids(R"(( id=")([0-9]+)(")|(<Id>)([0-9]+)(</Id>))");
    std::string out;
    std::size_t last = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ids); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out += text.substr(last, static_cast<std::size_t>(m.position()) - last);
        last = static_cast<std::size_t>(m.position() + m.length());
        const bool attribute = m[1].matched;
        const std::string open = attribute ? m[1].str() : m[4].str();
        const std::string value = attribute ? m[2].str() : m[5].str();
        const std::string close = attribute ? m[3].str() : m[6].str();
        const int roll = percent(random);
        if (roll < 12)
            out += open + std::to_string(number(random)) + close;
        else if (roll < 16)
            out += open + "00" + value + close;
        else if (roll < 18)
            out += attribute ? std::string() : open + close;
        else if (roll < 19)
            out += open + " " + value + " " + close;
        else
            out += m.str();
    }
    return out + text.substr(last);
}

// Documents with lines repeated or dropped at random: repeated elements,
// elements out of place or undeclared there, tags left open.
std::string Reshaped(const std::string& sample, unsigned seed)
{
    const std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + sample);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> perMille(0, 999);
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        const int roll = perMille(random);
        if (roll < 15)
            out += line + line;
        else if (roll < 20)
            continue;
        else
            out += line;
    }
    return out;
}

struct ScrambledCase {
    std::string sample;
    unsigned seed;
};

std::vector<ScrambledCase> ScrambledCases()
{
    const char* samples[] = {kPlan,
                             kResults,
                             "Results/QIF_Results_Sample.QIF",
                             "Resources/MeasurementResourcesBrep.qif",
                             "Results/Sheet_Metal/SheetMetal_QIF_Results_sample_1.QIF",
                             "SampleXSLTCheckInstanceFiles/check_car.QIF",
                             "Plans/sheetMetalPlan.QIF",
                             kModel};
    std::vector<ScrambledCase> cases;
    for (const char* sample : samples)
        for (unsigned seed = 1; seed <= (sample == kModel ? 2u : 5u); ++seed) cases.push_back({sample, seed});
    return cases;
}

class ScrambledForIdentityEngine : public ::testing::TestWithParam<ScrambledCase> {};

TEST_P(ScrambledForIdentityEngine, GivesTheLibrarysDiagnostics)
{
    TempDir dir;
    const std::string path = dir / "scrambled.qif";
    WriteFile(path, Scrambled(GetParam().sample, GetParam().seed));
    const std::string all = ExpectSameDiagnostics(path).Describe();
    std::size_t constraintDiagnostics = 0;
    for (std::size_t at = all.find("identity constraint"); at != std::string::npos;
         at = all.find("identity constraint", at + 1))
        ++constraintDiagnostics;
    RecordProperty("identity_constraint_diagnostics", static_cast<int>(constraintDiagnostics));
}

TEST_P(ScrambledForIdentityEngine, ReshapedGivesTheLibrarysDiagnostics)
{
    TempDir dir;
    const std::string path = dir / "reshaped.qif";
    WriteFile(path, Reshaped(GetParam().sample, GetParam().seed));
    ExpectSameDiagnostics(path);
}

INSTANTIATE_TEST_SUITE_P(IdentityEngine, ScrambledForIdentityEngine, ::testing::ValuesIn(ScrambledCases()),
                         [](const auto& info) {
                             std::string name = info.param.sample + "_" + std::to_string(info.param.seed);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
