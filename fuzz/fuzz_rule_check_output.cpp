// Arbitrary bytes as the rule-check tool's standard output. Beyond not
// crashing, every report the library writes must be well-formed XML that
// reads back to the same content: the section is built, the whole report
// serialized as a run writes it, then parsed again and compared.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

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

// The nodes of two trees match one for one: names, values, attributes.
bool SameTree(const DOMNode* a, const DOMNode* b)
{
    if (!a || !b) return a == b;
    if (a->getNodeType() != b->getNodeType()) return false;
    if (!XMLString::equals(a->getNodeName(), b->getNodeName())) return false;
    // Text is compared after the serializer's own indentation: it only adds
    // whitespace-only text nodes, which the comparison skips.
    if (!XMLString::equals(a->getNodeValue(), b->getNodeValue())) return false;
    const DOMNamedNodeMap* attrsA = a->getAttributes();
    const DOMNamedNodeMap* attrsB = b->getAttributes();
    if ((attrsA ? attrsA->getLength() : 0) != (attrsB ? attrsB->getLength() : 0)) return false;
    for (XMLSize_t i = 0; attrsA && i < attrsA->getLength(); ++i) {
        const DOMNode* other = attrsB->getNamedItem(attrsA->item(i)->getNodeName());
        if (!other || !XMLString::equals(attrsA->item(i)->getNodeValue(), other->getNodeValue())) return false;
    }
    auto skipIndent = [](const DOMNode* n) {
        while (n && n->getNodeType() == DOMNode::TEXT_NODE) {
            const XMLCh* text = n->getNodeValue();
            bool blank = true;
            for (; text && *text; ++text)
                if (*text != ' ' && *text != '\n' && *text != '\r' && *text != '\t') blank = false;
            if (!blank) break;
            n = n->getNextSibling();
        }
        return n;
    };
    const DOMNode* childA = skipIndent(a->getFirstChild());
    const DOMNode* childB = skipIndent(b->getFirstChild());
    while (childA || childB) {
        if (!SameTree(childA, childB)) return false;
        childA = skipIndent(childA->getNextSibling());
        childB = skipIndent(childB->getNextSibling());
    }
    return true;
}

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
    DOMElement* section = QIFValidation::BuildRuleCheckSection(report, output);
    if (section) {
        report->getDocumentElement()->appendChild(section);
        ::unlink(reportPath.c_str());
        if (QIFValidation::WriteReport(report, reportPath, {}) == QIFValidation::ReportWrite::Written) {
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
    }
    report->release();
    return 0;
}
