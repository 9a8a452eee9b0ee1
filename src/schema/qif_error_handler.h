// Collects every diagnostic the XML parser reports, sorted by kind.
#ifndef ORVEL_QIF_ERROR_HANDLER_H
#define ORVEL_QIF_ERROR_HANDLER_H

#include <string>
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

    // A note that says what is wrong and how to fix it, beside the last
    // diagnostic of that list; NoteOf gives "" for a diagnostic without one.
    enum class List { Warnings, Errors, FatalErrors };
    void NoteLast(List list, std::u16string note);
    void NoteAt(List list, std::size_t index, std::u16string note);
    const std::u16string& NoteOf(List list, std::size_t index) const noexcept;

private:
    Diagnostics errors;
    Diagnostics fatalErrors;
    Diagnostics warnings;
    // Only as long as the last noted diagnostic of each list.
    std::vector<std::u16string> notes[3];
};

}  // namespace QIFValidation

#endif
