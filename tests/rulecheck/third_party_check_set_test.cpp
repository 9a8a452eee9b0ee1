// A check set of another make (tests/rulecheck/fixtures/linking_check_set):
// it follows ExternalQIFDocument links itself with document() and its
// parameters file says CheckLinkedDocuments true, MaxRecursionLevel 1. It
// declares no linked-documents parameter, so whether or not the host asks
// for linked documents the tool runs once, as for any stylesheet, and the
// report's rule-check section is exactly the tool's own output filtered.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "process_state.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnvironment;
using testsupport::TempDir;

namespace {

std::string FixtureCheckSet() { return testsupport::SourceDir() + "/tests/rulecheck/fixtures/linking_check_set"; }

// What xsltproc prints for the document, run here directly with the
// options the validator gives it.
std::string ToolOutput(const std::string& document)
{
#if defined(_WIN32)
    // cmd.exe takes the line without its outer quotes.
    const std::string command = "\"\"" + testsupport::RealXsltproc() + "\" --nonet --huge \"" + FixtureCheckSet() +
                                "/QIFCheck/Check.xsl\" \"" + document + "\" 2>NUL\"";
#else
    const std::string command = "'" + testsupport::RealXsltproc() + "' --nonet --huge '" + FixtureCheckSet() +
                                "/QIFCheck/Check.xsl' '" + document + "' 2>/dev/null";
#endif
#if defined(_WIN32)
    FILE* pipe = _popen(command.c_str(), "rb");
#else
    FILE* pipe = ::popen(command.c_str(), "r");
#endif
    std::string output;
    if (!pipe) return output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
#if defined(_WIN32)
    _pclose(pipe);
#else
    ::pclose(pipe);
#endif
    return output;
}

bool Blank(const std::string& text)
{
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// A node as text: name, attributes in order of name, children; blank text
// (which the report's pretty printer adds around elements) left out.
std::string Flat(const xercesc::DOMNode* node)
{
    if (node->getNodeType() == xercesc::DOMNode::TEXT_NODE) {
        const std::string text = testsupport::ToUtf8(node->getNodeValue());
        return Blank(text) ? std::string() : "\"" + text + "\"";
    }
    if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) return "?";
    std::string flat = "<" + testsupport::NodeName(node);
    std::vector<std::string> attributes;
    const xercesc::DOMNamedNodeMap* map = node->getAttributes();
    for (XMLSize_t i = 0; i < map->getLength(); ++i)
        attributes.push_back(testsupport::NodeName(map->item(i)) + "=" +
                             testsupport::ToUtf8(map->item(i)->getNodeValue()));
    std::sort(attributes.begin(), attributes.end());
    for (const std::string& a : attributes) flat += " " + a;
    flat += ">";
    for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        flat += Flat(child);
    return flat + "</>";
}

const xercesc::DOMElement* OnlyDescendant(const xercesc::DOMElement* root, const char16_t* name)
{
    const xercesc::DOMNodeList* list = root->getElementsByTagName(name);
    return list->getLength() == 1 ? static_cast<const xercesc::DOMElement*>(list->item(0)) : nullptr;
}

// The section the report must hold for this output: CheckFormat and
// CheckSemantic whole, a CheckQuality without attributes whose children are
// the tool's but free-edge findings.
std::string ExpectedSection(const std::string& output)
{
    const auto tool = testsupport::XmlFile::FromString(output);
    if (!tool || !tool->ok()) return "no tool output";
    const xercesc::DOMElement* format = OnlyDescendant(tool->root(), u"CheckFormat");
    const xercesc::DOMElement* quality = OnlyDescendant(tool->root(), u"CheckQuality");
    const xercesc::DOMElement* semantic = OnlyDescendant(tool->root(), u"CheckSemantic");
    if (!format || !quality || !semantic) return "broken tool output";
    std::string kept;
    for (const xercesc::DOMNode* child = quality->getFirstChild(); child; child = child->getNextSibling()) {
        if (testsupport::NodeName(child) == "Error") {
            const xercesc::DOMNodeList* reports =
                static_cast<const xercesc::DOMElement*>(child)->getElementsByTagName(u"Report");
            if (reports->getLength() == 1 &&
                testsupport::TextContent(reports->item(0)).find("Free edge (G-SH-FR):") != std::string::npos)
                continue;
        }
        kept += Flat(child);
    }
    return "<XSLTValidation>" + Flat(format) + "<CheckQuality>" + kept + "</>" + Flat(semantic) + "</>";
}

class ThirdPartyCheckSet : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (!testsupport::PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "no xsltproc";
        // This set opens the linked files itself with document(); confined,
        // the tool may read only what the library vetted, and in a plain run
        // that is the document alone (the sandbox tests show that). Here the
        // library's part is under test: one plain run, its output copied.
        testsupport::RunRuleChecksUnconfined();
        testsupport::LinkSchemaSet(qif_.path());
        fs::copy(FixtureCheckSet() + "/QIFCheck", qif_ / "QIFCheck");
    }
    TempDir qif_;
};

}  // namespace

TEST_P(ThirdPartyCheckSet, TheReportsSectionIsTheToolsOwnOutputFilteredWhetherOrNotLinksWereAskedFor)
{
    const std::string expected = ExpectedSection(ToolOutput(GetParam()));
    ASSERT_EQ(expected.find("<CheckFormat set=linking>"), 0u + std::string("<XSLTValidation>").size()) << expected;
    for (const char* asked : {static_cast<const char*>(nullptr), "1"}) {
        SCOPED_TRACE(asked ? "linked documents asked for" : "not asked for");
        const ScopedEnvironment on("ORVEL_QIF_LINKED_DOCUMENTS", asked);
        TempDir out;
        const std::string report = out / "report.xml";
        testsupport::StdoutCapture capture;
        QIFValidation::QIFValidator validator(GetParam().c_str(), report.c_str(),
                                              testsupport::RealToolsDir().c_str(), qif_.path().c_str());
        const bool written = validator.Validate();
        const std::string printed = capture.Finish();
        ASSERT_TRUE(written) << printed;
        EXPECT_EQ(printed, "");
        testsupport::XmlFile file(report);
        ASSERT_TRUE(file.ok());
        const xercesc::DOMElement* section = testsupport::Child(file.root(), "XSLTValidation");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(Flat(section), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, ThirdPartyCheckSet, ::testing::ValuesIn(testsupport::SampleDocuments()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });
