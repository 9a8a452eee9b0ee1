// Collects every diagnostic the XML parser reports, sorted by kind.
#ifndef ORVEL_QIF_ERROR_HANDLER_H
#define ORVEL_QIF_ERROR_HANDLER_H

#include <vector>

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace QIFValidation {

class QIFErrorHandler : public xercesc::ErrorHandler {
public:
    using Diagnostics = std::vector<xercesc::SAXParseException>;

    QIFErrorHandler() = default;
    ~QIFErrorHandler() override;

    // Each keeps a copy of the diagnostic (the argument lives only during the
    // call) and lets the parse go on.
    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;
    void resetErrors() override;

    const Diagnostics& Errors() const noexcept { return errors; }
    const Diagnostics& FatalErrors() const noexcept { return fatalErrors; }
    const Diagnostics& Warnings() const noexcept { return warnings; }

private:
    Diagnostics errors;
    Diagnostics fatalErrors;
    Diagnostics warnings;
};

}  // namespace QIFValidation

#endif
