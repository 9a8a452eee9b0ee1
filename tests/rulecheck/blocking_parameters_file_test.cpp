// A FIFO where a check set's CheckParameters.xml belongs: a plain run never
// opens it, and a run that follows links (the host asked, the stylesheet
// takes the list) ignores it with a parameter finding instead of waiting
// for a writer. CTest gives each case 10 seconds; a run that blocked would
// wait for ever.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "process_state.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

#if !defined(_WIN32)
namespace {

// Reads neither its parameters file nor any linked document.
[[maybe_unused]] std::string Stylesheet(bool declaresList)  // a FIFO test: POSIX only
{
    return std::string("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">") +
           (declaresList ? "<xsl:param name=\"linked-documents\" select=\"''\"/>" : "") +
           "<xsl:template match=\"/\"><R><CheckFormat/><CheckQuality/><CheckSemantic/></R></xsl:template>"
           "</xsl:stylesheet>";
}

}  // namespace
#endif

TEST(BlockingParametersFile, AFifoThereIsNeverOpenedForReadingAndTheRunEnds)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no FIFO on a Windows file system";
#else
    if (!testsupport::PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "no xsltproc";
    const std::string document = testsupport::SamplesDir() + "/ExternalReferencesAndQPIds/Exploded_Results1.QIF";
    struct Case {
        bool declaresList;
        const char* asked;
        bool warned;
    };
    for (const Case& c : {Case{false, nullptr, false}, Case{false, "1", false}, Case{true, nullptr, false},
                          Case{true, "1", true}}) {
        SCOPED_TRACE(std::string(c.declaresList ? "takes the list" : "plain stylesheet") + ", " +
                     (c.asked ? "asked" : "not asked"));
        TempDir qif;
        testsupport::LinkSchemaSet(qif.path());
        fs::create_directory(qif / "QIFCheck");
        testsupport::WriteFile(qif / "QIFCheck/Check.xsl", Stylesheet(c.declaresList));
        ASSERT_EQ(::mkfifo((qif / "QIFCheck/CheckParameters.xml").c_str(), 0600), 0);
        TempDir out;
        const std::string report = out / "report.xml";
        bool written = false;
        std::string printed;
        {
            const testsupport::ScopedEnvironment linked("ORVEL_QIF_LINKED_DOCUMENTS", c.asked);
            testsupport::StdoutCapture capture;
            QIFValidation::QIFValidator validator(document.c_str(), report.c_str(),
                                                  testsupport::RealToolsDir().c_str(), qif.path().c_str());
            written = validator.Validate();
            printed = capture.Finish();
        }
        ASSERT_TRUE(written) << printed;
        EXPECT_EQ(printed, "");
        testsupport::XmlFile file(report);
        ASSERT_TRUE(file.ok());
        const auto* format = testsupport::Child(testsupport::Child(file.root(), "XSLTValidation"), "CheckFormat");
        ASSERT_NE(format, nullptr);
        const auto findings = testsupport::ChildElements(format, "Error");
        if (!c.warned) {
            EXPECT_TRUE(findings.empty());
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(testsupport::Attribute(findings[0], "check"), "P");
        EXPECT_EQ(testsupport::TextContent(testsupport::Child(findings[0], "Report")),
                  "Check parameters: QIFCheck/CheckParameters.xml is not a regular file (a FIFO, a device or a "
                  "folder); the validator read none of it and follows linked documents to MaxRecursionLevel 1");
        EXPECT_EQ(testsupport::TextContent(testsupport::Child(findings[0], "Node")), "/");
    }
#endif
}
