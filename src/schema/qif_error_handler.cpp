/*
 * Files each parser diagnostic under its kind and returns normally, so a parse is not stopped from
 * here.
 */
#include "schema/qif_error_handler.h"

namespace QIFValidation {

QIFErrorHandler::~QIFErrorHandler() = default;

void QIFErrorHandler::warning(const xercesc::SAXParseException& exc) { warnings.push_back(exc); }

void QIFErrorHandler::error(const xercesc::SAXParseException& exc) { errors.push_back(exc); }

void QIFErrorHandler::fatalError(const xercesc::SAXParseException& exc) { fatalErrors.push_back(exc); }

// References handed out by the accessors see the emptied lists.
void QIFErrorHandler::resetErrors()
{
    errors.clear();
    fatalErrors.clear();
    warnings.clear();
}

}  // namespace QIFValidation
