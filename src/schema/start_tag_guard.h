// Counts the attributes of each start tag in the document's raw bytes,
// before the XML library sees them.
//
// The library reads a start tag whole before it reports the element, and
// its cost for one tag grows faster than the number of attributes in it (a
// tag with 10^6 attributes took 51 s and 2 GB; 200,000 namespace
// declarations 10 s). Counting in the bytes lets the schema stage stop at
// the attribute past the limit instead.
//
// The guard follows markup as far as attribute counting needs (tags, quoted
// values, comments, processing instructions, CDATA sections, the document
// type declaration) on code units of the document's encoding family: UTF-8
// and other ASCII-compatible encodings (byte units), UTF-16 (two-byte units,
// either order) and UCS-4 (four-byte units), told from the first bytes.
#ifndef ORVEL_SCHEMA_START_TAG_GUARD_H
#define ORVEL_SCHEMA_START_TAG_GUARD_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace QIFValidation {

class StartTagGuard {
public:
    explicit StartTagGuard(std::size_t maxAttributes);

    // Looks at the next `size` bytes of the document. Returns how many of
    // them may go to the parser: all, or those before the unit at which a
    // start tag got one attribute too many. After that, Tripped() is true
    // and the rest of the document is not looked at.
    std::size_t Scan(const unsigned char* bytes, std::size_t size);

    bool Tripped() const { return tripped_; }
    // Where the guard tripped: 1-based line and column, in units.
    std::uint64_t Line() const { return line_; }
    std::uint64_t Column() const { return column_; }

private:
    enum class State {
        Text,
        Lt,
        StartTag,
        Value,
        EndTag,
        Pi,
        PiQuestion,
        Bang,
        BangDash,
        Comment,
        CommentDash,
        CommentDashDash,
        Cdata,
        CdataBracket,
        CdataBracketBracket,
        Doctype,
        DoctypeValue,
        DoctypeLt,
        DoctypeBang,
        DoctypeBangDash,
        DoctypeComment,
        DoctypeCommentDash,
        DoctypeCommentDashDash
    };

    void DetectUnits(const unsigned char* bytes, std::size_t size);
    // Scan() once the layout is known; the index of the unit that trips,
    // or `size`.
    std::size_t ScanUnits(const unsigned char* bytes, std::size_t size);
    std::size_t ScanBytes(const unsigned char* bytes, std::size_t size);
    void CountLines(const unsigned char* bytes, std::size_t size);
    // False when this unit is the attribute past the limit.
    bool Step(std::uint32_t unit);
    void Advance(std::uint32_t unit, bool startsCharacter);

    std::size_t maxAttributes_;
    // Unit layout, known once the first four bytes are seen.
    std::size_t unitBytes_ = 0;
    bool bigEndian_ = false;
    std::string head_;     // the first bytes, until the layout is known
    std::string partial_;  // bytes of a unit split between two reads
    State state_ = State::Text;
    std::uint32_t quote_ = 0;
    std::size_t attributes_ = 0;
    std::size_t cdataMatched_ = 0;
    int doctypeBrackets_ = 0;
    bool tripped_ = false;
    bool lastWasCr_ = false;
    std::uint64_t line_ = 1;
    std::uint64_t column_ = 1;
};

}  // namespace QIFValidation

#endif
