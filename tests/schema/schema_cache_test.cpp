// A run on the kept schema set reports exactly what a run that compiles the
// set itself reports, and a changed schema file is picked up.
#include "schema/schema_cache.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema_fixture.h"
#include "test_support.h"

using schematest::EditedSample;
using schematest::RunSchemaStage;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace fs = std::filesystem;

namespace {

const char* kPlan = "Plans/simplePlan.QIF";

// Every shared sample and every stylesheet fixture.
std::vector<std::string> RealDocuments()
{
    std::vector<std::string> documents = testsupport::SampleDocuments();
    for (const auto& entry : fs::directory_iterator(testsupport::SourceDir() + "/tests/stylesheet/fixtures"))
        documents.push_back(entry.path().string());
    return documents;
}

struct CacheOff {
    CacheOff() { QIFValidation::UseSchemaCache(false); }
    ~CacheOff() { QIFValidation::UseSchemaCache(true); }
};

void ExpectTheSameSection(const std::string& document)
{
    std::string uncached;
    {
        const CacheOff off;
        uncached = RunSchemaStage(document, testsupport::SchemaDir()).sectionXml;
    }
    // Filled by a small document, then used for this one.
    RunSchemaStage(testsupport::SamplesDir() + "/" + kPlan, testsupport::SchemaDir());
    EXPECT_EQ(RunSchemaStage(document, testsupport::SchemaDir()).sectionXml, uncached);
    EXPECT_FALSE(uncached.empty());
}

}  // namespace

class SchemaCacheOnDocument : public ::testing::TestWithParam<std::string> {};

TEST_P(SchemaCacheOnDocument, GivesTheSameSectionAsCompilingTheSet) { ExpectTheSameSection(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Documents, SchemaCacheOnDocument, ::testing::ValuesIn(RealDocuments()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });

// Documents broken in the ways the schema stage reports.
TEST(SchemaCache, GivesTheSameSectionForBrokenDocuments)
{
    TempDir dir;
    const std::pair<const char*, std::string> broken[] = {
        {"enumeration.qif", EditedSample(kPlan, "<QPId>", "<Unknown/><QPId>")},
        {"truncated.qif", EditedSample(kPlan, "</QIFDocument>", "")},
        {"keyref.qif", EditedSample(kPlan, "<DatumDefinitionId>42<", "<DatumDefinitionId>4242<")},
        {"hint.qif", EditedSample(kPlan, "xmlns=\"http://qifstandards.org/xsd/qif3\"",
                                  "xmlns=\"http://qifstandards.org/xsd/qif3\" "
                                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                  "xsi:schemaLocation=\"http://qifstandards.org/xsd/qif3 /etc/passwd\"")},
        {"other-namespace.qif", "<r xmlns=\"urn:other\"/>"},
        {"not-xml.qif", "not XML"},
    };
    for (const auto& [name, text] : broken) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, text);
        ExpectTheSameSection(dir / name);
    }
}

// A schema file that changes between runs is compiled anew; a set whose
// files give diagnostics is compiled by every run, which reports them.
TEST(SchemaCache, PicksUpAChangedSchemaFile)
{
    TempDir dir;
    fs::copy(testsupport::SchemaDir(), dir / "qif", fs::copy_options::recursive);
    const std::string document = testsupport::SamplesDir() + "/" + kPlan;
    EXPECT_EQ(RunSchemaStage(document, dir / "qif").total(), 0u);
    EXPECT_EQ(RunSchemaStage(document, dir / "qif").total(), 0u);

    // One type loses an element that the plan uses.
    const std::string primitives = dir / "qif/QIFLibrary/PrimitivesPD.xsd";
    const std::string original = testsupport::ReadFile(primitives);
    std::string broken = original;
    broken.insert(broken.find("</xs:schema>"), "<xs:element name=\"broken\" type=\"NoSuchType\"/>\n");
    WriteFile(primitives, broken);
    const auto after = RunSchemaStage(document, dir / "qif");
    EXPECT_GT(after.total(), 0u);
    {
        const CacheOff off;
        EXPECT_EQ(RunSchemaStage(document, dir / "qif").sectionXml, after.sectionXml);
    }
    EXPECT_EQ(RunSchemaStage(document, dir / "qif").sectionXml, after.sectionXml);

    WriteFile(primitives, original);
    EXPECT_EQ(RunSchemaStage(document, dir / "qif").total(), 0u);
}
