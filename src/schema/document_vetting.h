// Watches the schema stage's parse of the document for what must keep it
// away from other tools, and for the limits of document_limits.h.
//
// It is the parser's content, lexical and declaration handler; the
// diagnostics themselves go to the collector. Past a limit it throws
// DocumentLimitReached from inside the parse, which stops the parse at once.
#ifndef ORVEL_SCHEMA_DOCUMENT_VETTING_H
#define ORVEL_SCHEMA_DOCUMENT_VETTING_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "schema/document_limits.h"
#include "schema/entity_sizes.h"
#include "schema/external_references.h"

namespace QIFValidation {

class DocumentVetting : public xercesc::DefaultHandler {
public:
    // `documentBytes`: the size of the document file, when it is a regular
    // file; it scales the entity expansion budget.
    explicit DocumentVetting(std::optional<std::uint64_t> documentBytes);

    // The parse reached the end of the document element and of the file.
    bool ReachedEnd() const { return reachedEnd_; }
    // The document declares an external DTD subset or an external (or
    // unparsed) entity: a tool that reads it would read other files.
    bool NamesOtherFiles() const { return namesOtherFiles_; }
    // The document's links to other QIF documents, as far as it was read.
    const ExternalReferences& References() const { return references_; }

    // Where the parse is, for the notes beside its diagnostics: the open
    // elements (outermost first), the text of the element being read (its
    // first kNoteTextLimit characters), the document element's namespace.
    struct OpenElement {
        std::u16string name;
        std::uint64_t line = 0;
    };
    static constexpr std::size_t kNoteTextLimit = 200;
    const std::vector<OpenElement>& OpenElements() const { return open_; }
    std::size_t OpenDepth() const { return static_cast<std::size_t>(depth_); }
    const std::u16string& CurrentText() const { return text_; }
    const std::u16string& RootNamespace() const { return rootNamespace_; }
    const std::u16string& RootVersion() const { return rootVersion_; }

    void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }
    void startDocument() override;
    void endDocument() override { reachedEnd_ = true; }
    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override;

    void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override;
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
    void externalEntityDecl(const XMLCh* const name, const XMLCh* const publicId,
                            const XMLCh* const systemId) override;
    void unparsedEntityDecl(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId,
                            const XMLCh* const notationName) override;

private:
    [[noreturn]] void Stop(const std::u16string& message) const;
    void CountExpandedText(std::uint64_t characters);
    void CheckEntity(const std::u16string& name);

    std::optional<std::uint64_t> documentBytes_;
    std::uint64_t textBudget_;
    const xercesc::Locator* locator_ = nullptr;
    std::uint64_t depth_ = 0;
    std::uint64_t deliveredText_ = 0;
    EntitySizes entities_;
    ExternalReferences references_;
    bool reachedEnd_ = false;
    bool namesOtherFiles_ = false;
    // Entries past depth_ are kept for their buffers' sake and are not open.
    std::vector<OpenElement> open_;
    std::u16string text_;
    std::u16string rootNamespace_;
    std::u16string rootVersion_;
};

}  // namespace QIFValidation

#endif
