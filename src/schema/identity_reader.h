// The schema stage's SAX2 reader with the project's own identity-constraint
// engine in it (see identity_engine.h).
//
// The engine sits where the library's own check sits: the reader's
// document-handler calls come right after the library would have run its
// constraint matchers for the same tag, and before the content handler
// hears of it, so every diagnostic lands in the same place among the
// others. The library's own check is switched off on this reader.
#ifndef ORVEL_SCHEMA_IDENTITY_READER_H
#define ORVEL_SCHEMA_IDENTITY_READER_H

#include <vector>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>

#include "schema/diagnostic_notes_content.h"
#include "schema/identity_engine.h"

namespace QIFValidation {

class IdentityCheckingReader : public xercesc::SAX2XMLReaderImpl {
public:
    IdentityCheckingReader(xercesc::MemoryManager* memory, xercesc::XMLGrammarPool* pool);

    void startDocument() override;
    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override;

    const std::u16string& DuplicateNote() const { return engine_.DuplicateNote(); }
    const std::u16string& ReferenceNote() const { return engine_.ReferenceNote(); }

    // With notes on diagnostics, the reader keeps where each open
    // element's children are (diagnostic_notes_content.h); off by default,
    // so that a run without notes pays nothing for them.
    void KeepContentPositions(bool keep) { keepPositions_ = keep; }
    // Empty when the positions are not kept or the note cannot be made.
    std::u16string UndeclaredElementNote(const std::u16string& name) const;
    std::u16string ContentModelNote() const;

private:
    XMLFileLoc Line() const;
    xercesc::XMLScanner* Scanner() const;
    bool keepPositions_ = false;
    ContentPositions positions_;
    // The scanner's locator, found at the document's first tag.
    mutable const xercesc::Locator* locator_ = nullptr;
    struct Open {
        bool checked;
        bool hasTypeInfo;
    };
    IdentityEngine engine_;
    std::vector<Open> open_;
    // The validator's current simple type as last seen: the library reads
    // it at an end tag before the validator clears it.
    xercesc::DatatypeValidator* lastSimpleType_ = nullptr;
};

}  // namespace QIFValidation

#endif
