// Turns the collected diagnostics into elements of the report.
#ifndef ORVEL_SCHEMA_EXCEPTION_ELEMENTS_H
#define ORVEL_SCHEMA_EXCEPTION_ELEMENTS_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "schema/qif_error_handler.h"

namespace QIFValidation {

// A list element named `name` with a `count` attribute and one
// SaxParserException child per diagnostic, in list order; null when the
// document yields no element.
xercesc::DOMElement* CreateExceptionListElement(xercesc::DOMDocument* document,
                                                const QIFErrorHandler::Diagnostics& diagnostics,
                                                const XMLCh* name);

// The same, for one of the collector's lists; a diagnostic with a note
// carries it as a `note` attribute after `line` and `column` (readers that
// know only those two see the same element).
xercesc::DOMElement* CreateExceptionListElement(xercesc::DOMDocument* document, const QIFErrorHandler& collector,
                                                QIFErrorHandler::List which, const XMLCh* name);

// A SaxParserException element with `line`, `column` and the message as its
// text; null when the document yields no element.
xercesc::DOMElement* CreateExceptionElement(xercesc::DOMDocument* document,
                                            const xercesc::SAXParseException& diagnostic);

}  // namespace QIFValidation

#endif
