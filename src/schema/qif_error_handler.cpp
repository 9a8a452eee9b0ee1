#include "schema/qif_error_handler.h"

namespace QIFValidation {

QIFErrorHandler::~QIFErrorHandler() = default;

void QIFErrorHandler::warning(const xercesc::SAXParseException& exc) { warnings.push_back(exc); }

void QIFErrorHandler::error(const xercesc::SAXParseException& exc) { errors.push_back(exc); }

void QIFErrorHandler::fatalError(const xercesc::SAXParseException& exc) { fatalErrors.push_back(exc); }

void QIFErrorHandler::resetErrors()
{
    errors.clear();
    fatalErrors.clear();
    warnings.clear();
    for (std::vector<std::u16string>& list : notes) list.clear();
}

void QIFErrorHandler::NoteLast(List list, std::u16string note)
{
    const Diagnostics& diagnostics = list == List::Warnings ? warnings
                                     : list == List::Errors ? errors
                                                            : fatalErrors;
    if (!diagnostics.empty()) NoteAt(list, diagnostics.size() - 1, std::move(note));
}

void QIFErrorHandler::NoteAt(List list, std::size_t index, std::u16string note)
{
    const Diagnostics& diagnostics = list == List::Warnings ? warnings
                                     : list == List::Errors ? errors
                                                            : fatalErrors;
    if (index >= diagnostics.size() || note.empty()) return;
    std::vector<std::u16string>& kept = notes[static_cast<int>(list)];
    if (kept.size() <= index) kept.resize(index + 1);
    kept[index] = std::move(note);
}

const std::u16string& QIFErrorHandler::NoteOf(List list, std::size_t index) const noexcept
{
    static const std::u16string none;
    const std::vector<std::u16string>& kept = notes[static_cast<int>(list)];
    return index < kept.size() ? kept[index] : none;
}

}  // namespace QIFValidation
