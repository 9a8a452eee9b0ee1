// The project's identity-constraint engine against the XML library's own
// check: on every shared sample and on documents broken on purpose, both
// must give the same diagnostics (text, line, column, kind, order) and the
// same report section.
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema_fixture.h"
#include "test_support.h"

using schematest::RunSchemaStage;
using schematest::SchemaResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Sets the engine switch for the runs made while it lives.
class EngineSwitch {
public:
    explicit EngineSwitch(bool own)
    {
        const char* before = std::getenv(kName);
        if (before) saved_ = before, hadValue_ = true;
        setenv(kName, own ? "1" : "0", 1);
    }
    ~EngineSwitch()
    {
        if (hadValue_)
            setenv(kName, saved_.c_str(), 1);
        else
            unsetenv(kName);
    }

private:
    static constexpr const char* kName = "ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS";
    std::string saved_;
    bool hadValue_ = false;
};

SchemaResult Run(const std::string& document, bool own)
{
    EngineSwitch engine(own);
    return RunSchemaStage(document, testsupport::SchemaDir());
}

// Both engines on one document; returns the library's result.
SchemaResult ExpectSameDiagnostics(const std::string& document)
{
    const SchemaResult library = Run(document, false);
    const SchemaResult own = Run(document, true);
    EXPECT_EQ(own.Describe(), library.Describe()) << document;
    EXPECT_EQ(own.sectionXml, library.sectionXml) << document;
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

INSTANTIATE_TEST_SUITE_P(IdentityEngine, SampleForIdentityEngine, ::testing::ValuesIn(testsupport::SampleDocuments()),
                         [](const auto& info) { return TestName(info.param); });

// A sample with every match of `pattern` replaced by `replacement`
// (std::regex_replace syntax); `count` limits the replacements (0: all).
std::string Broken(const std::string& sample, const std::string& pattern, const std::string& replacement,
                   int count = 0)
{
    const std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + sample);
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
    {"EmptyKeyField", kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition id="">)", 0, true},
    {"EveryIdTheSame", kPlan, R"( id="[0-9]+")", R"( id="7")", 0, true},
    {"EveryReferenceDangling", kPlan, R"(<Id>([0-9]+)</Id>)", R"(<Id>9$1</Id>)", 0, true},
    {"ModelDuplicateIdsInNestedScopes", kModel, R"( id="[0-9]+")", R"( id="5")", 40, true},
    {"ModelEveryReferenceDangling", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>7$1</Id>)", 0, true},
    {"ModelSomeReferencesDangling", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>7$1</Id>)", 25, true},
    {"ModelMissingKeyFields", kModel, R"( id="[0-9]+")", "", 30, true},
    {"ModelMixedWithOtherErrors", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>7$1</Id><Unknown/>)", 10, true},
    {"ModelCutShort", kModel, R"(</Features>[^]*)", "</Features>", 0, false},
    {"ModelReferencesThatAreNoNumbers", kModel, R"(<Id>([0-9]+)</Id>)", R"(<Id>x$1</Id>)", 10, false},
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
    ASSERT_NE(text, testsupport::ReadFile(testsupport::SamplesDir() + "/" + c.sample)) << "the edit changed nothing";
    WriteFile(path, text);
    const SchemaResult library = ExpectSameDiagnostics(path);
    const std::string all = library.Describe();
    const bool constraintDiagnostic = all.find("identity constraint") != std::string::npos ||
                                      all.find("keyref") != std::string::npos;
    EXPECT_EQ(constraintDiagnostic, c.expectConstraintDiagnostic) << all;
}

INSTANTIATE_TEST_SUITE_P(IdentityEngine, BrokenForIdentityEngine, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
