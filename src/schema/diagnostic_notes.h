// Notes beside the parser's diagnostics: one sentence that says what is
// wrong in the user's words and how to fix it, from what the parse already
// knows (the open elements, the text being read, the document element's
// namespace, the file's first bytes). The diagnostic itself stays exactly
// as the parser gave it; a diagnostic the notes cannot improve gets none.
#ifndef ORVEL_SCHEMA_DIAGNOSTIC_NOTES_H
#define ORVEL_SCHEMA_DIAGNOSTIC_NOTES_H

#include <cstdint>
#include <optional>
#include <string>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>

#include "schema/document_vetting.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

// The namespace and version of the schema set this validator holds.
constexpr char16_t kQif3Namespace[] = u"http://qifstandards.org/xsd/qif3";
constexpr char16_t kSchemaSetVersion[] = u"3.0.0";

struct NoteContext {
    const DocumentVetting* parse = nullptr;
    std::optional<std::uint64_t> fileBytes;  // unknown for a file that is not regular
    std::string fileHead;                    // the file's first bytes (kNoteHeadBytes at most)
    // The parsing reader: its validator's current datatype holds the
    // enumerations (the reader picks its validator as the parse starts).
    const xercesc::SAX2XMLReaderImpl* reader = nullptr;
};

constexpr std::size_t kNoteHeadBytes = 4;

// The first kNoteHeadBytes bytes of `path`; empty when it cannot be read.
std::string FileHead(const std::string& path);

// The number of one-character edits that turn `a` into `b`.
std::size_t EditDistance(const std::u16string& a, const std::u16string& b);

std::u16string DiagnosticNote(const xercesc::SAXParseException& diagnostic, bool fatal,
                              const NoteContext& context);

// The parser reports an undeclared document element before the handlers see
// it; once the parse is over, the first such error gets the note that names
// the namespace found and the one expected.
void AddDocumentElementNotes(QIFErrorHandler& collector, const DocumentVetting& parse);

}  // namespace QIFValidation

#endif
