// The report's rule-check section is written as a stream, yet must be byte
// for byte what the XML library's serializer writes for the tree the
// section stands for: reports of the same document stay the same files. The
// tree here is built as a tree-based copy of the tool's output would be
// (parsed, the three result elements imported, the quality findings
// filtered) and serialized with pretty-printing; the stream is the
// library's.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include "os/process.h"
#include "report/pretty_xml_writer.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_section.h"
#include "test_support.h"

using namespace xercesc;

namespace {

bool NameIs(const DOMNode* node, const char16_t* name) { return XMLString::equals(node->getNodeName(), name); }

// The result elements, anywhere below the root, each exactly once.
const DOMElement* OnlyBelow(const DOMElement* root, const char16_t* name)
{
    DOMNodeList* list = root->getElementsByTagName(name);
    return list->getLength() == 1 ? static_cast<const DOMElement*>(list->item(0)) : nullptr;
}

bool IsFreeEdge(const DOMNode* node)
{
    const auto* error = dynamic_cast<const DOMElement*>(node);
    if (!error || !NameIs(error, u"Error")) return false;
    DOMNodeList* reports = error->getElementsByTagName(u"Report");
    if (reports->getLength() != 1) return false;
    return std::u16string(reports->item(0)->getTextContent()).find(u"Free edge (G-SH-FR):") !=
           std::u16string::npos;
}

bool IsBlank(const DOMNode* node)
{
    if (node->getNodeType() != DOMNode::TEXT_NODE) return false;
    return std::u16string(node->getNodeValue()).find_first_not_of(u" \t\n\v\f\r") == std::u16string::npos;
}

class WriteErrors : public DOMErrorHandler {
public:
    bool handleError(const DOMError&) override
    {
        seen = true;
        return false;
    }
    bool seen = false;
};

// The serializer's bytes for the report the tree-based copy builds, or
// nothing when the output is no whole result or the serializer fails.
std::optional<std::string> SerializedTree(const std::string& output, const std::vector<std::string>& linked = {})
{
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> report(
        xml->createDocument(nullptr, u"qif_validation", nullptr), [](DOMDocument* d) { d->release(); });
    DOMElement* section = report->createElement(u"XSLTValidation");
    report->getDocumentElement()->appendChild(section);
    std::vector<std::unique_ptr<XercesDOMParser>> parsers;
    DOMElement* targets[3] = {};
    for (std::size_t run = 0; run <= linked.size(); ++run) {
        const std::string& text = run == 0 ? output : linked[run - 1];
        auto parser = std::make_unique<XercesDOMParser>();
        parser->setLoadExternalDTD(false);
        parser->setCreateEntityReferenceNodes(false);
        parser->setDisableDefaultEntityResolution(true);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "out");
        parser->parse(source);
        if (parser->getErrorCount() != 0 || !parser->getDocument()) return std::nullopt;
        const DOMElement* root = parser->getDocument()->getDocumentElement();
        if (!root) return std::nullopt;
        const DOMElement* parts[] = {OnlyBelow(root, u"CheckFormat"), OnlyBelow(root, u"CheckQuality"),
                                     OnlyBelow(root, u"CheckSemantic")};
        if (!parts[0] || !parts[1] || !parts[2]) return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            DOMElement* target = nullptr;
            if (run == 0) {
                target = i == 1 ? report->createElement(u"CheckQuality")
                                : static_cast<DOMElement*>(report->importNode(parts[i], false));
                section->appendChild(target);
                targets[i] = target;
            } else {
                target = targets[i];
            }
            for (const DOMNode* child = parts[i]->getFirstChild(); child; child = child->getNextSibling()) {
                if (i == 1 && (IsFreeEdge(child) || (run == 0 && IsBlank(child)))) continue;
                if (run > 0) {
                    if (!NameIs(child, u"Error") || child->getNodeType() != DOMNode::ELEMENT_NODE ||
                        XMLString::equals(static_cast<const DOMElement*>(child)->getAttribute(u"check"), u"P"))
                        continue;
                    auto* copy = static_cast<DOMElement*>(report->importNode(child, true));
                    copy->setAttribute(u"document", u"linked.qif");
                    copy->setAttribute(u"depth", u"1");
                    target->appendChild(copy);
                    continue;
                }
                target->appendChild(report->importNode(child, true));
            }
        }
        parsers.push_back(std::move(parser));
    }
    DOMImplementation* ls = DOMImplementationRegistry::getDOMImplementation(u"LS");
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
        ls->createLSSerializer(), [](DOMLSSerializer* s) { s->release(); });
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> target(ls->createLSOutput(),
                                                                [](DOMLSOutput* o) { o->release(); });
    WriteErrors errors;
    serializer->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&errors));
    serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    MemBufFormatTarget bytes;
    target->setByteStream(&bytes);
    try {
        if (!serializer->write(report.get(), target.get()) || errors.seen) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes.getRawBuffer()), bytes.getLen());
}

// The library's stream for the same output; nothing when it fails.
std::optional<std::string> Streamed(const std::string& output, const std::vector<std::string>& linked = {})
{
    QIFValidation::StringByteSink bytes;
    QIFValidation::PrettyXmlWriter writer(bytes);
    writer.StartDocument();
    writer.StartElement(u"qif_validation", QIFValidation::XmlAttributes());
    QIFValidation::RunFailure failure;
    QIFValidation::RuleCheckSection section(writer, linked.empty()
                                                        ? QIFValidation::RuleCheckSection::Layout::Streamed
                                                        : QIFValidation::RuleCheckSection::Layout::Held);
    if (!section.AddToolOutput(output, failure)) return std::nullopt;
    for (const std::string& more : linked)
        if (!section.AddLinkedOutput(more, "linked.qif", 1, failure)) return std::nullopt;
    if (!section.Finish(failure)) return std::nullopt;
    writer.EndElement();
    writer.EndDocument();
    if (writer.Unwritable()) return std::nullopt;
    return bytes.text;
}

std::string Utf16LittleEndian(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

struct OutputCase {
    const char* name;
    std::string output;
};

std::string Result(const std::string& format, const std::string& quality = "", const std::string& semantic = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CheckReport>\n  <CheckFormat>" + format +
           "</CheckFormat>\n  <CheckQuality>" + quality + "</CheckQuality>\n  <CheckSemantic>" + semantic +
           "</CheckSemantic>\n</CheckReport>\n";
}

const std::string kFinding = "\n    <Error line=\"3\" code=\"C\"><Report>r</Report><Node>/n</Node></Error>\n  ";

std::vector<OutputCase> HostileOutputs()
{
    return {
        {"markup characters in text", Result("<Error><Report>a&amp;b&lt;c&gt;d\"e'f]]&gt;g</Report></Error>")},
        {"carriage returns and tabs", Result("<Error a=\"x&#13;y&#9;z&#10;w\tv\"><Report>a&#13;b\tc&#13;</Report>"
                                             "</Error>")},
        {"quotes in attributes", Result("<Error a='x\"y' b=\"x'y\" c='&apos;&quot;'/>")},
        {"supplementary characters", Result("<Error a=\"\xF0\x9F\x98\x80\"><Report>\xF0\x9F\x98\x80 "
                                            "\xF4\x8F\xBF\xBD \xC3\xA9\xE2\x80\xA8</Report></Error>")},
        {"attributes out of order", Result("<Error z=\"1\" a=\"2\" M=\"3\" _=\"4\" a1=\"5\"/>")},
        {"CDATA sections", Result("<Error><![CDATA[a]]b<&>]]><![CDATA[]]></Error><![CDATA[ ]]>")},
        {"comments with and without element siblings",
         Result("<!--first-->" + kFinding + "<!--between-->" + kFinding, "<!--alone-->",
                "<Error><!--in text-->text<!--again--></Error>")},
        {"comment then text then an element", Result("\n  <!--c-->\n   text\n  <?pi data?>\n  <Error/>\n")},
        {"processing instructions", Result("<?target?><Error><?t some data?></Error>", "<?q?>", "x<?s d?>y")},
        {"blank text of every layout",
         Result("\n\n      " + kFinding + "\t \r\n", "\n  \n", "   <Error>\n\n</Error>   <Error>  </Error>")},
        {"escaped carriage returns as blank text", Result("&#13;<Error/>&#13;  <Error/>&#13;&#10;    ")},
        {"deep indentation left by text", Result("<A>\n                              <B><C/></B>\n</A>")},
        {"mixed content", Result("<Error>before<Report>r</Report>between<Node>n</Node>after</Error>")},
        {"empty and blank elements", Result("<E/><F></F><G> </G><H>\n</H>", "<Error/>", "")},
        {"free edges and other quality findings",
         Result("",
                "\n  <Error><Report>Free edge (G-SH-FR): id=1</Report></Error>\n  <Error><Report>kept</Report>"
                "</Error>\n  <Error><Report>Free edge (G-SH-FR):</Report><Report/></Error>text\n  ",
                "")},
        {"the tool's attributes on each part",
         "<R><CheckFormat a=\"1\"/><CheckQuality tool=\"x\"/><CheckSemantic b=\"2\" a=\"1\"/></R>"},
        {"parts out of order and nested",
         "<R><CheckSemantic><S/></CheckSemantic><X><CheckQuality><Error><CheckFormat><F/></CheckFormat></Error>"
         "</CheckQuality></X></R>"},
        {"entities and a document type default",
         "<!DOCTYPE R [<!ENTITY e \"en&amp;tity\"><!ATTLIST Error dflt CDATA \"d\">]>"
         "<R><CheckFormat>a&e;b<Error x=\"&e;\">&e;</Error></CheckFormat><CheckQuality>&#32;</CheckQuality>"
         "<CheckSemantic/></R>"},
        {"output in UTF-16 with a byte-order mark",
         Utf16LittleEndian(
             u"<R><CheckFormat/><CheckQuality/><CheckSemantic a=\"\u00E9\">\U0001F600</CheckSemantic></R>")},
    };
}

}  // namespace

TEST(StreamedSection, WritesTheSerializersBytesForHostileOutput)
{
    testsupport::EnsureXercesInitialized();
    for (const OutputCase& c : HostileOutputs()) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> expected = SerializedTree(c.output);
        ASSERT_TRUE(expected.has_value());
        const std::optional<std::string> streamed = Streamed(c.output);
        ASSERT_TRUE(streamed.has_value());
        EXPECT_EQ(*streamed, *expected);
    }
}

TEST(StreamedSection, WritesTheSerializersBytesForLinkedDocuments)
{
    testsupport::EnsureXercesInitialized();
    const std::string main = Result(kFinding, kFinding + "<!--c-->", "text");
    const std::vector<std::string> linked = {
        Result("<Error check=\"P\"/><Error document=\"old\" z=\"1\"/><Other/>text",
               "<Error><Report>Free edge (G-SH-FR):</Report></Error>" + kFinding, "<!--x--><Error/>"),
        Result(kFinding, "", kFinding),
    };
    const std::optional<std::string> expected = SerializedTree(main, linked);
    ASSERT_TRUE(expected.has_value());
    const std::optional<std::string> streamed = Streamed(main, linked);
    ASSERT_TRUE(streamed.has_value());
    EXPECT_EQ(*streamed, *expected);
}

// What the project's stylesheet prints for each sample.
TEST(StreamedSection, WritesTheSerializersBytesForEverySamplesResult)
{
    testsupport::EnsureXercesInitialized();
    const std::vector<std::string> samples = testsupport::SampleDocuments();
    ASSERT_FALSE(samples.empty());
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        const QIFValidation::RuleCheckCommand command =
            QIFValidation::MakeRuleCheckCommand(testsupport::RealToolsDir(), testsupport::ResourcesDir(), sample);
        const QIFValidation::os::ChildResult run = QIFValidation::os::RunCollectingStdout(
            command.program, command.arguments, {std::chrono::seconds(120), std::size_t{1} << 30});
        ASSERT_EQ(run.end, QIFValidation::os::ChildEnd::Exited);
        ASSERT_EQ(run.exitCode, 0);
        const std::optional<std::string> expected = SerializedTree(run.output);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(Streamed(run.output), expected);
    }
}

// Content with no XML 1.0 form fails the stream, where the tree-based copy
// fails the serializer.
TEST(StreamedSection, FailsWhereTheSerializerFails)
{
    testsupport::EnsureXercesInitialized();
    const std::string cases[] = {
        "<?xml version=\"1.1\"?><R><CheckFormat>&#1;</CheckFormat><CheckQuality/><CheckSemantic/></R>",
        "<?xml version=\"1.1\"?><R><CheckFormat><E a=\"&#x7;\"/></CheckFormat><CheckQuality/><CheckSemantic/></R>",
    };
    for (const std::string& output : cases) {
        SCOPED_TRACE(output);
        EXPECT_FALSE(SerializedTree(output).has_value());
        EXPECT_FALSE(Streamed(output).has_value());
    }
}
