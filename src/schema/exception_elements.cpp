#include "schema/exception_elements.h"

#include "schema/xml_text.h"

using namespace xercesc;

namespace QIFValidation {

DOMElement* CreateExceptionListElement(DOMDocument* document, const QIFErrorHandler::Diagnostics& diagnostics,
                                       const XMLCh* name)
{
    DOMElement* list = document->createElement(name);
    if (!list) return nullptr;
    // Counted before any child is added: a diagnostic whose element could
    // not be made is still counted.
    list->setAttribute(u"count", DecimalText(diagnostics.size()).c_str());
    for (const SAXParseException& diagnostic : diagnostics) {
        if (DOMElement* element = CreateExceptionElement(document, diagnostic)) list->appendChild(element);
    }
    return list;
}

DOMElement* CreateExceptionListElement(DOMDocument* document, const QIFErrorHandler& collector,
                                       QIFErrorHandler::List which, const XMLCh* name)
{
    const QIFErrorHandler::Diagnostics& diagnostics =
        which == QIFErrorHandler::List::Warnings ? collector.Warnings()
        : which == QIFErrorHandler::List::Errors ? collector.Errors()
                                                 : collector.FatalErrors();
    DOMElement* list = CreateExceptionListElement(document, diagnostics, name);
    if (!list) return nullptr;
    std::size_t index = 0;
    for (DOMElement* element = list->getFirstElementChild(); element;
         element = element->getNextElementSibling(), ++index) {
        const std::u16string& note = collector.NoteOf(which, index);
        if (!note.empty()) element->setAttribute(u"note", note.c_str());
    }
    return list;
}

// The element belongs to the document but has no parent yet.
DOMElement* CreateExceptionElement(DOMDocument* document, const SAXParseException& diagnostic)
{
    DOMElement* element = document->createElement(u"SaxParserException");
    if (!element) return nullptr;
    element->setAttribute(u"line", DecimalText(diagnostic.getLineNumber()).c_str());
    element->setAttribute(u"column", DecimalText(diagnostic.getColumnNumber()).c_str());
    // Set as text content, so markup characters in a message stay text and do not become child
    // elements.
    element->setTextContent(diagnostic.getMessage());
    return element;
}

}  // namespace QIFValidation
