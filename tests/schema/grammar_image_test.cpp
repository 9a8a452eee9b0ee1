// The grammar image: loaded only when it is whole and made from exactly the
// schema files beside it; every other image is passed over and the set is
// compiled, so that a run reports the same with or without an image.
#include "schema/grammar_image.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "os/resource_paths.h"
#include "process_state.h"
#include "schema/content_hash.h"
#include "schema/schema_cache.h"
#include "schema_fixture.h"
#include "test_support.h"
#include "validator/run.h"

using QIFValidation::ContentHash;
using QIFValidation::GrammarImagePath;
using QIFValidation::GrammarImageStatus;
using QIFValidation::LoadGrammarImage;
using QIFValidation::MakeGrammarImage;
using schematest::EditedSample;
using schematest::RunSchemaStage;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace fs = std::filesystem;

namespace {

// A file below a folder as the library names it: with the platform's
// separator throughout.
std::string InFolder(const std::string& folder, const std::string& relative)
{
    std::string path = folder + '/' + relative;
    for (char& c : path)
        if (c == '/') c = QIFValidation::os::kPathSeparator;
    return path;
}

const char* kPlan = "Plans/simplePlan.QIF";

// XXH64 (seed 0) values of the reference implementation.
TEST(ContentHash, GivesTheReferenceValues)
{
    std::string pattern;
    for (int i = 0; i < 300; ++i) pattern.push_back(static_cast<char>(i * 37 + 11));
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        // Every tail length (8-, 4- and 1-byte steps) below and above one
        // 32-byte stripe, and several stripes.
        {0, 0xef46db3751d8e999ULL},   {1, 0xf592c0c7639c4cb6ULL},   {3, 0x22c08528601d4f27ULL},
        {4, 0xfb1e5cf2f1ae4d95ULL},   {5, 0x9d213eca1f68f273ULL},   {7, 0x5613ac510496c04eULL},
        {8, 0x57cb2b7521f3e21aULL},   {9, 0xc3f1d09775257b66ULL},   {15, 0x90a9714eb00e8d29ULL},
        {31, 0xe4a0e629e519a4aeULL},  {32, 0xcc6b8aaada790b2dULL},  {33, 0x35ec49850475a832ULL},
        {63, 0xbf9f0ba3cf95b28aULL},  {64, 0x155ccce4bf32befcULL},  {65, 0xda5ee441a595cfb8ULL},
        {100, 0x4826e367566ea023ULL}, {299, 0x080cf089b14caf7aULL}, {300, 0x8923b28a8498a506ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(ContentHash(pattern.data(), c.length), c.hash);
    }
    EXPECT_EQ(ContentHash("abc", 3), 0x44bc2cf5ad770999ULL);
}

// A qif dir holding a copy of the shipped schema set and its image, made in
// another folder and moved here with its files (an installed image was made
// in the build tree).
class GrammarImage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::EnsureXercesInitialized();
        dirs_ = new TempDir;
        const std::string made = *dirs_ / "made";
        fs::create_directory(made);
        fs::copy(testsupport::SchemaDir(), made, fs::copy_options::recursive);
        std::string error;
        image_ = new std::string(MakeGrammarImage(made, error));
        ASSERT_FALSE(image_->empty()) << error;
        WriteFile(GrammarImagePath(made), *image_);
        fs::rename(made, *dirs_ / "qif");
        for (const auto& entry : fs::recursive_directory_iterator(*dirs_ / "qif"))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    static void TearDownTestSuite()
    {
        delete image_;
        delete dirs_;
    }
    void TearDown() override
    {
        WriteFile(GrammarImagePath(QifDir()), *image_);
        QIFValidation::UseSchemaCache(true);
    }

    static std::string QifDir() { return *dirs_ / "qif"; }
    static const std::string& Image() { return *image_; }

    // The image with its trailing hash made to fit `body` again: damage
    // that only the checks behind the hash can catch.
    static std::string Resealed(std::string body)
    {
        body.resize(body.size() - 8);
        const std::uint64_t hash = ContentHash(body.data(), body.size());
        for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>((hash >> (8 * i)) & 0xff));
        return body;
    }

    // Where the payload starts (the layout in grammar_image.cpp).
    static std::size_t PayloadOffset(const std::string& image)
    {
        auto number = [&](std::size_t at, int bytes) {
            std::uint64_t value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = (value << 8) | static_cast<unsigned char>(image.at(at + i));
            return static_cast<std::size_t>(value);
        };
        std::size_t at = 16 + 4;
        at += 4 + number(at, 4);  // build tag
        const std::size_t files = number(at, 4);
        at += 4;
        for (std::size_t i = 0; i < files; ++i) at += 4 + number(at, 4) + 16;
        return at + 8;
    }

    // The schema stage's section on the qif dir with `image` in place, which
    // must be what compiling the set gives, for documents the set accepts
    // and for ones it rejects by type, content and identity constraint.
    void ExpectCompiledResults(const std::string& image)
    {
        WriteFile(GrammarImagePath(QifDir()), image);
        TempDir documents;
        const struct {
            const char* name;
            std::string text;
            const char* reported;  // in the section
        } cases[] = {
            {"valid.qif", testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan), "<Errors count=\"0\"/>"},
            {"content.qif", EditedSample(kPlan, "<QPId>", "<Unknown/><QPId>"), "no declaration found"},
            {"keyref.qif", EditedSample(kPlan, "<DatumDefinitionId>42<", "<DatumDefinitionId>4242<"),
             "identity constraint key"},
            {"duplicate.qif", EditedSample(kPlan, R"(<DatumDefinition id="43">)", R"(<DatumDefinition id="42">)"),
             "duplicate identity constraint key values"},
        };
        for (const auto& [name, text, reported] : cases) {
            SCOPED_TRACE(name);
            WriteFile(documents / name, text);
            std::string compiled;
            {
                QIFValidation::UseGrammarImage(false);
                compiled = RunSchemaStage(documents / name, QifDir()).sectionXml;
                QIFValidation::UseGrammarImage(true);
            }
            EXPECT_EQ(RunSchemaStage(documents / name, QifDir()).sectionXml, compiled);
            EXPECT_NE(compiled.find(reported), std::string::npos) << compiled;
        }
    }

    static TempDir* dirs_;
    static std::string* image_;
};

TempDir* GrammarImage::dirs_ = nullptr;
std::string* GrammarImage::image_ = nullptr;

TEST_F(GrammarImage, IsLoadedWhereItWasMadeFromTheSameFiles)
{
    const auto loaded = LoadGrammarImage(QifDir());
    ASSERT_EQ(loaded.status, GrammarImageStatus::Loaded) << Describe(loaded.status);
    ASSERT_TRUE(loaded.pool);
    // Every file of the set, the remote import's local copy included.
    EXPECT_EQ(loaded.files.size(), 23u);
    bool signature = false;
    for (const auto& file : loaded.files) {
        EXPECT_EQ(file.path.rfind(InFolder(QifDir(), ""), 0), 0u) << file.path;
        signature = signature || file.path == InFolder(QifDir(), "QIFLibrary/xmldsig-core-schema.xsd");
    }
    EXPECT_TRUE(signature);

    // And the schema cache uses it.
    QIFValidation::UseSchemaCache(true);
    const auto set = QIFValidation::CompiledSchemaSetFor(QifDir());
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->FromImage());
}

// Paths in the image are relative to the qif dir: a copy of the folder
// under a name with blanks and non-ASCII letters loads it too.
TEST_F(GrammarImage, IsLoadedFromACopyOfItsFolder)
{
    TempDir other;
    const std::string copy = other / "qif dir \xc3\xbc \xe6\x97\xa5";
    fs::copy(QifDir(), fs::u8path(copy), fs::copy_options::recursive);
    const auto loaded = LoadGrammarImage(copy);
    ASSERT_EQ(loaded.status, GrammarImageStatus::Loaded) << Describe(loaded.status);
    ASSERT_FALSE(loaded.files.empty());
    EXPECT_EQ(loaded.files.front().path, InFolder(copy, "QIFApplications/QIFDocument.xsd"));
    QIFValidation::UseSchemaCache(true);
    const auto document = testsupport::SamplesDir() + "/" + kPlan;
    EXPECT_EQ(RunSchemaStage(document, copy).total(), 0u);
    EXPECT_TRUE(QIFValidation::CompiledSchemaSetFor(copy)->FromImage());
}

// The identity constraints come through the image: a dangling reference
// and a duplicate key are found with both engines, as compiling gives them.
TEST_F(GrammarImage, GivesWhatCompilingGives) { ExpectCompiledResults(Image()); }

TEST_F(GrammarImage, GivesWhatCompilingGivesWithTheLibrarysIdentityCheck)
{
    const testsupport::ScopedEnvironment libraryCheck("ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS", "0");
    ExpectCompiledResults(Image());
}

// Threads that validate at once on a set just read from its image (whose
// content models the library builds on first use) each get what the
// compiled set gives.
TEST_F(GrammarImage, IsSharedBetweenThreads)
{
    TempDir documents;
    const std::vector<std::string> texts = {
        testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan),
        EditedSample(kPlan, "<QPId>", "<Unknown/><QPId>"),
        EditedSample(kPlan, "<DatumDefinitionId>42<", "<DatumDefinitionId>4242<"),
        testsupport::ReadFile(testsupport::SamplesDir() + "/NISTmodels/nist_ctc_01_asme1_ap242.qif"),
    };
    std::vector<std::string> paths, compiled;
    QIFValidation::UseGrammarImage(false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        paths.push_back(documents / ("doc" + std::to_string(i) + ".qif"));
        WriteFile(paths.back(), texts[i]);
        compiled.push_back(RunSchemaStage(paths.back(), QifDir()).sectionXml);
    }
    QIFValidation::UseGrammarImage(true);
    ASSERT_TRUE(QIFValidation::CompiledSchemaSetFor(QifDir())->FromImage());

    std::vector<std::string> seen(texts.size() * 3);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = RunSchemaStage(paths[t % paths.size()], QifDir()).sectionXml; });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], compiled[t % paths.size()]) << t;
    EXPECT_EQ(RunSchemaStage(paths[2], QifDir()).sectionXml, compiled[2]);
}

// Each damaged image is passed over, for the reason given, and the runs
// still report what compiling the set reports.
TEST_F(GrammarImage, PassesOverADamagedImage)
{
    const std::string& image = Image();
    const std::size_t size = image.size();
    auto flipped = [&](std::size_t at) {
        std::string copy = image;
        copy[at] = static_cast<char>(copy[at] ^ 0x20);
        return copy;
    };
    const std::size_t build = image.find("xerces-c ");
    ASSERT_NE(build, std::string::npos);
    const struct {
        const char* name;
        std::string bytes;
        GrammarImageStatus status;
    } cases[] = {
        {"empty", "", GrammarImageStatus::Damaged},
        {"one byte", image.substr(0, 1), GrammarImageStatus::Damaged},
        {"magic only", image.substr(0, 16), GrammarImageStatus::Damaged},
        {"cut in the file list", image.substr(0, 200), GrammarImageStatus::Damaged},
        {"cut in the payload", image.substr(0, size / 2), GrammarImageStatus::Damaged},
        {"last byte missing", image.substr(0, size - 1), GrammarImageStatus::Damaged},
        {"a byte more", image + "x", GrammarImageStatus::Damaged},
        {"magic flipped", flipped(0), GrammarImageStatus::Damaged},
        {"build tag flipped", flipped(build + 2), GrammarImageStatus::Damaged},
        {"payload flipped early", flipped(size / 4), GrammarImageStatus::Damaged},
        {"payload flipped late", flipped(size - 9), GrammarImageStatus::Damaged},
        {"trailing hash flipped", flipped(size - 1), GrammarImageStatus::Damaged},
        {"not an image", std::string(4096, 'x'), GrammarImageStatus::Damaged},
        // Resealed: the trailing hash fits, the content behind it does not.
        {"format version", Resealed(flipped(16)), GrammarImageStatus::OtherBuild},
        {"another library version", Resealed(flipped(build + 9)), GrammarImageStatus::OtherBuild},
        {"payload cut short", Resealed(image.substr(0, size - 1000) + image.substr(size - 8)),
         GrammarImageStatus::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(GrammarImagePath(QifDir()), c.bytes);
        const auto loaded = LoadGrammarImage(QifDir());
        EXPECT_EQ(loaded.status, c.status) << Describe(loaded.status);
        EXPECT_FALSE(loaded.pool);
        EXPECT_TRUE(loaded.files.empty());
    }
    // One full comparison per kind of refusal.
    ExpectCompiledResults("");
    ExpectCompiledResults(image.substr(0, size / 2));
    ExpectCompiledResults(Resealed(flipped(build + 9)));
}

// A resealed image whose payload the XML library itself rejects (its
// first bytes are the library's serialization level).
TEST_F(GrammarImage, PassesOverAPayloadTheXmlLibraryRejects)
{
    std::string changed = Image();
    changed[PayloadOffset(changed)] ^= 0x7f;
    WriteFile(GrammarImagePath(QifDir()), Resealed(changed));
    EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Refused);
    ExpectCompiledResults(Resealed(changed));
}

// An image of another schema set, or of files changed since, is stale: a
// file of another size, one of the same size with other content, a file
// gone.
TEST_F(GrammarImage, PassesOverAnImageOfOtherFiles)
{
    const std::string primitives = QifDir() + "/QIFLibrary/PrimitivesPD.xsd";
    const std::string original = testsupport::ReadFile(primitives);
    const std::size_t letter = original.find("<xs:documentation>") + 19;
    ASSERT_GT(letter, 19u);
    std::string sameSize = original;
    sameSize[letter] = sameSize[letter] == 'x' ? 'y' : 'x';
    std::string longer = original;
    longer.insert(longer.find("</xs:schema>"), "<xs:element name=\"Extra\" type=\"xs:string\"/>\n");
    const struct {
        const char* name;
        const std::string* content;  // null: the file is removed
    } cases[] = {{"other size", &longer}, {"same size, other content", &sameSize}, {"removed", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content)
            WriteFile(primitives, *c.content);
        else
            fs::remove(primitives);
        EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Stale);
        if (c.content == &longer) {
            // The files' own set is used, not the image.
            ExpectCompiledResults(Image());
            QIFValidation::UseSchemaCache(true);
            const auto set = QIFValidation::CompiledSchemaSetFor(QifDir());
            ASSERT_TRUE(set);
            EXPECT_FALSE(set->FromImage());
        }
    }
    WriteFile(primitives, original);
    EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Loaded);

    // The image of that longer set, put beside the shipped one.
    TempDir other;
    fs::copy(testsupport::SchemaDir(), other.path(), fs::copy_options::recursive);
    fs::permissions(other / "QIFLibrary/PrimitivesPD.xsd", fs::perms::owner_write, fs::perm_options::add);
    WriteFile(other / "QIFLibrary/PrimitivesPD.xsd", longer);
    std::string error;
    const std::string otherImage = MakeGrammarImage(other.path(), error);
    ASSERT_FALSE(otherImage.empty()) << error;
    WriteFile(GrammarImagePath(QifDir()), otherImage);
    EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Stale);
    ExpectCompiledResults(otherImage);
}

// No image, or something else in its place: compiled, as before images.
TEST_F(GrammarImage, CompilesWithoutAnImage)
{
    fs::remove(GrammarImagePath(QifDir()));
    EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Missing);
    fs::create_directory(GrammarImagePath(QifDir()));
    EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Unreadable);
    fs::remove(GrammarImagePath(QifDir()));
#if !defined(_WIN32)  // Windows has no FIFO that a path can name
    ASSERT_EQ(::mkfifo(GrammarImagePath(QifDir()).c_str(), 0600), 0);
    EXPECT_EQ(LoadGrammarImage(QifDir()).status, GrammarImageStatus::Unreadable);
    fs::remove(GrammarImagePath(QifDir()));
#endif

    // A folder with the schema files and no image at all.
    TempDir bare;
    testsupport::LinkSchemaSet(bare.path());
    EXPECT_EQ(LoadGrammarImage(bare.path()).status, GrammarImageStatus::Missing);
    QIFValidation::UseSchemaCache(true);
    EXPECT_EQ(RunSchemaStage(testsupport::SamplesDir() + "/" + kPlan, bare.path()).total(), 0u);
    const auto set = QIFValidation::CompiledSchemaSetFor(bare.path());
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->FromImage());
}

// The size limit: an image of exactly the limit is read, one byte more is
// not even opened.
TEST_F(GrammarImage, ReadsAnImageUpToTheSizeLimit)
{
    const std::uint64_t size = Image().size();
    EXPECT_LT(size, QIFValidation::kMaxGrammarImageBytes);
    EXPECT_EQ(LoadGrammarImage(QifDir(), size).status, GrammarImageStatus::Loaded);
    EXPECT_EQ(LoadGrammarImage(QifDir(), size - 1).status, GrammarImageStatus::TooLarge);

    // The limit itself, with files of zeros (sparse: nothing is written).
    for (const std::uint64_t bytes :
         {QIFValidation::kMaxGrammarImageBytes, QIFValidation::kMaxGrammarImageBytes + 1}) {
        SCOPED_TRACE(bytes);
        fs::resize_file(GrammarImagePath(QifDir()), 0);
        fs::resize_file(GrammarImagePath(QifDir()), bytes);
        EXPECT_EQ(LoadGrammarImage(QifDir()).status, bytes > QIFValidation::kMaxGrammarImageBytes
                                                         ? GrammarImageStatus::TooLarge
                                                         : GrammarImageStatus::Damaged);
    }
}

// The image is made only from a set that compiles without a diagnostic and
// lies inside its qif dir.
TEST_F(GrammarImage, IsNotMadeFromABrokenSet)
{
    TempDir broken;
    fs::copy(testsupport::SchemaDir(), broken.path(), fs::copy_options::recursive);
    const std::string primitives = broken / "QIFLibrary/PrimitivesPD.xsd";
    fs::permissions(primitives, fs::perms::owner_write, fs::perm_options::add);
    std::string text = testsupport::ReadFile(primitives);
    text.insert(text.find("</xs:schema>"), "<xs:element name=\"broken\" type=\"NoSuchType\"/>\n");
    WriteFile(primitives, text);
    std::string error;
    EXPECT_EQ(MakeGrammarImage(broken.path(), error), "");
    EXPECT_NE(error.find("NoSuchType"), std::string::npos) << error;

    // A set whose entry includes a file from outside the folder.
    TempDir outside;
    fs::create_directories(outside / "qif/QIFApplications");
    WriteFile(outside / "other.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                     "targetNamespace=\"http://qifstandards.org/xsd/qif3\">"
                                     "<xs:element name=\"QIFDocument\"/></xs:schema>");
    WriteFile(outside / "qif/QIFApplications/QIFDocument.xsd",
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "targetNamespace=\"http://qifstandards.org/xsd/qif3\">"
              "<xs:include schemaLocation=\"../../other.xsd\"/></xs:schema>");
    error.clear();
    EXPECT_EQ(MakeGrammarImage(outside / "qif", error), "");
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
}

// Whole runs, the rule checks included, on the build's resources folder
// and its image: the report of each sample is the one a run that compiles
// the set writes, to the byte.
class GrammarImageReport : public ::testing::TestWithParam<std::string> {};

std::string WholeReport(const std::string& document, const std::string& report)
{
    QIFValidation::RunRequest request;
    request.inputFile = document;
    request.reportFile = report;
    request.toolsDir = testsupport::RealToolsDir();
    request.qifDir = testsupport::ResourcesDir();
    EXPECT_TRUE(QIFValidation::Run(request).reportWritten);
    return testsupport::ReadFile(report);
}

TEST_P(GrammarImageReport, IsTheReportOfACompiledSet)
{
    testsupport::EnsureXercesInitialized();
    if (!testsupport::PathExists(GrammarImagePath(testsupport::ResourcesDir())))
        GTEST_SKIP() << "this build makes no grammar image (ORVEL_GRAMMAR_IMAGE=OFF, or a cross build)";
    TempDir dir;
    QIFValidation::UseSchemaCache(true);
    const std::string withImage = WholeReport(GetParam(), dir / "image.xml");
    const auto set = QIFValidation::CompiledSchemaSetFor(testsupport::ResourcesDir());
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->FromImage());
    QIFValidation::UseGrammarImage(false);
    const std::string compiled = WholeReport(GetParam(), dir / "compiled.xml");
    QIFValidation::UseGrammarImage(true);
    EXPECT_EQ(withImage, compiled);
    EXPECT_NE(withImage.find("<XSLTValidation>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Samples, GrammarImageReport, ::testing::ValuesIn(testsupport::SampleDocuments()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
