// Writes XML events as the XML library's serializer writes a tree with
// pretty-printing on: the same bytes (indentation, line breaks, escapes,
// attribute order, the XML declaration), without the tree. Reports written
// either way are byte for byte the same, so hosts that compare or parse
// reports see no difference.
#ifndef ORVEL_REPORT_PRETTY_XML_WRITER_H
#define ORVEL_REPORT_PRETTY_XML_WRITER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/xml_events.h"

namespace QIFValidation {

// Where the written bytes go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const char* bytes, std::size_t size) = 0;
};

class StringByteSink : public ByteSink {
public:
    void Write(const char* bytes, std::size_t size) override { text.append(bytes, size); }
    std::string text;
};

class PrettyXmlWriter : public XmlEventSink {
public:
    // Bytes are collected into pieces of this size before they go to the
    // sink: the writer produces a few bytes per call.
    static constexpr std::size_t kPieceSize = 64 * 1024;

    explicit PrettyXmlWriter(ByteSink& out) : out_(out) {}
    ~PrettyXmlWriter() override = default;
    PrettyXmlWriter(const PrettyXmlWriter&) = delete;
    PrettyXmlWriter& operator=(const PrettyXmlWriter&) = delete;

    // The XML declaration, before the root element.
    void StartDocument();
    // The line break after the root element, and every byte to the sink.
    void EndDocument();

    void StartElement(std::u16string_view name, const XmlAttributes& attributes) override;
    void EndElement() override;
    void Text(std::u16string_view text) override;
    void Cdata(std::u16string_view text) override;
    void Comment(std::u16string_view text) override;
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override;

    // Some content had no XML 1.0 form that reads back unchanged (a
    // character XML 1.0 does not allow, a comment holding "--", a CDATA
    // section holding "]]>", a name that is no XML name, ...). Nothing is
    // written after it: the output must not be used.
    bool Unwritable() const { return unwritable_; }
    // Hands every collected byte to the sink.
    void Flush();

private:
    struct OpenElement {
        std::u16string name;
        unsigned startLine = 0;
        bool hasChild = false;         // the start tag has been closed with '>'
        bool hasElementChild = false;  // for the layout of comments
    };
    // A node after a comment whose layout waits for the next element
    // sibling, or the parent's end, to be known.
    struct Pending {
        enum class Kind { Text, Cdata, Comment, ProcessingInstruction } kind;
        std::u16string first;
        std::u16string second;
    };

    void FlushPending(bool elementSiblingFollows);
    void WriteText(std::u16string_view text);
    void WriteCdata(std::u16string_view text);
    void WriteComment(std::u16string_view text, bool laidOut);
    void WriteProcessingInstruction(std::u16string_view target, std::u16string_view data);
    void CloseStartTag();
    void NewLine();
    void Indent(unsigned level);
    void Raw(std::string_view bytes);
    // What is written as a reference: nothing (names, comments, CDATA),
    // '&', '<', '>' and CR (text), or '&', '<', '"', LF, CR and tab
    // (attribute values), as the serializer does.
    enum class Escapes { None, Text, Attribute };
    void Append(std::u16string_view text, Escapes escapes);
    unsigned Level() const { return static_cast<unsigned>(open_.size()); }
    bool MarkUnwritableUnless(bool writable);

    ByteSink& out_;
    std::string piece_;
    std::vector<OpenElement> open_;
    std::vector<Pending> pending_;
    unsigned line_ = 0;
    // What the last text node left: whether it was all blanks with a line
    // break, and how many characters followed its last line break.
    bool lineBreakInText_ = false;
    unsigned blanksAfterLineBreak_ = 0;
    bool unwritable_ = false;
};

}  // namespace QIFValidation

#endif
