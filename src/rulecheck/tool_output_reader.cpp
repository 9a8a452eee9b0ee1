#include "rulecheck/tool_output_reader.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>

#include "rulecheck/transcoded_text.h"

namespace QIFValidation {
namespace {

// The name the parser gives the tool's output in its own messages.
constexpr char kToolOutputId[] = "xlstBufId";

// Bounds entity expansion in the output like in the document itself.
constexpr XMLSize_t kEntityExpansionLimit = 100000;

constexpr std::array<std::u16string_view, 3> kResultNames{u"CheckFormat", u"CheckQuality", u"CheckSemantic"};

// Whatever the tool's output names (an external DTD, an external entity)
// stays unread: its content is never needed, and the network is never used.
class NothingExternal : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override
    {
        static const XMLByte nothing[1] = {0};
        return new xercesc::MemBufInputSource(nothing, 0, "skipped", false);
    }
};

// Remembers that the output was not one well-formed document: what the
// parser read before it had to stop holds only part of what the tool meant
// to say, and must not pass for a complete result.
class WellFormedness : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException&) override { broken_ = true; }
    void resetErrors() override { broken_ = false; }
    bool Broken() const { return broken_; }

private:
    bool broken_ = false;
};

std::u16string_view View(const XMLCh* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Follows the parser's events, keeps the depth, joins the pieces of each
// text node, and routes what lies below a result element to its capture.
class Router : public xercesc::XMLDocumentHandler {
public:
    explicit Router(const std::array<ResultCapture*, 3>& captures) : captures_(captures) {}

    bool DocumentStarted() const { return documentStarted_; }
    bool RootSeen() const { return rootSeen_; }
    bool OneOfEach() const { return counts_[0] == 1 && counts_[1] == 1 && counts_[2] == 1; }

    void startDocument() override { documentStarted_ = true; }
    void endDocument() override { FlushText(); }
    void resetDocument() override {}
    void XMLDecl(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {}
    // Entity references are replaced by their text, which joins the text
    // around it, as in the library's tree without reference nodes.
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}

    void startElement(const xercesc::XMLElementDecl& declaration, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& list, const XMLSize_t count,
                      const bool isEmpty, const bool) override
    {
        FlushText();
        const unsigned depth = ++depth_;
        if (depth == 1) rootSeen_ = true;
        const std::u16string_view name = View(declaration.getFullName());
        XmlAttributes attributes;
        for (XMLSize_t i = 0; i < count; ++i) {
            const xercesc::XMLAttr* attribute = list.elementAt(i);
            // Values a document type supplies are not the tool's.
            if (attribute->getSpecified()) attributes.Set(View(attribute->getName()), View(attribute->getValue()));
        }
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (Inside(slot)) captures_[slot]->StartElement(name, attributes);
        if (depth >= 2) {
            for (std::size_t slot = 0; slot < 3; ++slot) {
                if (name != kResultNames[slot] || ++counts_[slot] != 1) continue;
                openAt_[slot] = depth;
                captures_[slot]->Begin(name, attributes);
            }
        }
        if (isEmpty) EndElement();
    }

    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override
    {
        EndElement();
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        if (depth_ == 0) return;
        if (cdataSection) {
            FlushText();
            for (std::size_t slot = 0; slot < 3; ++slot)
                if (Within(slot)) captures_[slot]->Cdata(std::u16string_view(chars, length));
            return;
        }
        AddText(chars, length);
    }

    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool) override
    {
        if (depth_ != 0) AddText(chars, length);
    }

    void docComment(const XMLCh* const comment) override
    {
        if (depth_ == 0) return;
        FlushText();
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (Within(slot)) captures_[slot]->Comment(View(comment));
    }

    void docPI(const XMLCh* const target, const XMLCh* const data) override
    {
        if (depth_ == 0) return;
        FlushText();
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (Within(slot)) captures_[slot]->ProcessingInstruction(View(target), View(data));
    }

private:
    // Whether the element at the current depth lies below the slot's result
    // element.
    bool Inside(std::size_t slot) const { return openAt_[slot] != 0 && depth_ > openAt_[slot]; }
    // Whether text, a comment or the like at the current position (a child
    // of the element at the current depth) does.
    bool Within(std::size_t slot) const { return openAt_[slot] != 0 && depth_ >= openAt_[slot]; }
    bool AnyOpen() const { return openAt_[0] != 0 || openAt_[1] != 0 || openAt_[2] != 0; }

    void AddText(const XMLCh* chars, XMLSize_t length)
    {
        // A text node starts with its first piece, even an empty one.
        if (!textOpen_) textOpen_ = true;
        if (AnyOpen()) text_.append(chars, length);
    }

    void FlushText()
    {
        if (!textOpen_) return;
        textOpen_ = false;
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (Within(slot)) captures_[slot]->Text(text_);
        text_.clear();
    }

    void EndElement()
    {
        FlushText();
        if (depth_ == 0) return;
        for (std::size_t slot = 0; slot < 3; ++slot) {
            if (openAt_[slot] == depth_) {
                openAt_[slot] = 0;
                captures_[slot]->End();
            } else if (Inside(slot)) {
                captures_[slot]->EndElement();
            }
        }
        --depth_;
    }

    const std::array<ResultCapture*, 3>& captures_;
    std::array<unsigned, 3> counts_{};
    std::array<unsigned, 3> openAt_{};  // depth of the open result element, 0: none open
    unsigned depth_ = 0;
    std::u16string text_;
    bool textOpen_ = false;
    bool documentStarted_ = false;
    bool rootSeen_ = false;
};

void NoteException(RunFailure& failure, const XMLCh* message)
{
    const TranscodedText text(message);
    failure.NoteException(text.c_str());
}

// The bytes of a spill file, from its current place to its end. A read
// error ends the stream and is remembered: what came before it is not the
// whole output.
class SpillStream : public xercesc::BinInputStream {
public:
    SpillStream(os::SpillFile& file, bool& readFailed) : file_(file), readFailed_(readFailed) {}
    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
    {
        if (readFailed_) return 0;
        const long long count = file_.Read(reinterpret_cast<char*>(toFill), maxToRead);
        if (count < 0) {
            readFailed_ = true;
            return 0;
        }
        position_ += static_cast<XMLFilePos>(count);
        return static_cast<XMLSize_t>(count);
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    os::SpillFile& file_;
    bool& readFailed_;
    XMLFilePos position_ = 0;
};

// The spill file as the parser's input, under the same name in messages.
class SpillSource : public xercesc::InputSource {
public:
    SpillSource(os::SpillFile& file, bool& readFailed)
        : xercesc::InputSource(kToolOutputId, xercesc::XMLPlatformUtils::fgMemoryManager), file_(file),
          readFailed_(readFailed)
    {}
    xercesc::BinInputStream* makeStream() const override
    {
        return new (getMemoryManager()) SpillStream(file_, readFailed_);
    }

private:
    os::SpillFile& file_;
    bool& readFailed_;
};

// Parses piece by piece, looking at the clock between the pieces. False
// when the deadline passed first.
bool Parse(xercesc::SAXParser& parser, xercesc::InputSource& source, const RuleCheckDeadline& deadline)
{
    xercesc::XMLPScanToken token;
    DeadlineWatch watch(deadline);
    bool more = parser.parseFirst(source, token);
    while (more) {
        if (watch.PassedAfterStep()) {
            parser.parseReset(token);
            return false;
        }
        more = parser.parseNext(token);
    }
    return true;
}

}  // namespace

ToolOutputRead ReadToolOutput(ToolOutput output, const std::array<ResultCapture*, 3>& captures,
                              RunFailure& failure, const RuleCheckDeadline& deadline)
{
    NothingExternal nothingExternal;
    WellFormedness wellFormedness;
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    Router router(captures);
    xercesc::SAXParser parser;
    // No validation, no namespaces: the tool's output is judged by the
    // content it gives, and by being one well-formed document. Nothing
    // outside the output is read. No encoding is set: the parser finds it
    // from a byte-order mark or the XML declaration, as the tool wrote it.
    parser.setLoadExternalDTD(false);
    parser.setXMLEntityResolver(&nothingExternal);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&wellFormedness);
    parser.installAdvDocHandler(&router);
    bool readFailed = false;
    try {
        bool parsed;
        if (output.file) {
            SpillSource source(output.file, readFailed);
            parsed = Parse(parser, source, deadline);
        } else {
            xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(output.text.data()),
                                              output.text.size(), kToolOutputId, false,
                                              xercesc::XMLPlatformUtils::fgMemoryManager);
            parsed = Parse(parser, source, deadline);
        }
        output = ToolOutput();
        if (!parsed) return ToolOutputRead::PastDeadline;
    } catch (const xercesc::XMLException& e) {
        NoteException(failure, e.getMessage());
        return ToolOutputRead::Failed;
    }
    if (!router.DocumentStarted()) {
        failure.Note(FailureKind::NoDocument, kNoDocumentText);
        return ToolOutputRead::Failed;
    }
    if (!router.RootSeen()) {
        failure.Note(FailureKind::ToolPrintedNothing, kNoRootNodeText);
        return ToolOutputRead::Failed;
    }
    if (readFailed || wellFormedness.Broken() || !router.OneOfEach()) {
        failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
        return ToolOutputRead::Failed;
    }
    return ToolOutputRead::Whole;
}

}  // namespace QIFValidation
