#include "rulecheck/check_set.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "os/paths.h"
#include "os/resource_paths.h"

namespace QIFValidation {
namespace {

constexpr char16_t kXsltNamespace[] = u"http://www.w3.org/1999/XSL/Transform";

class NothingExternal : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override
    {
        static const XMLByte nothing[1] = {0};
        return new xercesc::MemBufInputSource(nothing, 0, "skipped", false);
    }
};

// Any error makes the file unusable: it is not read in part.
class AnyError : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override { failed = true; }
    void fatalError(const xercesc::SAXParseException&) override { failed = true; }
    void resetErrors() override { failed = false; }
    bool failed = false;
};

std::string CheckSetFile(const std::string& qifDir, const char* name)
{
    return qifDir + os::kPathSeparator + "QIFCheck" + os::kPathSeparator + name;
}

bool IsXslt(const xercesc::DOMElement& element, const char16_t* localName)
{
    const XMLCh* ns = element.getNamespaceURI();
    const XMLCh* local = element.getLocalName();
    return ns && local && std::u16string(ns) == kXsltNamespace && std::u16string(local) == localName;
}

}  // namespace

std::unique_ptr<xercesc::XercesDOMParser> ParseCheckSetFile(const std::string& bytes, bool namespaces)
{
    NothingExternal nothingExternal;
    AnyError errors;
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(1000);
    auto parser = std::make_unique<xercesc::XercesDOMParser>();
    parser->setDoNamespaces(namespaces);
    parser->setLoadExternalDTD(false);
    parser->setXMLEntityResolver(&nothingExternal);
    parser->setDisableDefaultEntityResolution(true);
    parser->setSecurityManager(&security);
    parser->setErrorHandler(&errors);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                      "check-set-file", false);
    try {
        parser->parse(source);
    } catch (...) {
        return nullptr;
    }
    // The parser keeps its document; the handlers it referred to go here.
    parser->setErrorHandler(nullptr);
    parser->setXMLEntityResolver(nullptr);
    parser->setSecurityManager(nullptr);
    if (errors.failed || !parser->getDocument() || !parser->getDocument()->getDocumentElement()) return nullptr;
    return parser;
}

bool DeclaresLinkedDocumentProtocol(const std::string& qifDir)
{
    const os::SmallFile file = os::ReadSmallRegularFile(CheckSetFile(qifDir, "Check.xsl"), kMaxStylesheetBytes);
    if (file.status != os::SmallFileStatus::Read) return false;
    const std::unique_ptr<xercesc::XercesDOMParser> parser = ParseCheckSetFile(file.bytes, true);
    if (!parser) return false;
    const xercesc::DOMElement* root = parser->getDocument()->getDocumentElement();
    if (!IsXslt(*root, u"stylesheet") && !IsXslt(*root, u"transform")) return false;
    const std::u16string wanted(kLinkedDocumentsParameter,
                                kLinkedDocumentsParameter + sizeof kLinkedDocumentsParameter - 1);
    for (const xercesc::DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
        const auto* element = static_cast<const xercesc::DOMElement*>(child);
        if (IsXslt(*element, u"param") && std::u16string(element->getAttribute(u"name")) == wanted) return true;
    }
    return false;
}

os::SmallFile ReadParametersFile(const std::string& qifDir)
{
    return os::ReadSmallRegularFile(CheckSetFile(qifDir, "CheckParameters.xml"), kMaxParametersFileBytes);
}

}  // namespace QIFValidation
