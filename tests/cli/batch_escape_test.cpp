// Text from documents and file names on its way into XML, JSON and URIs.
#include <gtest/gtest.h>

#include "batch_escape.h"

namespace {

using namespace qifvalidate;

TEST(BatchEscape, InvalidUtf8BecomesReplacementCharacters)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},                  // é stays
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // a 4-byte character stays
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                                                     // a byte that starts nothing
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut short at the end
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(BatchEscape, XmlTextAndAttributes)
{
    EXPECT_EQ(XmlText("a<b>&\"c\"]]>"), "a&lt;b&gt;&amp;&quot;c&quot;]]&gt;");
    // Characters XML 1.0 cannot hold at all, even as references.
    EXPECT_EQ(XmlText(std::string("x\x01y\x1Fz\0w", 7)), "x\xEF\xBF\xBDy\xEF\xBF\xBDz\xEF\xBF\xBDw");
    EXPECT_EQ(XmlText("\xEF\xBF\xBE"), "\xEF\xBF\xBD");  // U+FFFE
    EXPECT_EQ(XmlText("line\nnext\ttab\rret"), "line\nnext\ttab&#13;ret");
    EXPECT_EQ(XmlAttribute("line\nnext\ttab\rret"), "line&#10;next&#9;tab&#13;ret");
    EXPECT_EQ(XmlAttribute("bad\xFF"), "bad\xEF\xBF\xBD");
}

TEST(BatchEscape, JsonStrings)
{
    EXPECT_EQ(JsonString("say \"hi\" \\ back"), "say \\\"hi\\\" \\\\ back");
    EXPECT_EQ(JsonString(std::string("\n\r\t\x01\x1F\x7F\0", 7)), "\\n\\r\\t\\u0001\\u001f\\u007f\\u0000");
    EXPECT_EQ(JsonString("</script> \xC3\xA9"), "</script> \xC3\xA9");
    EXPECT_EQ(JsonString("\xFE"), "\xEF\xBF\xBD");
}

TEST(BatchEscape, TerminalTextDisarmsControlCharacters)
{
    EXPECT_EQ(TerminalText("name\x1b[2J\a\r.qif: fine\n"), "name?[2J??.qif: fine\n");
    EXPECT_EQ(TerminalText("c1\xC2\x9B"
                           "31m del\x7F"),
              "c1?31m del?");
    EXPECT_EQ(TerminalText("caf\xC3\xA9 \xC2\xA0 \xFF"), "caf\xC3\xA9 \xC2\xA0 \xFF");
}

// For one line's pieces, line breaks go as well; the rest as TerminalText.
TEST(BatchEscape, TerminalNameKeepsToOneLine)
{
    EXPECT_EQ(TerminalName("a\nb\r\nc\x1b[2J\xC2\x9B.qif"), "a?b??c?[2J?.qif");
    EXPECT_EQ(TerminalName("caf\xC3\xA9 \xFF"), "caf\xC3\xA9 \xFF");
}

TEST(BatchEscape, PathUris)
{
    EXPECT_EQ(PathUri("models/part.qif"), "models/part.qif");
#if defined(_WIN32)
    // A drive's path is absolute, with forward slashes and its colon kept.
    EXPECT_EQ(PathUri("Z:\\work\\a b\\part#1?.qif"), "file:///Z:/work/a%20b/part%231%3F.qif");
    EXPECT_EQ(PathUri("models\\part.qif"), "models/part.qif");
#else
    EXPECT_EQ(PathUri("/work/a b/part#1?.qif"), "file:///work/a%20b/part%231%3F.qif");
#endif
    // A colon would make the first segment a scheme.
    EXPECT_EQ(PathUri("c:part.qif"), "c%3Apart.qif");
    EXPECT_EQ(PathUri("caf\xC3\xA9/%.qif"), "caf%C3%A9/%25.qif");
    EXPECT_EQ(PathUri("bad\xFF.qif"), "bad%FF.qif");
}

}  // namespace
