#include "schema/start_tag_guard.h"

#include <algorithm>
#include <cstring>

namespace QIFValidation {
namespace {

bool ChangesStartTag(unsigned char byte) { return byte == '"' || byte == '\'' || byte == '=' || byte == '>'; }

}  // namespace

StartTagGuard::StartTagGuard(std::size_t maxAttributes) : maxAttributes_(maxAttributes) {}

// The layout of the units, from the byte-order mark or from how "<?" or "<"
// is written. A file too short to tell, or in any other encoding, is read
// as bytes: every encoding the XML library knows besides UTF-16, UCS-4 and
// EBCDIC writes markup characters as their ASCII bytes.
void StartTagGuard::DetectUnits(const unsigned char* b, std::size_t size)
{
    // A non-zero width also tells Scan() that the layout is settled, so this runs once per
    // document.
    unitBytes_ = 1;
    if (size < 4) return;
    // The third and fourth bytes separate the widths: FF FE 00 00 is a four-byte mark although it
    // begins like the two-byte mark FF FE, and 3C 00 3F 00 is two-byte text while 3C 00 00 00 is
    // one four-byte unit.
    if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<' && b[2] == 0)) {
        unitBytes_ = 2;
        bigEndian_ = true;
    } else if ((b[0] == 0xFF && b[1] == 0xFE && !(b[2] == 0 && b[3] == 0)) ||
               (b[0] == '<' && b[1] == 0 && b[2] != 0)) {
        unitBytes_ = 2;
    } else if ((b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) ||
               (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '<')) {
        unitBytes_ = 4;
        bigEndian_ = true;
    } else if ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
               (b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0)) {
        unitBytes_ = 4;
    }
}

std::size_t StartTagGuard::Scan(const unsigned char* bytes, std::size_t size)
{
    // Once tripped, no further byte is released to the parser.
    if (tripped_) return 0;
    std::size_t offset = 0;
    if (unitBytes_ == 0) {
        // Four bytes tell the layout, however the reads split them; they
        // are too few to trip the guard.
        offset = std::min<std::size_t>(4 - head_.size(), size);
        head_.append(reinterpret_cast<const char*>(bytes), offset);
        // Still undecided: the bytes are passed on now and examined later from the copy in head_.
        if (head_.size() < 4) return size;
        const auto* head = reinterpret_cast<const unsigned char*>(head_.data());
        DetectUnits(head, head_.size());
        // Four is a multiple of every unit width, so no partial unit is left over before the rest
        // of this read is scanned.
        ScanUnits(head, head_.size());
    }
    const std::size_t stop = ScanUnits(bytes + offset, size - offset);
    return tripped_ ? offset + stop : size;
}

std::size_t StartTagGuard::ScanUnits(const unsigned char* bytes, std::size_t size)
{
    if (unitBytes_ == 1) return ScanBytes(bytes, size);
    for (std::size_t i = 0; i < size; ++i) {
        partial_.push_back(static_cast<char>(bytes[i]));
        if (partial_.size() < unitBytes_) continue;
        std::uint32_t unit = 0;
        for (std::size_t k = 0; k < unitBytes_; ++k) {
            const unsigned char byte = static_cast<unsigned char>(partial_[bigEndian_ ? k : unitBytes_ - 1 - k]);
            unit = (unit << 8) | byte;
        }
        partial_.clear();
        const std::size_t unitStart = i + 1 >= unitBytes_ ? i + 1 - unitBytes_ : 0;
        const bool startsCharacter = unitBytes_ == 4 || unit < 0xDC00 || unit > 0xDFFF;  // not a low surrogate
        if (!Step(unit)) {
            tripped_ = true;
            return unitStart;
        }
        Advance(unit, startsCharacter);
    }
    return size;
}

// Byte units, the common case: the runs in which only one byte can change
// the state (text up to "<", a quoted value up to its quote) are skipped
// with memchr, and the lines and columns of the whole piece are counted in
// one pass afterwards, instead of both byte by byte.
std::size_t StartTagGuard::ScanBytes(const unsigned char* bytes, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        int until = -1;
        if (state_ == State::Text)
            until = '<';
        else if (state_ == State::Value)
            until = static_cast<int>(quote_);
        else if (state_ == State::EndTag)
            until = '>';
        if (until >= 0) {
            const void* found = std::memchr(bytes + i, until, size - i);
            if (!found) break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        } else if (state_ == State::StartTag) {
            // Names and blanks: only a quote, '=' or '>' changes anything.
            while (i < size && !ChangesStartTag(bytes[i])) ++i;
            if (i == size) break;
        }
        if (!Step(bytes[i])) {
            tripped_ = true;
            CountLines(bytes, i);
            return i;
        }
        ++i;
    }
    CountLines(bytes, size);
    return size;
}

// What Advance() would do for each of the `size` bytes.
void StartTagGuard::CountLines(const unsigned char* bytes, std::size_t size)
{
    if (size == 0) return;
    std::size_t afterLastEnd = 0;  // one past the last line end, 0 for none
    for (const unsigned char* at = bytes; (at = static_cast<const unsigned char*>(std::memchr(
                                               at, '\n', size - static_cast<std::size_t>(at - bytes))));
         ++at) {
        const std::size_t k = static_cast<std::size_t>(at - bytes);
        if (!(k ? bytes[k - 1] == '\r' : lastWasCr_)) ++line_;
        afterLastEnd = k + 1;
    }
    for (const unsigned char* at = bytes; (at = static_cast<const unsigned char*>(std::memchr(
                                               at, '\r', size - static_cast<std::size_t>(at - bytes))));
         ++at) {
        ++line_;
        afterLastEnd = std::max(afterLastEnd, static_cast<std::size_t>(at - bytes) + 1);
    }
    if (afterLastEnd) column_ = 1;
    std::uint64_t characters = 0;
    for (std::size_t k = afterLastEnd; k < size; ++k)
        characters += (bytes[k] & 0xC0) != 0x80;  // not a continuation
    column_ += characters;
    lastWasCr_ = bytes[size - 1] == '\r';
}

void StartTagGuard::Advance(std::uint32_t unit, bool startsCharacter)
{
    // Lines as the XML library counts them: CR LF, CR and LF each end one.
    if (unit == '\n') {
        // The CR of a CR LF pair has already counted the line, even when the pair is split between
        // two reads.
        if (!lastWasCr_) ++line_;
        column_ = 1;
    } else if (unit == '\r') {
        ++line_;
        column_ = 1;
    } else if (startsCharacter) {
        ++column_;
    }
    lastWasCr_ = unit == '\r';
}

bool StartTagGuard::Step(std::uint32_t c)
{
    switch (state_) {
    case State::Text:
        if (c == '<') state_ = State::Lt;
        break;
    case State::Lt:
        if (c == '!') {
            state_ = State::Bang;
        } else if (c == '?') {
            state_ = State::Pi;
        } else if (c == '/') {
            state_ = State::EndTag;
        } else {
            state_ = State::StartTag;
            attributes_ = 0;
        }
        break;
    case State::StartTag:
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::Value;
        } else if (c == '=') {
            if (++attributes_ > maxAttributes_) return false;
        } else if (c == '>') {
            state_ = State::Text;
        }
        break;
    case State::Value:
        if (c == quote_) state_ = State::StartTag;
        break;
    case State::EndTag:
        if (c == '>') state_ = State::Text;
        break;
    case State::Pi:
        if (c == '?') state_ = State::PiQuestion;
        break;
    case State::PiQuestion: state_ = c == '>' ? State::Text : c == '?' ? State::PiQuestion : State::Pi; break;
    case State::Bang:
        if (c == '-') {
            state_ = State::BangDash;
        } else if (c == '[') {
            state_ = State::Cdata;
            cdataMatched_ = 1;  // "[" of "[CDATA["
        } else {
            state_ = State::Doctype;
            doctypeBrackets_ = 0;
            if (c == '>') state_ = State::Text;
        }
        break;
    case State::BangDash: state_ = c == '-' ? State::Comment : State::Doctype; break;
    case State::Comment:
        if (c == '-') state_ = State::CommentDash;
        break;
    case State::CommentDash: state_ = c == '-' ? State::CommentDashDash : State::Comment; break;
    case State::CommentDashDash:
        state_ = c == '>' ? State::Text : c == '-' ? State::CommentDashDash : State::Comment;
        break;
    case State::Cdata:
        // "CDATA[" is skipped as part of the section; only "]]>" ends it.
        if (c == ']') state_ = State::CdataBracket;
        break;
    case State::CdataBracket: state_ = c == ']' ? State::CdataBracketBracket : State::Cdata; break;
    case State::CdataBracketBracket:
        state_ = c == '>' ? State::Text : c == ']' ? State::CdataBracketBracket : State::Cdata;
        break;
    case State::Doctype:
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::DoctypeValue;
        } else if (c == '[') {
            ++doctypeBrackets_;
        } else if (c == ']') {
            if (doctypeBrackets_ > 0) --doctypeBrackets_;
        } else if (c == '<' && doctypeBrackets_ > 0) {
            state_ = State::DoctypeLt;
        } else if (c == '>' && doctypeBrackets_ == 0) {
            state_ = State::Text;
        }
        break;
    case State::DoctypeValue:
        if (c == quote_) state_ = State::Doctype;
        break;
    case State::DoctypeLt:
        state_ = c == '!' ? State::DoctypeBang : State::Doctype;
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::DoctypeValue;
        }
        break;
    case State::DoctypeBang: state_ = c == '-' ? State::DoctypeBangDash : State::Doctype; break;
    case State::DoctypeBangDash: state_ = c == '-' ? State::DoctypeComment : State::Doctype; break;
    case State::DoctypeComment:
        if (c == '-') state_ = State::DoctypeCommentDash;
        break;
    case State::DoctypeCommentDash:
        state_ = c == '-' ? State::DoctypeCommentDashDash : State::DoctypeComment;
        break;
    case State::DoctypeCommentDashDash:
        state_ = c == '>' ? State::Doctype : c == '-' ? State::DoctypeCommentDashDash : State::DoctypeComment;
        break;
    }
    return true;
}

}  // namespace QIFValidation
