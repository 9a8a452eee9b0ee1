// Which stylesheets take the library's list of linked documents: only one
// whose Check.xsl declares the parameter at its top level.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rulecheck/check_set.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace QIFValidation;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kOpen = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
const std::string kClose = "</xsl:stylesheet>";
const std::string kParam = "<xsl:param name=\"linked-documents\" select=\"''\"/>";

}  // namespace

TEST(CheckSet, OnlyATopLevelParameterOfCheckXslItselfDeclaresTheLinkedDocumentProtocol)
{
    testsupport::EnsureXercesInitialized();
    struct Case {
        const char* name;
        std::string stylesheet;
        std::string included;  // Other.xsl beside it
        bool declared;
    };
    const std::vector<Case> cases = {
        {"top-level parameter", kOpen + kParam + kClose, "", true},
        {"without a default", kOpen + "<xsl:param name=\"linked-documents\"/>" + kClose, "", true},
        {"xsl:transform root",
         "<xsl:transform version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + kParam +
             "</xsl:transform>",
         "", true},
        {"another prefix for the XSLT namespace",
         "<t:stylesheet version=\"1.0\" xmlns:t=\"http://www.w3.org/1999/XSL/Transform\">"
         "<t:param name=\"linked-documents\"/></t:stylesheet>",
         "", true},
        {"after other declarations",
         kOpen + "<xsl:output method=\"xml\"/><xsl:param name=\"x\"/>" + kParam + kClose, "", true},
        {"no parameter", kOpen + "<xsl:template match=\"/\"/>" + kClose, "", false},
        {"only in an included file", kOpen + "<xsl:include href=\"Other.xsl\"/>" + kClose, kOpen + kParam + kClose,
         false},
        {"a local parameter of a template",
         kOpen + "<xsl:template match=\"/\"><xsl:param name=\"linked-documents\"/></xsl:template>" + kClose, "",
         false},
        {"a variable of that name", kOpen + "<xsl:variable name=\"linked-documents\"/>" + kClose, "", false},
        {"another parameter name", kOpen + "<xsl:param name=\"linked-document\"/>" + kClose, "", false},
        {"a parameter outside the XSLT namespace",
         kOpen + "<p:param xmlns:p=\"urn:other\" name=\"linked-documents\"/>" + kClose, "", false},
        {"a root that is no stylesheet",
         "<doc xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + kParam + "</doc>", "", false},
        {"not well-formed", kOpen + kParam, "", false},
        {"an external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"Other.xsl\">]>" + kOpen + "&e;" + kClose, kParam,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir qif;
        fs::create_directory(qif / "QIFCheck");
        WriteFile(qif / "QIFCheck/Check.xsl", c.stylesheet);
        if (!c.included.empty()) WriteFile(qif / "QIFCheck/Other.xsl", c.included);
        EXPECT_EQ(DeclaresLinkedDocumentProtocol(qif.path()), c.declared);
    }
}

TEST(CheckSet, AStylesheetThatCannotBeReadWholeDeclaresNothingAndNeverBlocks)
{
    testsupport::EnsureXercesInitialized();
    TempDir qif;
    fs::create_directory(qif / "QIFCheck");
    const std::string path = qif / "QIFCheck/Check.xsl";
    EXPECT_FALSE(DeclaresLinkedDocumentProtocol(qif.path()));  // missing
    const auto padded = [&](std::size_t size) {
        return kOpen + kParam + std::string(size - kOpen.size() - kParam.size() - kClose.size(), ' ') + kClose;
    };
    WriteFile(path, padded(kMaxStylesheetBytes));
    EXPECT_TRUE(DeclaresLinkedDocumentProtocol(qif.path()));
    WriteFile(path, padded(kMaxStylesheetBytes + 1));
    EXPECT_FALSE(DeclaresLinkedDocumentProtocol(qif.path()));
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_FALSE(DeclaresLinkedDocumentProtocol(qif.path()));
#if !defined(_WIN32)
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(DeclaresLinkedDocumentProtocol(qif.path()));
#endif
}

TEST(CheckSet, TheProjectsOwnStylesheetDeclaresTheProtocol)
{
    testsupport::EnsureXercesInitialized();
    EXPECT_TRUE(DeclaresLinkedDocumentProtocol(testsupport::SourceDir() + "/resources"));
}
