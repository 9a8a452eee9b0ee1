// The schema stage's error handler: hands every diagnostic to the
// collector, and stops the parse once the document has given too many.
//
// Each diagnostic costs the parser tens of microseconds and the collector a
// copy; a 4 MB file of a million invalid elements would take a minute and a
// gigabyte, and no one reads past the first few thousand.
#ifndef ORVEL_SCHEMA_BOUNDED_DIAGNOSTICS_H
#define ORVEL_SCHEMA_BOUNDED_DIAGNOSTICS_H

#include <cstddef>

#include <xercesc/sax/ErrorHandler.hpp>

#include "schema/diagnostic_notes.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

class BoundedDiagnostics : public xercesc::ErrorHandler {
public:
    // With `notes`, each diagnostic gets its note (diagnostic_notes.h) as it
    // comes, while the parse is still where the diagnostic is.
    BoundedDiagnostics(QIFErrorHandler& collector, std::size_t limit, const NoteContext* notes = nullptr)
        : collector_(collector), limit_(limit), notes_(notes)
    {}

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;
    void resetErrors() override { collector_.resetErrors(); }

private:
    // Throws DocumentLimitReached once the collector holds `limit_`
    // warnings and errors: the next one is not kept.
    void CheckRoom(const xercesc::SAXParseException& exc) const;

    QIFErrorHandler& collector_;
    std::size_t limit_;
    const NoteContext* notes_;
};

}  // namespace QIFValidation

#endif
