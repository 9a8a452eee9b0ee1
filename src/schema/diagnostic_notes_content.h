// Notes on content-model diagnostics: an element name the schema does not
// know ("did you mean"), and an element missing from a sequence (which
// one, and where it goes). Both come from the parent's content model in
// the loaded grammar, tried on the children the parent has so far; nothing
// is parsed again.
#ifndef ORVEL_SCHEMA_DIAGNOSTIC_NOTES_CONTENT_H
#define ORVEL_SCHEMA_DIAGNOSTIC_NOTES_CONTENT_H

#include <string>
#include <vector>

#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/QName.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>

namespace QIFValidation {

// The open elements and the children each has so far, with the line where
// each child ended: what the scanner's own element stack holds, plus the
// lines. Two entries per element, in storage that is reused.
class ContentPositions {
public:
    struct Child {
        const xercesc::XMLElementDecl* element;
        XMLFileLoc endLine;
    };
    struct Open {
        const xercesc::XMLElementDecl* element;
        // The type the validator gave it (xsi:type may name another than
        // the declaration's); null for a simple type.
        xercesc::ComplexTypeInfo* type;
        XMLFileLoc startLine;  // where its start tag ends
        std::size_t firstChild;
    };

    void Clear();
    void Start(const xercesc::XMLElementDecl& element, xercesc::ComplexTypeInfo* type, XMLFileLoc line);
    void End(XMLFileLoc line);

    const Open* Top() const { return open_.empty() ? nullptr : &open_.back(); }
    // The children of the innermost open element so far.
    const Child* Children() const { return children_.data() + (open_.empty() ? 0 : open_.back().firstChild); }
    std::size_t ChildCount() const { return open_.empty() ? 0 : children_.size() - open_.back().firstChild; }

private:
    std::vector<Open> open_;
    std::vector<Child> children_;
};

// Trying a content model costs time in the number of children tried, and
// each note tries it once per element it could name: past this many
// children of the parent, a note names the elements of the parent's model
// (and the nearest one) without trying which of them may come there, and a
// content-model error at its end tag gets no note. Real
// QIF elements hold more only in lists of like items, where a misspelt
// name is the same mistake over and over.
constexpr std::size_t kMaxChildrenTriedForNote = 1000;

// The note for "no declaration found for element 'NAME'", reported at the
// start tag of NAME inside the innermost open element.
std::u16string UndeclaredElementNote(const std::u16string& name, const ContentPositions& positions,
                                     xercesc::XMLScanner& scanner);

// The note for the diagnostics the scanner gives at an end tag whose
// element's children do not fit its content model ("element 'X' is not
// allowed for content model", "missing elements in content model", "empty
// content is not valid for content model").
std::u16string ContentModelNote(const ContentPositions& positions, xercesc::XMLScanner& scanner);

}  // namespace QIFValidation

#endif
