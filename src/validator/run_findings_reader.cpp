#include "validator/run_findings_reader.h"

#include "os/utf8.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

std::string Utf8(const XMLCh* text) { return text ? os::Utf16ToUtf8(text) : std::string(); }

void AddDiagnostics(std::vector<Diagnostic>& out, const QIFErrorHandler& collector, QIFErrorHandler::List which,
                    Diagnostic::Kind kind)
{
    const QIFErrorHandler::Diagnostics& list = which == QIFErrorHandler::List::Warnings ? collector.Warnings()
                                               : which == QIFErrorHandler::List::Errors ? collector.Errors()
                                                                                        : collector.FatalErrors();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const SAXParseException& e = list[i];
        out.push_back({kind, static_cast<std::uint64_t>(e.getLineNumber()),
                       static_cast<std::uint64_t>(e.getColumnNumber()), Utf8(e.getMessage()),
                       Utf8(collector.NoteOf(which, i).c_str())});
    }
}

}  // namespace

std::vector<Diagnostic> DiagnosticsOf(const QIFErrorHandler& collector)
{
    std::vector<Diagnostic> out;
    AddDiagnostics(out, collector, QIFErrorHandler::List::Warnings, Diagnostic::Kind::Warning);
    AddDiagnostics(out, collector, QIFErrorHandler::List::Errors, Diagnostic::Kind::Error);
    AddDiagnostics(out, collector, QIFErrorHandler::List::FatalErrors, Diagnostic::Kind::FatalError);
    return out;
}

}  // namespace QIFValidation
