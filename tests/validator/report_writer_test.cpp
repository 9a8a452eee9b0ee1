// The report writer given trees that no ordinary run builds: content with no
// faithful XML 1.0 form fails the write and leaves the old report; tricky
// content that has one is written so that it reads back unchanged.
#include "validator/report_writer.h"

#include <filesystem>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "test_support.h"

using namespace xercesc;
using QIFValidation::ReportWrite;
using testsupport::FolderEntries;
using testsupport::TempDir;

namespace {

// Writes the children of the document's root as the report's sections.
ReportWrite WriteReport(const DOMDocument* document, const std::string& path,
                        std::vector<QIFValidation::os::ProtectedFile> protectedFiles)
{
    QIFValidation::ReportStream stream(path, std::move(protectedFiles));
    if (!document) stream.AddTree(nullptr);
    for (const DOMNode* child = document ? document->getDocumentElement()->getFirstChild() : nullptr; child;
         child = child->getNextSibling())
        stream.AddTree(child);
    return stream.Commit();
}

// Builds small DOM trees in memory, passes them to WriteReport and inspects both the result and
// the folder. MakeReport supplies a document with an empty root, and each case adds the node under
// test to it. Unwritable cases must give Failed with the previous file untouched; writable cases
// must give Written, and the file is then parsed again and its value compared with the one put in.
// Documents are owned by DocumentPtr, which uses this deleter because a Xerces document is given
// back through release().
struct DocumentReleaser {
    void operator()(DOMDocument* document) const { document->release(); }
};
using DocumentPtr = std::unique_ptr<DOMDocument, DocumentReleaser>;

// A report document as a run makes it, with `build` adding to its root.
DocumentPtr MakeReport(const std::function<void(DOMDocument*, DOMElement*)>& build)
{
    // The DOM registry can be used only once Xerces is initialized, and every test here that needs
    // a document gets it through this function.
    testsupport::EnsureXercesInitialized();
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    // The last argument is the document type. It is null, so no entity is declared and a reference
    // such as "&x;" in the output could not be resolved.
    DocumentPtr document(xml->createDocument(nullptr, u"qif_validation", nullptr));
    build(document.get(), document->getDocumentElement());
    return document;
}

struct ContentCase {
    const char* name;
    // A plain function pointer, so a case's lambda cannot capture; what it needs beyond its
    // arguments must be a literal or a namespace-scope constant.
    void (*build)(DOMDocument*, DOMElement*);
};
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
// The result becomes part of the test's name, so case names must be unique within the suite and
// made of letters and digits.
std::string CaseName(const ::testing::TestParamInfo<ContentCase>& info) { return info.param.name; }

const XMLCh kLoneLead[] = {u'a', 0xD800, u'b', 0};
const XMLCh kLoneTrail[] = {u'a', 0xDC00, 0};
// In the 16-bit range XML 1.0 stops at U+FFFD, so U+FFFE is not a character it can hold, even as a
// reference.
const XMLCh kNonCharacter[] = {u'a', 0xFFFE, 0};
// The right order, D83D DE00, is the single character U+1F600. Reversed, neither half has a
// partner, though a check that only counted leads and trails would pass it.
const XMLCh kSwappedPair[] = {0xDE00, 0xD83D, 0};

class UnwritableContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(UnwritableContent, FailsTheWriteAndKeepsTheOldReport)
{
    TempDir dir;
    const std::string report = dir / "report.xml";
    testsupport::WriteFile(report, "<previous/>");
    const DocumentPtr document = MakeReport(GetParam().build);
    EXPECT_EQ(WriteReport(document.get(), report, {}), ReportWrite::Failed);
    EXPECT_EQ(testsupport::ReadFile(report), "<previous/>");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.xml"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableContent,
    ::testing::Values(
        // The serializer writes these as they are, giving a broken file.
        ContentCase{"EntityReference",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createEntityReference(u"x")); }},
        ContentCase{"EntityReferenceDeepDown",
                    [](DOMDocument* d, DOMElement* r) {
                        DOMElement* e = d->createElement(u"Error");
                        r->appendChild(d->createElement(u"XSLTValidation"))->appendChild(e);
                        e->appendChild(d->createTextNode(u"before"));
                        e->appendChild(d->createEntityReference(u"x"));
                    }},
        ContentCase{"DoubleHyphenInComment",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createComment(u"a--b")); }},
        ContentCase{"CommentEndingInHyphen",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createComment(u"a-")); }},
        ContentCase{
            "EndMarkerInProcessingInstruction",
            [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createProcessingInstruction(u"t", u"a?>b")); }},
        ContentCase{"ControlCharacterInCdata",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createCDATASection(u"a\x01")); }},
        ContentCase{"CarriageReturnInComment",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createComment(u"a\rb")); }},
        ContentCase{"CarriageReturnInCdata",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createCDATASection(u"a\rb")); }},
        // The serializer splits it and loses the "]]>".
        ContentCase{"EndMarkerInCdata",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createCDATASection(u"a]]>b")); }},
        // The serializer throws on these (the write must still end cleanly).
        ContentCase{"ControlCharacterInText",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createTextNode(u"a\x01")); }},
        ContentCase{"EscapeCharacterInAttribute",
                    [](DOMDocument* d, DOMElement* r) {
                        static_cast<DOMElement*>(r->appendChild(d->createElement(u"holder")))
                            ->setAttribute(u"a", u"\x1b[0m");
                    }},
        ContentCase{"ControlCharacterInComment",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createComment(u"\x1f")); }},
        ContentCase{"LoneLeadSurrogateInText",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createTextNode(kLoneLead)); }},
        ContentCase{"LoneTrailSurrogateInAttribute",
                    [](DOMDocument* d, DOMElement* r) {
                        static_cast<DOMElement*>(r->appendChild(d->createElement(u"holder")))
                            ->setAttribute(u"a", kLoneTrail);
                    }},
        ContentCase{"SwappedSurrogatePair",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createTextNode(kSwappedPair)); }},
        ContentCase{"NonCharacter",
                    [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createTextNode(kNonCharacter)); }}),
    CaseName);

// The value of the first node of `type` in the root's first child element,
// or of that element's attribute "a".
std::u16string ReadBack(const DOMElement* root, DOMNode::NodeType type)
{
    // Problems come back as marker strings, not as a crash. No case uses such a value, so a marker
    // makes the comparison fail.
    const DOMElement* holder = root->getFirstElementChild();
    if (!holder) return u"<no element>";
    if (type == DOMNode::ATTRIBUTE_NODE) return holder->getAttribute(u"a");
    for (const DOMNode* n = holder->getFirstChild(); n; n = n->getNextSibling())
        if (n->getNodeType() == type) return n->getNodeValue() ? n->getNodeValue() : u"";
    return u"<no such node>";
}

// The type is used twice: it picks how the value is put into the tree and which node ReadBack
// looks for afterwards.
struct RoundTripCase {
    const char* name;
    DOMNode::NodeType type;
    std::u16string value;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class WritableContent : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WritableContent, ReadsBackUnchanged)
{
    const RoundTripCase& param = GetParam();
    TempDir dir;
    const std::string report = dir / "report.xml";
    const DocumentPtr document = MakeReport([&](DOMDocument* d, DOMElement* r) {
        DOMElement* holder = d->createElement(u"holder");
        r->appendChild(holder);
        const XMLCh* value = param.value.c_str();
        switch (param.type) {
        case DOMNode::ATTRIBUTE_NODE: holder->setAttribute(u"a", value); break;
        case DOMNode::CDATA_SECTION_NODE: holder->appendChild(d->createCDATASection(value)); break;
        case DOMNode::COMMENT_NODE: holder->appendChild(d->createComment(value)); break;
        case DOMNode::PROCESSING_INSTRUCTION_NODE:
            holder->appendChild(d->createProcessingInstruction(u"pi", value));
            break;
        default: holder->appendChild(d->createTextNode(value)); break;
        }
    });
    ASSERT_EQ(WriteReport(document.get(), report, {}), ReportWrite::Written);
    testsupport::XmlFile back(report);
    ASSERT_TRUE(back.ok()) << testsupport::ReadFile(report);
    EXPECT_TRUE(ReadBack(back.root(), GetParam().type) == GetParam().value) << testsupport::ReadFile(report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritableContent,
    ::testing::Values(RoundTripCase{"MarkupCharactersInText", DOMNode::TEXT_NODE, u"a<b>&c\"d'e]]>f"},
                      RoundTripCase{"CarriageReturnAndTabInText", DOMNode::TEXT_NODE, u"a\r\nb\tc\rd"},
                      RoundTripCase{"LineSeparatorsInText", DOMNode::TEXT_NODE, u"a\u0085b\u2028c\u007f"},
                      RoundTripCase{"SupplementaryCharacterInText", DOMNode::TEXT_NODE, u"a\U0001F600b\U0010FFFD"},
                      RoundTripCase{"WhitespaceInAttribute", DOMNode::ATTRIBUTE_NODE, u" a\tb\nc\rd "},
                      RoundTripCase{"MarkupCharactersInAttribute", DOMNode::ATTRIBUTE_NODE, u"<a>&\"'"},
                      RoundTripCase{"SingleHyphensInComment", DOMNode::COMMENT_NODE, u" -a-b- c"},
                      RoundTripCase{"BracketsInCdata", DOMNode::CDATA_SECTION_NODE, u"a]]b]>c<&"},
                      RoundTripCase{"QuestionMarkInProcessingInstruction", DOMNode::PROCESSING_INSTRUCTION_NODE,
                                    u"a?b>c"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(ReportWriter, FailedWriteLeavesNothingBehind)
{
    TempDir dir;
    const DocumentPtr document =
        MakeReport([](DOMDocument* d, DOMElement* r) { r->appendChild(d->createTextNode(u"x")); });
    EXPECT_EQ(WriteReport(document.get(), dir / "missing/report.xml", {}), ReportWrite::Failed);
    EXPECT_EQ(WriteReport(nullptr, dir / "report.xml", {}), ReportWrite::Failed);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
}

}  // namespace
