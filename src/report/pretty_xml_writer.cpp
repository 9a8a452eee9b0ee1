#include "report/pretty_xml_writer.h"

#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLString.hpp>

namespace QIFValidation {

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>";

bool IsLeadSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// XML 1.0's Char production. A carriage return is allowed only where it is
// written as a character reference (text and attribute values): written as
// it is, a parser would read it back as a line feed.
bool IsXml10Text(std::u16string_view text, bool carriageReturnEscaped)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsLeadSurrogate(c)) {
            if (i + 1 >= text.size() || !IsTrailSurrogate(text[i + 1])) return false;
            ++i;
        } else if (IsTrailSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        } else if (c < 0x20 && c != 0x9 && c != 0xA && !(c == 0xD && carriageReturnEscaped)) {
            return false;
        }
    }
    return true;
}

bool IsXml10Name(std::u16string_view name)
{
    return !name.empty() && xercesc::XMLChar1_0::isValidName(name.data(), name.size());
}

bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != text.npos; }

// The blanks of XML: a text node of only these is laid out with the markup.
bool IsAllXmlBlanks(std::u16string_view text)
{
    for (const char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
    return true;
}

bool IsReservedTarget(std::u16string_view target)
{
    return target.size() == 3 && (target[0] | 0x20) == u'x' && (target[1] | 0x20) == u'm' &&
           (target[2] | 0x20) == u'l';
}

}  // namespace

void PrettyXmlWriter::StartDocument() { Raw(kXmlDeclaration); }

void PrettyXmlWriter::EndDocument()
{
    NewLine();
    Flush();
}

void PrettyXmlWriter::Flush()
{
    if (!piece_.empty()) out_.Write(piece_.data(), piece_.size());
    piece_.clear();
}

bool PrettyXmlWriter::MarkUnwritableUnless(bool writable)
{
    if (!writable) {
        unwritable_ = true;
        piece_.clear();
    }
    return writable && !unwritable_;
}

void PrettyXmlWriter::StartElement(std::u16string_view name, const XmlAttributes& attributes)
{
    FlushPending(true);
    bool writable = IsXml10Name(name);
    for (const XmlAttribute& attribute : attributes.Items())
        writable = writable && IsXml10Name(attribute.name) && IsXml10Text(attribute.value, true);
    if (!MarkUnwritableUnless(writable)) return;
    CloseStartTag();
    if (!open_.empty()) open_.back().hasElementChild = true;
    const unsigned level = Level();
    if (!lineBreakInText_) {
        if (level == 1) NewLine();
        NewLine();
    } else {
        lineBreakInText_ = false;
    }
    Indent(level);
    Raw("<");
    Append(name, Escapes::None);
    for (const XmlAttribute& attribute : attributes.Items()) {
        Raw(" ");
        Append(attribute.name, Escapes::None);
        Raw("=\"");
        Append(attribute.value, Escapes::Attribute);
        Raw("\"");
    }
    open_.push_back({std::u16string(name), line_, false, false});
}

void PrettyXmlWriter::EndElement()
{
    FlushPending(false);
    if (unwritable_ || open_.empty()) return;
    const OpenElement element = std::move(open_.back());
    open_.pop_back();
    if (!element.hasChild) {
        Raw("/>");
        return;
    }
    const unsigned level = Level();
    if (element.startLine != line_) {
        if (!lineBreakInText_)
            NewLine();
        else
            lineBreakInText_ = false;
        if (level == 0) NewLine();
        Indent(level);
    }
    Raw("</");
    Append(element.name, Escapes::None);
    Raw(">");
}

void PrettyXmlWriter::Text(std::u16string_view text)
{
    if (!pending_.empty())
        pending_.push_back({Pending::Kind::Text, std::u16string(text), {}});
    else
        WriteText(text);
}

void PrettyXmlWriter::Cdata(std::u16string_view text)
{
    if (!pending_.empty())
        pending_.push_back({Pending::Kind::Cdata, std::u16string(text), {}});
    else
        WriteCdata(text);
}

void PrettyXmlWriter::Comment(std::u16string_view text)
{
    // A comment is laid out on a line of its own when it has an element
    // sibling, before or after it: after it is known only later.
    if (pending_.empty() && (open_.empty() || open_.back().hasElementChild))
        WriteComment(text, true);
    else
        pending_.push_back({Pending::Kind::Comment, std::u16string(text), {}});
}

void PrettyXmlWriter::ProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    if (!pending_.empty())
        pending_.push_back({Pending::Kind::ProcessingInstruction, std::u16string(target), std::u16string(data)});
    else
        WriteProcessingInstruction(target, data);
}

void PrettyXmlWriter::FlushPending(bool elementSiblingFollows)
{
    if (pending_.empty()) return;
    std::vector<Pending> pending;
    pending.swap(pending_);
    const bool laidOut = elementSiblingFollows || open_.empty() || open_.back().hasElementChild;
    for (const Pending& node : pending) {
        switch (node.kind) {
        case Pending::Kind::Text: WriteText(node.first); break;
        case Pending::Kind::Cdata: WriteCdata(node.first); break;
        case Pending::Kind::Comment: WriteComment(node.first, laidOut); break;
        case Pending::Kind::ProcessingInstruction: WriteProcessingInstruction(node.first, node.second); break;
        }
    }
}

void PrettyXmlWriter::WriteText(std::u16string_view text)
{
    if (!MarkUnwritableUnless(IsXml10Text(text, true))) return;
    CloseStartTag();
    lineBreakInText_ = false;
    blanksAfterLineBreak_ = 0;
    if (IsAllXmlBlanks(text)) {
        std::size_t at = text.rfind(u'\n');
        if (at == text.npos) at = text.rfind(u'\r');
        if (at != text.npos) {
            lineBreakInText_ = true;
            blanksAfterLineBreak_ = static_cast<unsigned>(text.size() - at);
        }
    }
    Append(text, Escapes::Text);
}

void PrettyXmlWriter::WriteCdata(std::u16string_view text)
{
    if (!MarkUnwritableUnless(IsXml10Text(text, false) && !Contains(text, u"]]>"))) return;
    CloseStartTag();
    Raw("<![CDATA[");
    Append(text, Escapes::None);
    Raw("]]>");
}

void PrettyXmlWriter::WriteComment(std::u16string_view text, bool laidOut)
{
    const bool writable =
        IsXml10Text(text, false) && !Contains(text, u"--") && (text.empty() || text.back() != u'-');
    if (!MarkUnwritableUnless(writable)) return;
    CloseStartTag();
    if (laidOut) {
        if (Level() == 1) NewLine();
        NewLine();
        Indent(Level());
    }
    Raw("<!--");
    Append(text, Escapes::None);
    Raw("-->");
}

void PrettyXmlWriter::WriteProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    const bool writable =
        IsXml10Name(target) && !IsReservedTarget(target) && IsXml10Text(data, false) && !Contains(data, u"?>");
    if (!MarkUnwritableUnless(writable)) return;
    CloseStartTag();
    if (Level() == 1) NewLine();
    NewLine();
    Indent(Level());
    Raw("<?");
    Append(target, Escapes::None);
    if (!data.empty()) {
        Raw(" ");
        Append(data, Escapes::None);
    }
    Raw("?>");
}

void PrettyXmlWriter::CloseStartTag()
{
    if (open_.empty() || open_.back().hasChild) return;
    open_.back().hasChild = true;
    Raw(">");
}

void PrettyXmlWriter::NewLine()
{
    ++line_;
    Raw("\n");
}

void PrettyXmlWriter::Indent(unsigned level)
{
    // Blanks a text node left after its last line break count as
    // indentation already written, two per level.
    if (blanksAfterLineBreak_ != 0) {
        const unsigned written = blanksAfterLineBreak_ / 2;
        blanksAfterLineBreak_ = 0;
        level = written < level ? level - written : 0;
    }
    for (unsigned i = 0; i < level; ++i) Raw("  ");
}

void PrettyXmlWriter::Raw(std::string_view bytes)
{
    if (unwritable_) return;
    piece_.append(bytes);
    if (piece_.size() >= kPieceSize) Flush();
}

void PrettyXmlWriter::Append(std::u16string_view text, Escapes escapes)
{
    if (unwritable_) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (escapes != Escapes::None) {
            const char* reference = nullptr;
            switch (c) {
            case u'&': reference = "&amp;"; break;
            case u'<': reference = "&lt;"; break;
            case u'>': reference = escapes == Escapes::Text ? "&gt;" : nullptr; break;
            case u'"': reference = escapes == Escapes::Attribute ? "&quot;" : nullptr; break;
            case u'\r': reference = "&#xD;"; break;
            case u'\n': reference = escapes == Escapes::Attribute ? "&#xA;" : nullptr; break;
            case u'\t': reference = escapes == Escapes::Attribute ? "&#x9;" : nullptr; break;
            default: break;
            }
            if (reference) {
                piece_.append(reference);
                continue;
            }
        }
        char32_t code = c;
        // Pairs only: the content was checked before it is written.
        if (IsLeadSurrogate(c) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            piece_.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            piece_.push_back(static_cast<char>(0xC0 | (code >> 6)));
            piece_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            piece_.push_back(static_cast<char>(0xE0 | (code >> 12)));
            piece_.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            piece_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            piece_.push_back(static_cast<char>(0xF0 | (code >> 18)));
            piece_.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            piece_.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            piece_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    if (piece_.size() >= kPieceSize) Flush();
}

}  // namespace QIFValidation
