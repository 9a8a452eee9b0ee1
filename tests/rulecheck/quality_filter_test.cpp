// Which children of the tool's CheckQuality are left out of the report.
#include "rulecheck/quality_filter.h"

#include <string>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "rulecheck_test_support.h"
#include "test_support.h"

using QIFValidation::IsBlankText;

namespace {

// Each case is one child of a CheckQuality, as the tool would print it.
struct NodeCase {
    const char* label;
    // Markup pasted between the CheckQuality tags. It has to be well-formed there, and only its
    // first node is judged.
    const char* child;
    // What IsFreeEdgeError must answer. No row expects true both here and in `blank`, since one
    // wants an element and the other a text node.
    bool freeEdge;
    bool blank;
};

const NodeCase kNodeCases[] = {
    // The free-edge finding and where its phrase may stand.
    {"phrase at the start",
     "<Error><Report>Free edge (G-SH-FR): id=204, nEdgeRef(1)</Report><Node>/Q</Node></Error>", true, false},
    {"phrase alone", "<Error><Report>Free edge (G-SH-FR):</Report></Error>", true, false},
    {"phrase in the middle", "<Error><Report>id=1 Free edge (G-SH-FR): x</Report></Error>", true, false},
    {"phrase at the end", "<Error><Report>id=1 Free edge (G-SH-FR):</Report></Error>", true, false},
    {"Report as a grandchild", "<Error><Detail><Report>Free edge (G-SH-FR): x</Report></Detail></Error>", true,
     false},
    {"phrase split by a comment", "<Error><Report>Free edge <!-- note -->(G-SH-FR): x</Report></Error>", true,
     false},
    {"phrase split by a CDATA section", "<Error><Report>Free edge <![CDATA[(G-SH-FR):]]></Report></Error>", true,
     false},
    {"phrase split across child elements", "<Error><Report><b>Free edge</b> (G-SH-FR):</Report></Error>", true,
     false},
    {"attributes on Error", "<Error level=\"1\"><Report>Free edge (G-SH-FR): x</Report></Error>", true, false},
    // Near misses of the phrase.
    {"lower-case first letter", "<Error><Report>free edge (G-SH-FR): x</Report></Error>", false, false},
    {"no colon", "<Error><Report>Free edge (G-SH-FR) x</Report></Error>", false, false},
    {"two blanks after Free", "<Error><Report>Free  edge (G-SH-FR): x</Report></Error>", false, false},
    {"another check", "<Error><Report>Over-used edge (G-SH-NM): id=225</Report></Error>", false, false},
    {"phrase in an attribute of Report", "<Error><Report text=\"Free edge (G-SH-FR):\"/></Error>", false, false},
    {"phrase in Error, outside Report", "<Error>Free edge (G-SH-FR):<Report>x</Report></Error>", false, false},
    {"phrase in a comment inside Report", "<Error><Report><!--Free edge (G-SH-FR):--></Report></Error>", false,
     false},
    // The Report element must be the only one.
    {"no Report", "<Error><Node>Free edge (G-SH-FR):</Node></Error>", false, false},
    {"two Reports, one with the phrase", "<Error><Report>Free edge (G-SH-FR):</Report><Report>x</Report></Error>",
     false, false},
    {"Report nested in Report", "<Error><Report>Free edge (G-SH-FR):<Report/></Report></Error>", false, false},
    {"Report in another case", "<Error><report>Free edge (G-SH-FR):</report></Error>", false, false},
    // The element must be named exactly Error.
    {"lower-case error", "<error><Report>Free edge (G-SH-FR):</Report></error>", false, false},
    {"longer name", "<Errors><Report>Free edge (G-SH-FR):</Report></Errors>", false, false},
    {"namespace prefix", "<q:Error xmlns:q=\"urn:q\"><Report>Free edge (G-SH-FR):</Report></q:Error>", false,
     false},
    {"Warning", "<Warning><Report>Free edge (G-SH-FR):</Report></Warning>", false, false},
    {"processing instruction Error", "<?Error <Report>Free edge (G-SH-FR):</Report>?>", false, false},
    // Text and the other kinds of node.
    {"blanks, tabs, line ends", " \t\r\n \n", false, true},
    {"a letter between blanks", "  x  ", false, false},
    {"no-break space", "\xC2\xA0", false, false},
    {"the phrase as text", "Free edge (G-SH-FR):", false, false},
    {"CDATA section of blanks", "<![CDATA[   ]]>", false, false},
    {"comment of blanks", "<!--   -->", false, false},
    {"element holding only blanks", "<Info>   </Info>", false, false},
    {"entity reference to blanks", "&#32;", false, true},
};

}  // namespace

// Each child goes through the section as the tool's only quality finding:
// free edges and blank text stay out, everything else is kept, and an
// element kept is a finding of the results.
TEST(QualityFilter, JudgesEachKindOfChild)
{
    testsupport::EnsureXercesInitialized();
    xercesc::DOMImplementation* dom = xercesc::DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> report(
        dom->createDocument(nullptr, u"qif_validation", nullptr), [](xercesc::DOMDocument* d) { d->release(); });
    for (const NodeCase& c : kNodeCases) {
        SCOPED_TRACE(c.label);
        const std::string output =
            std::string("<R><CheckFormat/><CheckQuality>") + c.child + "</CheckQuality><CheckSemantic/></R>";
        rulechecktest::TreeBuilder tree(report.get());
        QIFValidation::RuleCheckSection section(tree, QIFValidation::RuleCheckSection::Layout::Streamed);
        QIFValidation::RunFailure failure;
        ASSERT_TRUE(section.AddToolOutput(output, failure) && section.Finish(failure)) << failure.printed;
        const xercesc::DOMElement* built = tree.TakeFirst();
        ASSERT_NE(built, nullptr);
        const xercesc::DOMNode* quality = built->getFirstChild()->getNextSibling();
        const xercesc::DOMNode* kept = quality->getFirstChild();
        EXPECT_EQ(kept == nullptr, c.freeEdge || c.blank);
        const bool keptElement = kept && kept->getNodeType() == xercesc::DOMNode::ELEMENT_NODE;
        EXPECT_EQ(section.TakeFindings().size(), keptElement ? 1u : 0u);
    }
}

// Units that XML text cannot carry (form feed, vertical tab) and units above
// 255 are judged directly. 288 and 265 carry a blank and a tab in
// their low byte: a classification that truncates to 8 bits gets them wrong.
TEST(QualityFilter, TextIsBlankOnlyForTheSixWhitespaceUnits)
{
    struct TextCase {
        const char* label;
        std::u16string text;
        bool blank;
    };
    const TextCase cases[] = {
        {"empty", u"", true},
        {"tab", u"\t", true},
        {"line feed", u"\n", true},
        {"vertical tab", u"\v", true},
        {"form feed", u"\f", true},
        {"carriage return", u"\r", true},
        {"blank", u" ", true},
        {"all six", u" \t\n\v\f\r", true},
        {"no-break space 160", u"\u00A0", false},
        {"next line 133", u"\u0085", false},
        {"ideographic space 12288", u"\u3000", false},
        {"line separator 8232", u"\u2028", false},
        {"288, blank in the low byte", std::u16string(1, char16_t(288)), false},
        {"265, tab in the low byte", std::u16string(1, char16_t(265)), false},
        {"unit 28 (file separator)", std::u16string(1, char16_t(28)), false},
        {"letter after blanks", u"   a", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsBlankText(c.text), c.blank);
    }
}
