// The ExternalQIFReferences entries of a document, gathered while the
// schema stage (or the vetting of a linked document) reads it, so that no
// other parse is needed to know which files the document links.
#ifndef ORVEL_SCHEMA_EXTERNAL_REFERENCES_H
#define ORVEL_SCHEMA_EXTERNAL_REFERENCES_H

#include <cstddef>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

namespace QIFValidation {

// One QIFDocument/ExternalQIFReferences/ExternalQIFDocument, in document
// order: the same elements, in the same order, as the rule-check
// stylesheet's path to them.
struct ExternalEntry {
    bool hasUri = false;
    std::u16string uri;   // the first URI child's text, as delivered
    std::u16string qpid;  // the first QPId child's text
};

class ExternalReferences {
public:
    void Clear() { *this = ExternalReferences(); }
    // Element events with namespace-resolved names.
    void Start(const XMLCh* uri, const XMLCh* localname);
    void End();
    void Text(const XMLCh* chars, XMLSize_t length);

    // The root element is QIFDocument in the QIF namespace.
    bool IsQifDocument() const { return qifRoot_; }
    // The text of the root's first QPId child.
    const std::u16string& DocumentQPId() const { return documentQPId_; }
    const std::vector<ExternalEntry>& Entries() const { return entries_; }

private:
    enum class Capture { None, DocumentQPId, EntryUri, EntryQPId };

    std::size_t depth_ = 0;
    bool qifRoot_ = false;
    bool seenDocumentQPId_ = false;
    // Where the open elements at depth 2 and 3 stand on the path.
    bool inReferences_ = false;
    bool inEntry_ = false;
    bool entryHasQPId_ = false;
    Capture capture_ = Capture::None;
    std::u16string documentQPId_;
    std::vector<ExternalEntry> entries_;
};

}  // namespace QIFValidation

#endif
