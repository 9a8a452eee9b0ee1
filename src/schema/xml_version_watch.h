// Notes the XML version a document declares. The rule-check tool's parser
// (libxml2) reads XML 1.0 only: an XML 1.1 document that the schema stage
// accepts fails there with no output at all, so such a document must be
// kept from the tool like any other it cannot read.
//
// SAX2 has no event for the XML declaration; the XML library hands it to
// its "advanced" document handlers, installed with installAdvDocHandler().
#ifndef ORVEL_SCHEMA_XML_VERSION_WATCH_H
#define ORVEL_SCHEMA_XML_VERSION_WATCH_H

#include <xercesc/framework/XMLDocumentHandler.hpp>

namespace QIFValidation {

class XmlVersionWatch : public xercesc::XMLDocumentHandler {
public:
    // The document declares version="1.1".
    bool IsXml11() const { return xml11_; }

    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr, const XMLCh* const standaloneStr,
                 const XMLCh* const actualEncodingStr) override;
    void resetDocument() override { xml11_ = false; }

    // Everything else the handler is told is of no interest here.
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void startDocument() override {}
    void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>&, const XMLSize_t, const bool,
                      const bool) override
    {}
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}

private:
    bool xml11_ = false;
};

}  // namespace QIFValidation

#endif
