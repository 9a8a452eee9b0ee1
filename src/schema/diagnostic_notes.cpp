#include "schema/diagnostic_notes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <xercesc/validators/schema/SchemaValidator.hpp>

#include "os/input_file.h"
#include "schema/identity_reader.h"

namespace QIFValidation {
namespace {

using Message = std::u16string;

bool StartsWith(const Message& text, const char16_t* prefix) { return text.rfind(prefix, 0) == 0; }

Message Number(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return Message(digits.begin(), digits.end());
}

bool HasUtf16ByteOrderMark(const std::string& head)
{
    return head.size() >= 2 &&
           ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'));
}

// Xerces names the encoding it was told and found wanting; a file that
// starts with a UTF-16 mark and says UTF-8 is the usual case (an editor
// saved it as "Unicode").
Message EncodingNote(const NoteContext& context)
{
    if (context.fileBytes && *context.fileBytes == 0) return u"the file is empty";
    if (HasUtf16ByteOrderMark(context.fileHead))
        return u"the file is UTF-16 (byte order mark) but declares encoding UTF-8 (or none); save it as UTF-8 or "
               u"declare encoding=\"UTF-16\"";
    return {};
}

Message TruncatedNote(const DocumentVetting& parse)
{
    const std::size_t depth = parse.OpenDepth();
    if (depth == 0 || depth > parse.OpenElements().size()) return {};
    const DocumentVetting::OpenElement& open = parse.OpenElements()[depth - 1];
    return u"the file ends inside element '" + open.name + u"' opened at line " + Number(open.line) +
           u": it is cut short (an interrupted copy or write?)";
}

std::vector<Message> Tokens(const Message& text)
{
    std::vector<Message> tokens;
    Message token;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (!token.empty()) tokens.push_back(std::move(token));
            token.clear();
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
}

bool IsNumber(const Message& token)
{
    std::string narrow;
    for (char16_t c : token) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    if (narrow == "INF" || narrow == "-INF" || narrow == "NaN") return true;
    char* end = nullptr;
    std::strtod(narrow.c_str(), &end);
    return !narrow.empty() && end == narrow.c_str() + narrow.size();
}

// The datatype error names neither the value nor the item: both come from
// the text of the element being read.
Message NumberNote(const DocumentVetting& parse)
{
    const std::size_t depth = parse.OpenDepth();
    if (depth == 0 || depth > parse.OpenElements().size()) return {};
    const std::vector<Message> tokens = Tokens(parse.CurrentText());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (IsNumber(tokens[i])) continue;
        Message note =
            u"element '" + parse.OpenElements()[depth - 1].name + u"': '" + tokens[i] + u"' is not a number";
        if (tokens.size() > 1)
            note += u" (xs:double list item " + Number(i + 1) + u" of " + Number(tokens.size()) + u")";
        if (tokens[i].find(u',') != Message::npos) note += u"; use a decimal point, not a comma";
        return note;
    }
    return {};
}

// "value 'X' not in enumeration": the allowed values, and the nearest of
// them when it is a likely typo.
Message EnumerationNote(const Message& message, const xercesc::SchemaValidator& validator)
{
    const std::size_t open = message.find(u'\'');
    const std::size_t close = message.rfind(u"' not in enumeration");
    if (open == Message::npos || close == Message::npos || close <= open) return {};
    const Message value = message.substr(open + 1, close - open - 1);
    for (const xercesc::DatatypeValidator* type :
         {validator.getCurrentDatatypeValidator(), validator.getMostRecentAttrValidator()}) {
        const xercesc::RefArrayVectorOf<XMLCh>* values = type ? type->getEnumString() : nullptr;
        if (!values || values->size() == 0) continue;
        Message allowed;
        Message nearest;
        std::size_t nearestDistance = value.size();
        bool holdsValue = false;
        for (XMLSize_t i = 0; i < values->size(); ++i) {
            const Message candidate = values->elementAt(i);
            holdsValue = holdsValue || candidate == value;
            if (!allowed.empty()) allowed += u", ";
            allowed += candidate;
            const std::size_t distance = EditDistance(value, candidate);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = candidate;
            }
        }
        if (holdsValue) continue;
        Message note = u"allowed values: " + allowed;
        if (!nearest.empty() && nearestDistance <= std::max<std::size_t>(2, value.size() / 3))
            note += u"; did you mean '" + nearest + u"'?";
        return note;
    }
    return {};
}

Message NamespaceNote(const DocumentVetting& parse)
{
    const Message& found = parse.RootNamespace();
    if (found == kQif3Namespace) return {};
    if (found.find(u"xsd/qif2") != Message::npos)
        return u"this is a QIF 2 document (namespace '" + found + u"'); this validator's schema set is QIF " +
               kSchemaSetVersion;
    return u"the document element's namespace is '" + found + u"', expected '" + kQif3Namespace + u"'";
}

}  // namespace

std::size_t EditDistance(const std::u16string& a, const std::u16string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string FileHead(const std::string& path)
{
    os::InputFile file(path);
    if (!file.IsOpen()) return {};
    std::string head(kNoteHeadBytes, '\0');
    const long long got = file.Read(head.data(), head.size());
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

std::u16string DiagnosticNote(const xercesc::SAXParseException& diagnostic, bool fatal, const NoteContext& context)
{
    const Message message = diagnostic.getMessage() ? diagnostic.getMessage() : u"";
    if (fatal && message == u"invalid document structure") return EncodingNote(context);
    if (!fatal && context.reader && message.find(u"' not in enumeration") != Message::npos) {
        const auto* validator = dynamic_cast<const xercesc::SchemaValidator*>(context.reader->getValidator());
        return validator ? EnumerationNote(message, *validator) : Message();
    }
    if (!fatal && context.reader && message.find(u"duplicate identity constraint") != Message::npos) {
        const auto* reader = dynamic_cast<const IdentityCheckingReader*>(context.reader);
        return reader ? reader->DuplicateNote() : Message();
    }
    if (!fatal && context.reader && StartsWith(message, u"identity constraint key for element '") &&
        message.find(u"' not found") != Message::npos) {
        const auto* reader = dynamic_cast<const IdentityCheckingReader*>(context.reader);
        return reader ? reader->ReferenceNote() : Message();
    }
    if (!fatal && context.reader &&
        (StartsWith(message, u"no declaration found for element '") ||
         message.find(u"' is not allowed for content model '") != Message::npos ||
         StartsWith(message, u"missing elements in content model '") ||
         StartsWith(message, u"empty content is not valid for content model '"))) {
        const auto* reader = dynamic_cast<const IdentityCheckingReader*>(context.reader);
        if (!reader) return {};
        if (message.front() == u'n') {
            const std::size_t open = message.find(u'\'');
            const std::size_t close = message.rfind(u'\'');
            if (close <= open + 1) return {};
            Message name = message.substr(open + 1, close - open - 1);
            // The library names the element as written, prefix and all.
            if (const std::size_t colon = name.rfind(u':'); colon != Message::npos) name.erase(0, colon + 1);
            return reader->UndeclaredElementNote(name);
        }
        return reader->ContentModelNote();
    }
    if (!context.parse) return {};
    const DocumentVetting& parse = *context.parse;
    if (fatal && (message == u"unexpected end of input" || StartsWith(message, u"expected end of tag") ||
                  StartsWith(message, u"input ended before all started tags were ended")))
        return TruncatedNote(parse);
    if (!fatal && message == u"invalid character encountered") return NumberNote(parse);
    return {};
}

}  // namespace QIFValidation

namespace QIFValidation {

void AddDocumentElementNotes(QIFErrorHandler& collector, const DocumentVetting& parse)
{
    if (parse.OpenElements().empty()) return;
    const Message expected = u"no declaration found for element '" + parse.OpenElements().front().name + u"'";
    const QIFErrorHandler::Diagnostics& errors = collector.Errors();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const XMLCh* message = errors[i].getMessage();
        if (!message || expected != message) continue;
        if (collector.NoteOf(QIFErrorHandler::List::Errors, i).empty())
            collector.NoteAt(QIFErrorHandler::List::Errors, i, NamespaceNote(parse));
        return;
    }
}

}  // namespace QIFValidation
