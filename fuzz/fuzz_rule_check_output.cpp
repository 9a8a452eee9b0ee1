// Arbitrary bytes as the rule-check tool's standard output. Beyond not
// crashing, every report the library writes must be well-formed XML that
// reads back to the same content: the section is streamed into a report
// file as a run writes it, and also built as a tree from the same events;
// the file is parsed again and compared with that tree (up to the
// whitespace that pretty printing adds at the ends of text).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "report/xml_events.h"
#include "rulecheck/rule_check_section.h"
#include "validator/report_writer.h"

using namespace xercesc;

namespace {

std::string reportPath;

// Fails on the first error, so that a report that is not well-formed stops
// the fuzzer.
class Strict : public HandlerBase {
public:
    void error(const SAXParseException&) override { broken = true; }
    void fatalError(const SAXParseException&) override { broken = true; }
    bool broken = false;
};

bool IsBlank(XMLCh c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Text without the whitespace at its ends: the pretty printer indents, and
// in mixed content its indentation joins the text next to it.
std::u16string Trimmed(const XMLCh* text)
{
    std::u16string value = text ? text : u"";
    std::size_t begin = 0;
    std::size_t end = value.size();
    while (begin < end && IsBlank(value[begin])) ++begin;
    while (end > begin && IsBlank(value[end - 1])) --end;
    return value.substr(begin, end - begin);
}

// A node's children as the comparison sees them: whitespace-only text left
// out, and neighbouring text joined.
std::vector<const DOMNode*> Children(const DOMNode* node)
{
    std::vector<const DOMNode*> children;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE && Trimmed(child->getNodeValue()).empty()) continue;
        children.push_back(child);
    }
    return children;
}

// The nodes of two trees match one for one: names, values, attributes.
bool SameTree(const DOMNode* a, const DOMNode* b)
{
    if (!a || !b) return a == b;
    if (a->getNodeType() != b->getNodeType()) return false;
    if (!XMLString::equals(a->getNodeName(), b->getNodeName())) return false;
    if (a->getNodeType() == DOMNode::TEXT_NODE) {
        if (Trimmed(a->getNodeValue()) != Trimmed(b->getNodeValue())) return false;
    } else if (!XMLString::equals(a->getNodeValue(), b->getNodeValue())) {
        return false;
    }
    const DOMNamedNodeMap* attrsA = a->getAttributes();
    const DOMNamedNodeMap* attrsB = b->getAttributes();
    if ((attrsA ? attrsA->getLength() : 0) != (attrsB ? attrsB->getLength() : 0)) return false;
    for (XMLSize_t i = 0; attrsA && i < attrsA->getLength(); ++i) {
        const DOMNode* other = attrsB->getNamedItem(attrsA->item(i)->getNodeName());
        if (!other || !XMLString::equals(attrsA->item(i)->getNodeValue(), other->getNodeValue())) return false;
    }
    const std::vector<const DOMNode*> childrenA = Children(a);
    const std::vector<const DOMNode*> childrenB = Children(b);
    if (childrenA.size() != childrenB.size()) return false;
    for (std::size_t i = 0; i < childrenA.size(); ++i)
        if (!SameTree(childrenA[i], childrenB[i])) return false;
    return true;
}

// Builds the events into a tree below `parent`, and hands them on to `next`.
class TreeAndStream : public QIFValidation::XmlEventSink {
public:
    TreeAndStream(DOMDocument* document, DOMNode* parent, QIFValidation::XmlEventSink& next)
        : document_(document), current_(parent), next_(next)
    {}
    void StartElement(std::u16string_view name, const QIFValidation::XmlAttributes& attributes) override
    {
        DOMElement* element = document_->createElement(std::u16string(name).c_str());
        for (const QIFValidation::XmlAttribute& attribute : attributes.Items())
            element->setAttribute(attribute.name.c_str(), attribute.value.c_str());
        current_ = current_->appendChild(element);
        next_.StartElement(name, attributes);
    }
    void EndElement() override
    {
        current_ = current_->getParentNode();
        next_.EndElement();
    }
    void Text(std::u16string_view text) override
    {
        current_->appendChild(document_->createTextNode(std::u16string(text).c_str()));
        next_.Text(text);
    }
    void Cdata(std::u16string_view text) override
    {
        current_->appendChild(document_->createCDATASection(std::u16string(text).c_str()));
        next_.Cdata(text);
    }
    void Comment(std::u16string_view text) override
    {
        current_->appendChild(document_->createComment(std::u16string(text).c_str()));
        next_.Comment(text);
    }
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override
    {
        current_->appendChild(
            document_->createProcessingInstruction(std::u16string(target).c_str(), std::u16string(data).c_str()));
        next_.ProcessingInstruction(target, data);
    }

private:
    DOMDocument* document_;
    DOMNode* current_;
    QIFValidation::XmlEventSink& next_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    XMLPlatformUtils::Initialize();
    // The section builder explains every rejection on standard output.
    std::freopen("/dev/null", "w", stdout);
    char name[] = "/tmp/orvel-fuzz-report-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    reportPath = name;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
    const std::string output(reinterpret_cast<const char*>(data), size);
    QIFValidation::RunFailure failure;
    ::unlink(reportPath.c_str());
    bool written = false;
    {
        QIFValidation::ReportStream stream(reportPath, {});
        TreeAndStream both(report, report->getDocumentElement(), stream.Sections());
        QIFValidation::RuleCheckSection section(both, QIFValidation::RuleCheckSection::Layout::Streamed);
        written = section.AddToolOutput(output, failure) && section.Finish(failure) &&
                  stream.Commit() == QIFValidation::ReportWrite::Written;
    }
    if (written) {
        Strict strict;
        XercesDOMParser parser;
        parser.setErrorHandler(&strict);
        parser.setCreateEntityReferenceNodes(false);
        parser.setLoadExternalDTD(false);
        parser.parse(reportPath.c_str());
        if (strict.broken || !parser.getDocument()) {
            std::fprintf(stderr, "the library wrote a report that is not well-formed\n");
            std::abort();
        }
        if (!SameTree(report->getDocumentElement(), parser.getDocument()->getDocumentElement())) {
            std::fprintf(stderr, "the report read back differs from the one written\n");
            std::abort();
        }
    }
    report->release();
    return 0;
}
