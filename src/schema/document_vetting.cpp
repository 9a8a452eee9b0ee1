#include "schema/document_vetting.h"

#include <algorithm>
#include <string>

#include <xercesc/sax2/Attributes.hpp>

#include "schema/document_limits.h"

namespace QIFValidation {
namespace {

// Decimal digits are ASCII, so widening each char to one UTF-16 unit gives the right text.
std::u16string Number(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool NonEmpty(const XMLCh* text) { return text && *text; }

}  // namespace

std::u16string TooManyAttributesMessage()
{
    return u"An element carries more than " + Number(kMaxAttributesPerElement) +
           u" attributes; the validator stops reading the document here.";
}

DocumentVetting::DocumentVetting(std::optional<std::uint64_t> documentBytes)
    : documentBytes_(documentBytes),
      textBudget_(kExpansionAllowance + kExpansionFactor * documentBytes.value_or(0))
{}

// The throw leaves through the parser's own frames to whoever started the parse. Without a locator
// the position keeps the defaults of DocumentLimitReached.
void DocumentVetting::Stop(const std::u16string& message) const
{
    DocumentLimitReached limit;
    limit.message = message;
    if (locator_) {
        limit.line = locator_->getLineNumber();
        limit.column = locator_->getColumnNumber();
    }
    throw limit;
}

void DocumentVetting::startDocument()
{
    depth_ = 0;
    deliveredText_ = 0;
    reachedEnd_ = false;
    references_.Clear();
    text_.clear();
    rootNamespace_.clear();
    rootVersion_.clear();
}

void DocumentVetting::startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const,
                                   const xercesc::Attributes& attrs)
{
    if (++depth_ > kMaxElementDepth)
        Stop(u"The document nests elements more than " + Number(kMaxElementDepth) +
             u" levels deep; the validator stops reading it here.");
    const XMLSize_t count = attrs.getLength();
    if (count > kMaxAttributesPerElement) Stop(TooManyAttributesMessage());
    std::uint64_t valueCharacters = 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        const XMLCh* value = attrs.getValue(i);
        valueCharacters += value ? std::char_traits<char16_t>::length(value) : 0;
    }
    CountExpandedText(valueCharacters);
    references_.Start(uri, localname);
    if (open_.size() < depth_) open_.resize(depth_);
    OpenElement& opened = open_[depth_ - 1];
    opened.name.assign(localname ? localname : u"");
    opened.line = locator_ ? locator_->getLineNumber() : 0;
    text_.clear();
    if (depth_ == 1) {
        rootNamespace_.assign(uri ? uri : u"");
        const XMLCh* version = attrs.getValue(u"versionQIF");
        rootVersion_.assign(version ? version : u"");
    }
}

void DocumentVetting::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const)
{
    if (depth_ > 0) --depth_;
    references_.End();
    text_.clear();
}

void DocumentVetting::characters(const XMLCh* const chars, const XMLSize_t length)
{
    CountExpandedText(length);
    references_.Text(chars, length);
    if (text_.size() < kNoteTextLimit)
        text_.append(chars, std::min<std::size_t>(length, kNoteTextLimit - text_.size()));
}

void DocumentVetting::ignorableWhitespace(const XMLCh* const, const XMLSize_t length)
{
    // Whitespace uses up the budget too, but it is not handed to references_.
    CountExpandedText(length);
}

void DocumentVetting::CountExpandedText(std::uint64_t characters)
{
    deliveredText_ += characters;
    if (deliveredText_ > textBudget_)
        Stop(u"The document's entities expand it to more than " + Number(textBudget_) +
             u" characters of text; the validator stops reading it here.");
}

void DocumentVetting::startDTD(const XMLCh* const, const XMLCh* const publicId, const XMLCh* const systemId)
{
    if (NonEmpty(systemId) || NonEmpty(publicId)) namesOtherFiles_ = true;
}

void DocumentVetting::externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const)
{
    namesOtherFiles_ = true;
}

void DocumentVetting::unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                                         const XMLCh* const)
{
    namesOtherFiles_ = true;
}

void DocumentVetting::internalEntityDecl(const XMLCh* const name, const XMLCh* const value)
{
    if (!name) return;
    // A null replacement text is recorded as an empty one.
    entities_.Declare(name, value ? value : u"");
    // A declaration can complete earlier ones: if a holds "&b;" and b comes later, a grows as well
    // and must be judged again.
    for (const std::u16string& changed : entities_.Changed()) CheckEntity(changed);
}

// An attribute value, and the default value of an attribute declaration,
// are expanded whole before any handler sees them, so an entity is judged
// by the most text it could add there: as many references to it as the
// document could hold (or the parser would expand), each adding its whole
// replacement text.
void DocumentVetting::CheckEntity(const std::u16string& name)
{
    const std::uint64_t size = entities_.ExpandedSize(name);
    const bool general = name.empty() || name[0] != u'%';
    const std::uint64_t referenceLength = name.size() + (general ? 2 : 1);
    const std::uint64_t references = documentBytes_ ? *documentBytes_ / referenceLength + 1 : kMaxEntityExpansions;
    if (size > 0 && references > textBudget_ / size)
        Stop(
            u"The entity '" + name + u"' expands to " +
            (size == EntitySizes::kUnbounded ? std::u16string(u"unbounded text") : Number(size) + u" characters") +
            u", which the document's references to it could multiply beyond " + Number(textBudget_) +
            u" characters; the validator stops reading it here.");
}

}  // namespace QIFValidation
