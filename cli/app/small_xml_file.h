// The tool's own small XML files (the check set's parameters file, a
// baseline) read with the XML library in one way: plain XML (no
// namespaces, no validation), no DTD loaded and no entity resolved from
// outside the text, at most kMaxSmallXmlEntityExpansions entity
// expansions, and an error handler that only records.
#ifndef QIF_VALIDATE_SMALL_XML_FILE_H
#define QIF_VALIDATE_SMALL_XML_FILE_H

#include <cstddef>
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>

namespace qifvalidate {

// The shipped files use none; a file that expands more is not one of them.
constexpr std::size_t kMaxSmallXmlEntityExpansions = 1000;

// Whether the parse met an error; warnings do not count.
class SmallXmlErrors : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override { failed_ = true; }
    void fatalError(const xercesc::SAXParseException&) override { failed_ = true; }
    void resetErrors() override { failed_ = false; }
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

// The document of `text` (`name` names it in the library's messages). The
// library's exceptions (XMLException, DOMException, OutOfMemoryException)
// pass through; the library must be started.
class SmallXmlDocument {
public:
    SmallXmlDocument(const std::string& text, const char16_t* name);
    SmallXmlDocument(const SmallXmlDocument&) = delete;
    SmallXmlDocument& operator=(const SmallXmlDocument&) = delete;

    // Null when the text is not well-formed XML.
    const xercesc::DOMElement* Root();

private:
    SmallXmlErrors errors_;
    xercesc::SecurityManager security_;
    xercesc::XercesDOMParser parser_;
};

// `bytes` read the same way through `handler` (its content and error
// handler); what the library or the handler throws passes through.
void ReadSmallXml(const std::string& bytes, const char* name, xercesc::DefaultHandler& handler);

}  // namespace qifvalidate

#endif
