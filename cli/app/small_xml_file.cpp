#include "small_xml_file.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace qifvalidate {

SmallXmlDocument::SmallXmlDocument(const std::string& text, const char16_t* name)
{
    security_.setEntityExpansionLimit(kMaxSmallXmlEntityExpansions);
    parser_.setDoNamespaces(false);
    parser_.setValidationScheme(XercesDOMParser::Val_Never);
    parser_.setLoadExternalDTD(false);
    parser_.setDisableDefaultEntityResolution(true);
    parser_.setSecurityManager(&security_);
    parser_.setErrorHandler(&errors_);
    const MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), name);
    parser_.parse(source);
}

const DOMElement* SmallXmlDocument::Root()
{
    if (errors_.Failed() || parser_.getErrorCount() != 0) return nullptr;
    const DOMDocument* document = parser_.getDocument();
    return document ? document->getDocumentElement() : nullptr;
}

void ReadSmallXml(const std::string& bytes, const char* name, DefaultHandler& handler)
{
    SecurityManager security;
    security.setEntityExpansionLimit(kMaxSmallXmlEntityExpansions);
    SAX2XMLReaderImpl parser;
    parser.setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
    parser.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    parser.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    parser.setProperty(XMLUni::fgXercesSecurityManager, &security);
    parser.setContentHandler(&handler);
    parser.setErrorHandler(&handler);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), name, false);
    parser.parse(source);
}

}  // namespace qifvalidate
