#include "schema/identity_reader.h"

#include <cstdlib>
#include <cstring>

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/schema/SchemaValidator.hpp>

using namespace xercesc;

namespace QIFValidation {
namespace {

SchemaValidator* SchemaValidatorOf(XMLValidator* validator)
{
    return validator && validator->handlesSchema() ? static_cast<SchemaValidator*>(validator) : nullptr;
}

// Whether the scanner validates the current element: inside an element it
// assesses laxly (say, under an undeclared element) it does not, and the
// library's constraint check then neither sees the elements there nor
// their text. The scanner keeps the flag to itself; the validator reaches
// the scanner.
struct ScannerState : XMLScanner {
    static XMLScanner* Of(XMLValidator* validator)
    {
        XMLScanner* (XMLValidator::*scannerOf)() = &ValidatorAccess::getScanner;
        return validator ? (validator->*scannerOf)() : nullptr;
    }
    static bool Validating(XMLValidator* validator)
    {
        XMLScanner* scanner = Of(validator);
        return scanner && scanner->*(&ScannerState::fValidate);
    }
    struct ValidatorAccess : XMLValidator {
        using XMLValidator::getScanner;
    };
};

}  // namespace

// The engine emits through whatever validator the scanner uses at the
// moment, as the library's check does; the reader's getValidator() follows
// the scanner.
IdentityCheckingReader::IdentityCheckingReader(MemoryManager* memory, XMLGrammarPool* pool)
    : SAX2XMLReaderImpl(memory, pool), engine_([this]() { return getValidator(); })
{
    setFeature(XMLUni::fgXercesIdentityConstraintChecking, false);
}

void IdentityCheckingReader::startDocument()
{
    engine_.StartDocument();
    open_.clear();
    positions_.Clear();
    locator_ = nullptr;
    lastSimpleType_ = nullptr;
    SAX2XMLReaderImpl::startDocument();
}

void IdentityCheckingReader::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                          const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                                          const XMLSize_t attrCount, const bool isEmpty, const bool isRoot)
{
    SchemaValidator* validator = SchemaValidatorOf(getValidator());
    const bool checked = validator && elemDecl.getObjectType() == XMLElementDecl::Schema &&
                         ScannerState::Validating(getValidator());
    open_.push_back({checked, checked && validator->getCurrentTypeInfo() != nullptr});
    if (keepPositions_)
        positions_.Start(elemDecl, validator && checked ? validator->getCurrentTypeInfo() : nullptr, Line());
    if (checked) {
        engine_.StartElement(static_cast<const SchemaElementDecl&>(elemDecl), urlId, elemPrefix, attrList,
                             attrCount);
        lastSimpleType_ = validator->getCurrentDatatypeValidator();
    } else {
        engine_.OtherStartTag();
    }
    SAX2XMLReaderImpl::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
}

void IdentityCheckingReader::endElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                        const bool isRoot, const XMLCh* const elemPrefix)
{
    const Open open = open_.empty() ? Open{false, false} : open_.back();
    if (!open_.empty()) open_.pop_back();
    if (keepPositions_) positions_.End(Line());
    if (open.checked) {
        DatatypeValidator* actualType = elemDecl.isDeclared() && !open.hasTypeInfo ? lastSimpleType_ : nullptr;
        engine_.EndElement(static_cast<const SchemaElementDecl&>(elemDecl), actualType);
    }
    if (SchemaValidator* validator = SchemaValidatorOf(getValidator()))
        lastSimpleType_ = validator->getCurrentDatatypeValidator();
    SAX2XMLReaderImpl::endElement(elemDecl, urlId, isRoot, elemPrefix);
}

void IdentityCheckingReader::docCharacters(const XMLCh* const chars, const XMLSize_t length,
                                           const bool cdataSection)
{
    if (ScannerState::Validating(getValidator())) engine_.Characters(chars, length);
    SAX2XMLReaderImpl::docCharacters(chars, length, cdataSection);
}

}  // namespace QIFValidation

namespace QIFValidation {

XMLScanner* IdentityCheckingReader::Scanner() const
{
    return ScannerState::Of(const_cast<IdentityCheckingReader*>(this)->getValidator());
}

XMLFileLoc IdentityCheckingReader::Line() const
{
    if (!locator_)
        if (XMLScanner* scanner = Scanner()) locator_ = scanner->getLocator();
    return locator_ ? locator_->getLineNumber() : 0;
}

std::u16string IdentityCheckingReader::UndeclaredElementNote(const std::u16string& name) const
{
    XMLScanner* scanner = Scanner();
    return keepPositions_ && scanner ? QIFValidation::UndeclaredElementNote(name, positions_, *scanner)
                                     : std::u16string();
}

std::u16string IdentityCheckingReader::ContentModelNote() const
{
    XMLScanner* scanner = Scanner();
    return keepPositions_ && scanner ? QIFValidation::ContentModelNote(positions_, *scanner) : std::u16string();
}

}  // namespace QIFValidation
