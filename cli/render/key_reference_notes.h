// Pairs Xerces' terse "key not found" error with what the rule checks know
// about the same broken reference.
//
// Xerces reports an xs:keyref whose value no xs:key holds at the end of the
// scope element (for QIF: the end of the document), as "identity constraint
// key for element 'QIFDocument' not found", naming neither the reference nor
// its value. The project's stylesheet checks every internal reference on its
// own and names the element, its path and the id it looks for. The two are
// shown together on the terminal; the report keeps each as its stage gave it.
// Neither stage says which keyref an error stands for, so the notes list
// every unresolved reference the rule checks found, not a guessed match.
#ifndef QIF_VALIDATE_KEY_REFERENCE_NOTES_H
#define QIF_VALIDATE_KEY_REFERENCE_NOTES_H

#include "report_summary.h"

namespace qifvalidate {

// An error of the form Xerces gives for a keyref without its key.
bool IsKeyNotFound(const SchemaDiagnostic& diagnostic);

// A semantic finding of the stylesheet's reference check: its check name
// X-REF, or its text "Invalid reference: no element with id(..." (for a
// stylesheet that names no checks).
bool IsUnresolvedReference(const RuleFinding& finding);

}  // namespace qifvalidate

#endif
