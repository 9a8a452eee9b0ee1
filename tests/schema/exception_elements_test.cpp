/*
 * Checks how parser diagnostics become DOM elements for a report: a number is written as decimal
 * text, a diagnostic becomes an element with its position and message, and a list becomes a parent
 * element with a count. The element tests share a fixture that supplies a fresh document, in which
 * the functions create their nodes. The results are read back through the DOM and are not
 * serialized.
 */
#include "schema/exception_elements.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "schema/xml_text.h"
#include "test_support.h"

using namespace xercesc;
using QIFValidation::CreateExceptionElement;
using QIFValidation::CreateExceptionListElement;
using QIFValidation::DecimalText;
using QIFValidation::QIFErrorHandler;
using testsupport::Attribute;
using testsupport::ChildElements;
using testsupport::NodeName;
using testsupport::TextContent;

namespace {

class ExceptionElements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Xerces must be initialized before the DOM registry is used.
        testsupport::EnsureXercesInitialized();
        document = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0")
                       ->createDocument(nullptr, u"qif_validation", nullptr);
    }
    // Releasing the document also frees the elements created in it, so the tests never release
    // them one by one.
    void TearDown() override { document->release(); }
    DOMDocument* document = nullptr;
};

TEST(DecimalText, WritesPlainDigits)
{
    // Zero must still give one digit, 10 must keep its trailing zero, and the largest 64-bit value
    // needs 20 digits.
    const struct {
        std::uint64_t value;
        const char16_t* text;
    } cases[] = {
        {0, u"0"},
        {7, u"7"},
        {10, u"10"},
        {1234567, u"1234567"},
        {std::numeric_limits<std::uint64_t>::max(), u"18446744073709551615"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
}

TEST_F(ExceptionElements, ElementCarriesLineColumnAndMessage)
{
    // The markup characters and quotes must come back unchanged, since a DOM text node holds plain
    // characters and escaping belongs to serialization.
    const SAXParseException diagnostic(u"bad <thing> & \"more\"", u"", u"", 12, 7);
    DOMElement* element = CreateExceptionElement(document, diagnostic);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(NodeName(element), "SaxParserException");
    EXPECT_EQ(Attribute(element, "line"), "12");
    EXPECT_EQ(Attribute(element, "column"), "7");
    EXPECT_EQ(TextContent(element), "bad <thing> & \"more\"");
    // The new element belongs to the document but is not yet in its tree; the caller has to insert
    // it.
    EXPECT_EQ(element->getParentNode(), nullptr);
}

TEST_F(ExceptionElements, EmptyMessageGivesNoText)
{
    DOMElement* element = CreateExceptionElement(document, SAXParseException(u"", u"", u"", 0, 0));
    ASSERT_NE(element, nullptr);
    // A position of zero is still written as an attribute and not left out.
    EXPECT_EQ(Attribute(element, "line"), "0");
    EXPECT_EQ(Attribute(element, "column"), "0");
    EXPECT_EQ(TextContent(element), "");
}

TEST_F(ExceptionElements, ListCountsAndKeepsOrder)
{
    QIFErrorHandler::Diagnostics list;
    list.emplace_back(u"first", u"", u"", 1, 2);
    list.emplace_back(u"second", u"", u"", 3, 4);
    list.emplace_back(u"third", u"", u"", 5, 6);
    DOMElement* element = CreateExceptionListElement(document, list, u"Errors");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(NodeName(element), "Errors");
    EXPECT_EQ(Attribute(element, "count"), "3");
    const auto children = ChildElements(element);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(TextContent(children[0]), "first");
    EXPECT_EQ(TextContent(children[2]), "third");
    EXPECT_EQ(Attribute(children[1], "line"), "3");
}

TEST_F(ExceptionElements, EmptyListHasCountZeroAndNoChildren)
{
    DOMElement* element = CreateExceptionListElement(document, {}, u"Warnings");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(Attribute(element, "count"), "0");
    // Looks for a child node of whatever kind, so stray text would fail here too.
    EXPECT_EQ(element->getFirstChild(), nullptr);
}

}  // namespace
