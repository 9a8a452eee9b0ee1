// Three diagnostics that the library words differently from a plain
// XercesDOMParser with the same settings, each a documented departure
// (docs/departures.md). A plain parser says, on Linux:
//   missing schema entry:     warning "unable to open primary document entity '/abs/qif/QIFApplications/QIFDocument.xsd'"
//   missing relative input:   fatal   "unable to open primary document entity '/abs/cwd/missing.qif'"
//   a folder as the input:    fatal   "unable to read data from file"
// These tests pin the library's own texts, so that a change to them is
// seen and the list of departures kept true.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "process_state.h"
#include "schema_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WorkingDirectory;

TEST(ParserWording, AMissingSchemaEntryIsNamedByItsFileUrl)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the expected text is that of a POSIX path";
#endif
    TempDir qif;
    fs::create_directory(qif / "QIFApplications");
    const std::string document = testsupport::SamplesDir() + "/SampleXSLTCheckInstanceFiles/check_car.QIF";
    const schematest::SchemaResult result = schematest::RunSchemaStage(document, qif.path());
    ASSERT_FALSE(result.warnings.empty()) << result.Describe();
    EXPECT_EQ(result.warnings[0].message, "unable to open primary document entity 'file://" +
                                              fs::path(qif.path()).lexically_normal().string() +
                                              "/QIFApplications/QIFDocument.xsd'");
}

TEST(ParserWording, AnInputThatCannotBeOpenedIsNamedAsTheHostGaveItAndAFolderLikeAMissingFile)
{
    TempDir dir;
    fs::create_directory(dir / "folder");
    const WorkingDirectory here(dir.path());
    struct Case {
        const char* input;
        const char* message;
    };
    for (const Case& c : {Case{"missing.qif", "unable to open primary document entity 'missing.qif'"},
                          Case{"folder", "unable to open primary document entity 'folder'"}}) {
        SCOPED_TRACE(c.input);
        const schematest::SchemaResult result = schematest::RunSchemaStage(c.input, testsupport::SchemaDir());
        ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
        EXPECT_EQ(result.fatalErrors[0].message, c.message);
        EXPECT_EQ(result.fatalErrors[0].line, 0u);
        EXPECT_EQ(result.fatalErrors[0].column, 0u);
    }
}
