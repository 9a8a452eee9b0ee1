#include "schema/bounded_diagnostics.h"

#include <string>

#include <xercesc/sax/SAXParseException.hpp>

#include "schema/document_limits.h"

namespace QIFValidation {

void BoundedDiagnostics::CheckRoom(const xercesc::SAXParseException& exc) const
{
    // With a limit of 3, two held let the next one pass; three held make it throw.
    if (collector_.Warnings().size() + collector_.Errors().size() < limit_) return;
    const std::string digits = std::to_string(limit_);
    DocumentLimitReached limit;
    limit.message = u"The document has more than " + std::u16string(digits.begin(), digits.end()) +
                    u" warnings and errors; the validator stops reading it here.";
    // The place is that of the diagnostic being refused.
    limit.line = exc.getLineNumber();
    limit.column = exc.getColumnNumber();
    throw limit;
}

void BoundedDiagnostics::warning(const xercesc::SAXParseException& exc)
{
    CheckRoom(exc);
    collector_.warning(exc);
    if (notes_) collector_.NoteLast(QIFErrorHandler::List::Warnings, DiagnosticNote(exc, false, *notes_));
}

void BoundedDiagnostics::error(const xercesc::SAXParseException& exc)
{
    CheckRoom(exc);
    collector_.error(exc);
    if (notes_) collector_.NoteLast(QIFErrorHandler::List::Errors, DiagnosticNote(exc, false, *notes_));
}

void BoundedDiagnostics::fatalError(const xercesc::SAXParseException& exc)
{
    collector_.fatalError(exc);
    if (notes_) collector_.NoteLast(QIFErrorHandler::List::FatalErrors, DiagnosticNote(exc, true, *notes_));
}

}  // namespace QIFValidation
