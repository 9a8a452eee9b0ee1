// Where the schema stage may read from: odd paths, no network, and nothing
// the document itself names.
#include <clocale>
#include <filesystem>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "schema_fixture.h"
#include "test_support.h"

using schematest::EditedSample;
using schematest::RunSchemaStage;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char* kPlan = "Plans/simplePlan.QIF";

// A qif dir at `path` made of links to the shipped schema set.
void LinkSchemaSet(const std::string& path)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and
    // fails later on the directory.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    testsupport::LinkSchemaSet(path);
}

// A real copy of the schema set, for tests that change a schema file.
void CopySchemaSet(const std::string& path)
{
#if defined(_WIN32)
    namespace fs = std::filesystem;
    // u8path reads the strings as UTF-8, whereas a path built from a plain string on Windows would
    // use the system code page.
    fs::copy(fs::u8path(testsupport::SchemaDir()), fs::u8path(path), fs::copy_options::recursive);
    // The shared set is read-only, and Windows neither changes nor deletes a
    // read-only file.
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(path)))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
#else
    // The single quotes keep blanks and dollar signs literal for the shell, so neither path may
    // itself hold a single quote.
    const std::string command = "cp -r '" + testsupport::SchemaDir() + "' '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
#endif
}

// Odd characters in both the document's path and the qif dir.
TEST(SchemaPaths, OddCharactersInPathsWork)
{
    const char* names[] = {"with blank", "non-ASCII \xC3\xA9\xE2\x82\xAC", "hash # and % percent",
                           "quotes ' and \"", "dollar $(x) `y`;"};
    for (const char* name : names) {
        if (testsupport::UnnamableHere(name)) continue;
        for (const char* locale : {"C", "C.UTF-8"}) {
            std::setlocale(LC_ALL, locale);
            TempDir dir;
            const std::string qifDir = dir / (std::string("qif ") + name);
            LinkSchemaSet(qifDir);
            const std::string document = dir / (std::string("doc ") + name + ".qif");
            WriteFile(document, testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan));

            const auto result = RunSchemaStage(document, qifDir);
            EXPECT_EQ(result.total(), 0u) << name << " in " << locale << "\n" << result.Describe();
        }
    }
    std::setlocale(LC_ALL, "C");
}

TEST(SchemaPaths, QifDirWithTrailingSeparatorWorks)
{
    const auto result = RunSchemaStage(testsupport::SamplesDir() + "/" + kPlan, testsupport::SchemaDir() + "/");
    EXPECT_EQ(result.total(), 0u) << result.Describe();
}

// Both the document and the qif dir are given relative to the working directory, which has to be
// the temp dir during the run.
TEST(SchemaPaths, RelativePathsWork)
{
    TempDir dir;
    LinkSchemaSet(dir / "qif");
    WriteFile(dir / "doc.qif", testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan));
    char previous[4096];
    // Stops before the directory change if the old directory cannot be recorded, as there would be
    // no way back.
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const auto result = RunSchemaStage("doc.qif", "qif");
    // The working directory is shared by the whole process, so it is restored before the result is
    // judged and before the temp dir is removed.
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(result.total(), 0u) << result.Describe();
}

// True if at least one diagnostic contains the text; an empty list gives false.
bool Mentions(const std::vector<schematest::Diagnostic>& list, const std::string& text)
{
    for (const auto& d : list)
        if (d.message.find(text) != std::string::npos) return true;
    return false;
}

TEST(SchemaNetwork, DocumentCannotMakeTheValidatorFetchAnything)
{
    testsupport::LoopbackListener server;
    TempDir dir;
    std::string text =
        EditedSample(kPlan, "<QIFDocument",
                     "<!DOCTYPE QIFDocument SYSTEM \"" + server.Url("evil.dtd") + "\" [<!ENTITY remote SYSTEM \"" +
                         server.Url("entity") + "\">]>\n<QIFDocument");
    text.replace(text.find("</QPId>"), 7, "&remote;</QPId>");
    text.replace(text.find("../QIFApplications/QIFDocument.xsd"), 34,
                 "../QIFApplications/QIFDocument.xsd urn:other " + server.Url("other.xsd"));
    WriteFile(dir / "remote.qif", text);

    const auto result = RunSchemaStage(dir / "remote.qif", testsupport::SchemaDir());
    EXPECT_FALSE(server.WasContacted());
    EXPECT_TRUE(Mentions(result.errors, server.Url("evil.dtd") + "' was not loaded")) << result.Describe();
    EXPECT_TRUE(Mentions(result.errors, server.Url("entity") + "' was not loaded")) << result.Describe();
    EXPECT_TRUE(Mentions(result.warnings, server.Url("other.xsd") + "' was not fetched")) << result.Describe();
}

// Covers a remote address that stands in the schema set itself rather than in the document. The
// import is pointed at the listener and the local copy is removed, so neither source can supply
// the signature schema.
TEST(SchemaNetwork, SchemaSetImportsAreNeverFetched)
{
    testsupport::LoopbackListener server;
    TempDir dir;
    const std::string qifDir = dir / "qif";
    // A real copy is needed because the test deletes one file and rewrites another; writing
    // through a link would change the shared set.
    CopySchemaSet(qifDir);
    // Without the local copy the remote signature schema stays unread.
    ASSERT_EQ(::unlink((qifDir + "/QIFLibrary/xmldsig-core-schema.xsd").c_str()), 0);
    const std::string entry = qifDir + "/QIFApplications/QIFDocument.xsd";
    std::string schema = testsupport::ReadFile(entry);
    const std::string remote = "http://www.w3.org/TR/2002/REC-xmldsig-core-20020212/xmldsig-core-schema.xsd";
    // The new URL replaces the old one within its line, so the import keeps the line number
    // checked at the end.
    schema.replace(schema.find(remote), remote.size(), server.Url("xmldsig-core-schema.xsd"));
    WriteFile(entry, schema);

    const auto result = RunSchemaStage(testsupport::SamplesDir() + "/" + kPlan, qifDir);
    EXPECT_FALSE(server.WasContacted());
    ASSERT_EQ(result.warnings.size(), 1u) << result.Describe();
    EXPECT_TRUE(Mentions(result.warnings, server.Url("xmldsig-core-schema.xsd") + "' was not fetched"));
    // The position refers to the schema file that holds the import, not to the validated document.
    EXPECT_EQ(result.warnings[0].line, 18u);  // the import in QIFDocument.xsd
}

TEST(SchemaNetwork, RemoteImportIsReadFromTheLocalLibraryCopy)
{
    // The shipped QIFDocument.xsd imports the signature schema from w3.org;
    // a signature element only validates if the local copy was used.
    TempDir dir;
    // The signature goes in just before the root's end tag, as its last child. Signature itself
    // takes the document's default namespace, while its content is in the signature namespace and
    // needs the imported schema.
    std::string text = EditedSample(
        kPlan, "</QIFDocument>",
        "<Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
        "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<ds:Reference URI=\"\"><ds:DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<ds:DigestValue>AAAA</ds:DigestValue></ds:Reference></ds:SignedInfo>"
        "<ds:SignatureValue>AAAA</ds:SignatureValue></Signature></QIFDocument>");
    WriteFile(dir / "signed.qif", text);
    const auto result = RunSchemaStage(dir / "signed.qif", testsupport::SchemaDir());
    EXPECT_EQ(result.total(), 0u) << result.Describe();

    // The counter-check: if signature content were passed over without validation, the valid
    // signature above would pass as well. An undeclared element in the same place must therefore
    // give an error.
    WriteFile(dir / "badsig.qif", EditedSample(kPlan, "</QIFDocument>",
                                               "<Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
                                               "<ds:Bogus/></Signature></QIFDocument>"));
    const auto bad = RunSchemaStage(dir / "badsig.qif", testsupport::SchemaDir());
    EXPECT_FALSE(bad.errors.empty()) << bad.Describe();
}

TEST(SchemaDocumentFiles, ExternalEntityIsNotRead)
{
    TempDir dir;
    WriteFile(dir / "secret.txt", "TOP-SECRET-CONTENT");
    std::string text = EditedSample(kPlan, "<QIFDocument",
                                    "<!DOCTYPE QIFDocument [<!ENTITY secret SYSTEM \"" + (dir / "secret.txt") +
                                        "\">]>\n<QIFDocument");
    // The reference stands in front of the id and 10 characters are replaced, the tag plus the
    // first four of the value. With the entity left out the id is whole again, so the refusal is
    // the only error expected.
    text.replace(text.find("<QPId>bb3b"), 10, "<QPId>&secret;bb3b");
    WriteFile(dir / "xxe.qif", text);

    const auto result = RunSchemaStage(dir / "xxe.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.errors.size(), 1u) << result.Describe();
    // Starts at the file name without an opening quote, because the temp dir in front of it
    // differs from run to run.
    EXPECT_NE(result.errors[0].message.find("secret.txt' was not loaded"), std::string::npos);
    // The file's text must not appear in the report section or, below, in a diagnostic message.
    EXPECT_EQ(result.sectionXml.find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(result.Describe().find("TOP-SECRET"), std::string::npos);
}

TEST(SchemaDocumentFiles, ExternalDtdSubsetIsNotRead)
{
    TempDir dir;
    // If this DTD were read, its broken markup would give a fatal error.
    WriteFile(dir / "broken.dtd", "<!ELEMENT this is not a DTD");
    WriteFile(dir / "dtd.qif",
              EditedSample(kPlan, "<QIFDocument", "<!DOCTYPE QIFDocument SYSTEM \"broken.dtd\">\n<QIFDocument"));
    const auto result = RunSchemaStage(dir / "dtd.qif", testsupport::SchemaDir());
    EXPECT_TRUE(result.fatalErrors.empty()) << result.Describe();
    ASSERT_EQ(result.errors.size(), 1u) << result.Describe();
    EXPECT_NE(result.errors[0].message.find("'broken.dtd' was not loaded"), std::string::npos);
    EXPECT_EQ(result.errors[0].line,
              1u + schematest::LineOf(testsupport::ReadFile(dir / "dtd.qif"), "<!DOCTYPE") - 1);
}

TEST(SchemaDocumentFiles, SchemaHintOutsideTheQifDirIsNotFollowed)
{
    TempDir dir;
    // Read as a schema, this file would give a fatal error.
    WriteFile(dir / "other.xsd", "not a schema");
    // The file really exists beside the document, so the hint goes unfollowed by rule and not
    // because there was nothing to open.
    WriteFile(dir / "hint.qif", EditedSample(kPlan, "../QIFApplications/QIFDocument.xsd",
                                             "../QIFApplications/QIFDocument.xsd urn:other other.xsd"));
    const auto result = RunSchemaStage(dir / "hint.qif", testsupport::SchemaDir());
    EXPECT_TRUE(result.fatalErrors.empty()) << result.Describe();
    ASSERT_EQ(result.warnings.size(), 1u) << result.Describe();
    EXPECT_NE(result.warnings[0].message.find("'other.xsd' named by the document was not followed"),
              std::string::npos);
}

// The entity is used in an attribute of the root element, so its expansion starts while the first
// start tag is being read. Parsing has to end with one fatal error instead of growing the value.
TEST(SchemaDocumentFiles, EntityExpansionIsBounded)
{
    const std::string entities = testsupport::BillionLaughsDoctype("QIFDocument");
    TempDir dir;
    std::string text = EditedSample(kPlan, "<QIFDocument", entities + "<QIFDocument");
    text.replace(text.find("versionQIF=\"3.0.0\""), 18, "versionQIF=\"&a9;\"");
    WriteFile(dir / "laughs.qif", text);

    const auto result = RunSchemaStage(dir / "laughs.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
    // The text stops after the first letter of the entity's name, so the test does not fix which
    // of the nested entities reaches the bound.
    EXPECT_NE(result.fatalErrors[0].message.find("The entity 'a"), std::string::npos) << result.Describe();
    // The document must also be kept from the rule-check tool, which would otherwise meet the same
    // entities.
    EXPECT_FALSE(result.ruleCheckRefusal.empty());
}

TEST(SchemaDocumentFiles, InternalEntitiesStillWork)
{
    TempDir dir;
    std::string text =
        EditedSample(kPlan, "<QIFDocument", "<!DOCTYPE QIFDocument [<!ENTITY org \"ASME\">]>\n<QIFDocument");
    text.replace(text.find(">ASME<"), 6, ">&org;<");
    WriteFile(dir / "entity.qif", text);
    const auto result = RunSchemaStage(dir / "entity.qif", testsupport::SchemaDir());
    EXPECT_EQ(result.total(), 0u) << result.Describe();
}

}  // namespace
