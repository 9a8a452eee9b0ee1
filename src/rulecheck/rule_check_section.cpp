#include "rulecheck/rule_check_section.h"

#include <string>
#include <utility>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "rulecheck/quality_filter.h"
#include "rulecheck/rule_check_deadline.h"
#include "rulecheck/transcoded_text.h"
#include "os/utf8.h"
#include "results/run_failure.h"

namespace QIFValidation {
namespace {

// The name the parser gives the tool's output in its own messages.
constexpr char kToolOutputId[] = "xlstBufId";

// How many nodes are visited between two looks at the clock: a look costs
// less than a node, but there is no need to take it at every one.
constexpr unsigned kNodesPerDeadlineCheck = 1024;

// Counts visited nodes and tells, at the first and then at every
// kNodesPerDeadlineCheck-th, whether the deadline has passed: a deadline
// that passed before the work began is always seen.
class DeadlineWatch {
public:
    explicit DeadlineWatch(const RuleCheckDeadline& deadline) : deadline_(deadline) {}
    bool PassedAfterNode() { return nodes_++ % kNodesPerDeadlineCheck == 0 && deadline_.Passed(); }

private:
    const RuleCheckDeadline& deadline_;
    unsigned nodes_ = 0;
};

// The node after `node` in document order that is still below `root`, or
// null: one step of a walk without recursion and without child lists
// (indexing a Xerces child list walks the list from its start at each call).
const xercesc::DOMNode* NextBelow(const xercesc::DOMNode* node, const xercesc::DOMNode* root)
{
    if (const xercesc::DOMNode* child = node->getFirstChild()) return child;
    for (; node && node != root; node = node->getParentNode())
        if (const xercesc::DOMNode* sibling = node->getNextSibling()) return sibling;
    return nullptr;
}

bool IsElementNamed(const xercesc::DOMNode* node, const XMLCh* name)
{
    return node && node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
           xercesc::XMLString::equals(node->getNodeName(), name);
}

// The tool's three result elements: for each name, the one element of that
// name anywhere below the root, or null where there is none or more than
// one (a second CheckFormat, say of a linked document, would leave it open
// which one the report should hold).
struct ResultSections {
    const xercesc::DOMElement* format = nullptr;
    const xercesc::DOMElement* quality = nullptr;
    const xercesc::DOMElement* semantic = nullptr;
};

// One walk over the tree for all three names. False when the deadline
// passed before the walk was done.
bool FindResultSections(const xercesc::DOMElement* root, const RuleCheckDeadline& deadline, ResultSections& found)
{
    struct Slot {
        const XMLCh* name;
        const xercesc::DOMElement** element;
        unsigned count;
    };
    Slot slots[] = {{u"CheckFormat", &found.format, 0},
                    {u"CheckQuality", &found.quality, 0},
                    {u"CheckSemantic", &found.semantic, 0}};
    DeadlineWatch watch(deadline);
    for (const xercesc::DOMNode* node = root->getFirstChild(); node; node = NextBelow(node, root)) {
        if (watch.PassedAfterNode()) return false;
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
        for (Slot& slot : slots) {
            if (!xercesc::XMLString::equals(node->getNodeName(), slot.name)) continue;
            if (++slot.count == 1) *slot.element = static_cast<const xercesc::DOMElement*>(node);
        }
    }
    for (Slot& slot : slots)
        if (slot.count != 1) *slot.element = nullptr;
    return true;
}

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

// Bounds entity expansion in the output like in the document itself.
constexpr XMLSize_t kEntityExpansionLimit = 100000;

// Remembers that the output was not one well-formed document. The tool's
// output is judged by the tree it gives, but a tree that the parser had to
// stop early (a root never closed, junk after it) holds only part of what
// the tool meant to say, and must not pass for a complete result.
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

void NoteException(RunFailure& failure, const XMLCh* message)
{
    const TranscodedText text(message);
    failure.NoteException(text.c_str());
}

// The tool's output, parsed from memory. Null sections, after printing why
// on standard output, when it is not one well-formed document with a root
// and one of each result element, or when the deadline passed first.
class ToolOutput {
public:
    // The output is taken over and freed as soon as it is parsed, so that
    // its text, its tree and the report's copy are never all held at once.
    ToolOutput(std::string output, const RuleCheckDeadline& deadline, RunFailure& failure)
    {
        security_.setEntityExpansionLimit(kEntityExpansionLimit);
        // No validation, no namespaces: the tool's output is judged by the
        // tree it gives, and by being one well-formed document. Nothing
        // outside the output is read.
        parser_.setLoadExternalDTD(false);
        parser_.setXMLEntityResolver(&nothingExternal_);
        parser_.setDisableDefaultEntityResolution(true);
        parser_.setSecurityManager(&security_);
        parser_.setErrorHandler(&wellFormedness_);
        // Entity references are replaced by their text: a reference node
        // imported into the report would be written out bare ("&x;"),
        // without the declaration it needs, and the report would not be
        // well-formed.
        parser_.setCreateEntityReferenceNodes(false);
        // No encoding is set: the parser finds it from a byte-order mark or
        // the XML declaration, as the tool wrote it.
        try {
            const bool parsed = Parse(output, deadline);
            std::string().swap(output);
            if (!parsed) {
                pastDeadline_ = true;
                return;
            }
        } catch (const xercesc::XMLException& e) {
            NoteException(failure, e.getMessage());
            return;
        } catch (const xercesc::DOMException& e) {
            NoteException(failure, e.getMessage());
            return;
        }
        const xercesc::DOMDocument* toolDocument = parser_.getDocument();
        if (!toolDocument) {
            failure.Note(FailureKind::NoDocument, kNoDocumentText);
            return;
        }
        const xercesc::DOMElement* toolRoot = toolDocument->getDocumentElement();
        if (!toolRoot) {
            failure.Note(FailureKind::ToolPrintedNothing, kNoRootNodeText);
            return;
        }
        if (wellFormedness_.Broken()) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            return;
        }
        if (!FindResultSections(toolRoot, deadline, sections_)) {
            sections_ = {};
            pastDeadline_ = true;
            return;
        }
        if (!sections_.format || !sections_.quality || !sections_.semantic) {
            failure.Note(FailureKind::BrokenToolOutput, kBrokenOutputText);
            sections_ = {};
        }
    }
    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;

    // The three sections, all set or all null.
    const xercesc::DOMElement* Format() const { return sections_.format; }
    const xercesc::DOMElement* Quality() const { return sections_.quality; }
    const xercesc::DOMElement* Semantic() const { return sections_.semantic; }
    // The deadline passed while the output was read; nothing was printed.
    bool PastDeadline() const { return pastDeadline_; }

private:
    // Parses piece by piece, looking at the clock between the pieces. False
    // when the deadline passed first.
    bool Parse(const std::string& output, const RuleCheckDeadline& deadline)
    {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(output.data()), output.size(),
                                          kToolOutputId, false, xercesc::XMLPlatformUtils::fgMemoryManager);
        xercesc::XMLPScanToken token;
        DeadlineWatch watch(deadline);
        bool more = parser_.parseFirst(source, token);
        while (more) {
            if (watch.PassedAfterNode()) {
                parser_.parseReset(token);
                return false;
            }
            more = parser_.parseNext(token);
        }
        return true;
    }

    NothingExternal nothingExternal_;
    WellFormedness wellFormedness_;
    xercesc::SecurityManager security_;
    xercesc::XercesDOMParser parser_;
    ResultSections sections_;
    bool pastDeadline_ = false;
};

// The first child element of this name, or null.
xercesc::DOMElement* ChildNamed(xercesc::DOMElement* parent, const XMLCh* name)
{
    for (xercesc::DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (IsElementNamed(child, name)) return static_cast<xercesc::DOMElement*>(child);
    return nullptr;
}

// Copies the children of `source` that `keep` picks to the end of `target`,
// one at a time, so that the deadline is looked at between them. False when
// the deadline passed.
template <typename Keep>
bool CopyChildren(xercesc::DOMDocument& report, const xercesc::DOMElement& source, xercesc::DOMElement& target,
                  const RuleCheckDeadline& deadline, Keep keep)
{
    DeadlineWatch watch(deadline);
    for (const xercesc::DOMNode* child = source.getFirstChild(); child; child = child->getNextSibling()) {
        if (watch.PassedAfterNode()) return false;
        if (keep(child)) target.appendChild(report.importNode(child, true));
    }
    return true;
}

// Copies the findings of one of a linked document's sections to the end of
// the report's section, each marked with the document and its depth. The
// parameter findings (check="P") are the same in every run and stay with
// the validated document's; quality findings pass the free-edge filter.
// False when the deadline passed.
bool AppendMarked(xercesc::DOMDocument& report, xercesc::DOMElement& target, const xercesc::DOMElement& source,
                  bool quality, const std::u16string& document, const std::u16string& depth,
                  const RuleCheckDeadline& deadline)
{
    DeadlineWatch watch(deadline);
    for (const xercesc::DOMNode* child = source.getFirstChild(); child; child = child->getNextSibling()) {
        if (watch.PassedAfterNode()) return false;
        if (!IsElementNamed(child, u"Error")) continue;
        if (quality && IsFreeEdgeError(child)) continue;
        if (xercesc::XMLString::equals(static_cast<const xercesc::DOMElement*>(child)->getAttribute(u"check"),
                                       u"P"))
            continue;
        auto* copy = static_cast<xercesc::DOMElement*>(report.importNode(child, true));
        copy->setAttribute(u"document", document.c_str());
        copy->setAttribute(u"depth", depth.c_str());
        target.appendChild(copy);
    }
    return true;
}

// What a run of the tool past the time limit gives, for the same end.
void NotePastDeadline(RunFailure& failure)
{
    failure.Note(FailureKind::ToolTimedOut, std::string(kToolNotStartedText) + kNoRootNodeText);
}

}  // namespace

xercesc::DOMElement* BuildRuleCheckSection(xercesc::DOMDocument* report, std::string output, RunFailure& failure,
                                           const RuleCheckDeadline& deadline)
{
    const ToolOutput tool(std::move(output), deadline, failure);
    if (tool.PastDeadline()) {
        NotePastDeadline(failure);
        return nullptr;
    }
    if (!tool.Format()) return nullptr;

    xercesc::DOMElement* section = report ? report->createElement(u"XSLTValidation") : nullptr;
    if (!section) return nullptr;
    const auto everything = [](const xercesc::DOMNode*) { return true; };
    const auto findingsKept = [](const xercesc::DOMNode* child) {
        return !IsFreeEdgeError(child) && !IsBlankTextNode(child);
    };
    // A shallow import keeps the element's attributes; the tool's own
    // attributes on CheckQuality are not carried over.
    auto* format = static_cast<xercesc::DOMElement*>(report->importNode(tool.Format(), false));
    xercesc::DOMElement* quality = report->createElement(u"CheckQuality");
    auto* semantic = static_cast<xercesc::DOMElement*>(report->importNode(tool.Semantic(), false));
    if (!CopyChildren(*report, *tool.Format(), *format, deadline, everything) ||
        !CopyChildren(*report, *tool.Quality(), *quality, deadline, findingsKept) ||
        !CopyChildren(*report, *tool.Semantic(), *semantic, deadline, everything)) {
        NotePastDeadline(failure);
        return nullptr;
    }
    section->appendChild(format);
    section->appendChild(quality);
    section->appendChild(semantic);
    return section;
}

bool AppendLinkedFindings(xercesc::DOMDocument* report, xercesc::DOMElement* section, std::string output,
                          const std::string& document, unsigned depth, RunFailure& failure,
                          const RuleCheckDeadline& deadline)
{
    const ToolOutput tool(std::move(output), deadline, failure);
    if (tool.PastDeadline()) {
        NotePastDeadline(failure);
        return false;
    }
    if (!tool.Format() || !report || !section) return false;
    xercesc::DOMElement* format = ChildNamed(section, u"CheckFormat");
    xercesc::DOMElement* quality = ChildNamed(section, u"CheckQuality");
    xercesc::DOMElement* semantic = ChildNamed(section, u"CheckSemantic");
    if (!format || !quality || !semantic) return false;
    const std::u16string name = os::Utf8ToUtf16(document);
    const std::string digits = std::to_string(depth);
    const std::u16string level(digits.begin(), digits.end());
    if (!AppendMarked(*report, *format, *tool.Format(), false, name, level, deadline) ||
        !AppendMarked(*report, *quality, *tool.Quality(), true, name, level, deadline) ||
        !AppendMarked(*report, *semantic, *tool.Semantic(), false, name, level, deadline)) {
        NotePastDeadline(failure);
        return false;
    }
    return true;
}

void AppendLibraryFinding(xercesc::DOMDocument* report, xercesc::DOMElement* section, const std::string& text)
{
    xercesc::DOMElement* format = report && section ? ChildNamed(section, u"CheckFormat") : nullptr;
    if (!format) return;
    xercesc::DOMElement* error = report->createElement(u"Error");
    error->setAttribute(u"check", u"P");
    error->setAttribute(u"code", u"P");
    xercesc::DOMElement* what = report->createElement(u"Report");
    what->setTextContent(os::Utf8ToUtf16(text).c_str());
    xercesc::DOMElement* node = report->createElement(u"Node");
    node->setTextContent(u"/");
    error->appendChild(what);
    error->appendChild(node);
    format->appendChild(error);
}

}  // namespace QIFValidation
