#include <gtest/gtest.h>

#include "text_escape.h"

using namespace qifvalidate::html;

TEST(HtmlTextEscape, MarkupBecomesText)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b \"q\" 'x'", "a &amp; b &quot;q&quot; &#39;x&#39;"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                // UTF-8 kept
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},                // malformed replaced
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/' replaced
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"nul\x01"
         "x",
         "nul\xEF\xBF\xBDx"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.in), c.out) << c.in;
}

TEST(HtmlTextEscape, JsonInScriptCannotCloseTheScript)
{
    // Only the angle brackets need escapes; without a literal "<" the HTML parser finds no end tag
    // or comment.
    EXPECT_EQ(JsonString("</script><!--"), "\"\\u003c/script\\u003e\\u003c!--\"");
    EXPECT_EQ(JsonString("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
    EXPECT_EQ(JsonString("\xE2\x80\xA8\xE2\x80\xA9"), "\"\\u2028\\u2029\"");
    EXPECT_EQ(JsonString("&'"), "\"\\u0026\\u0027\"");
}

TEST(HtmlTextEscape, CutKeepsWholeCharacters)
{
    EXPECT_EQ(CutText("abcdef", 6), "abcdef");
    EXPECT_EQ(CutText("abcdefg", 6), "abcdef\xE2\x80\xA6");
    // "é" is two bytes; a cut inside it drops it whole.
    EXPECT_EQ(CutText("abcde\xC3\xA9", 6), "abcde\xE2\x80\xA6");
}

TEST(HtmlTextEscape, Base64)
{
    EXPECT_EQ(Base64("", 0), "");
    // One byte left over takes two padding signs, two bytes take one.
    EXPECT_EQ(Base64("f", 1), "Zg==");
    EXPECT_EQ(Base64("fo", 2), "Zm8=");
    EXPECT_EQ(Base64("foo", 3), "Zm9v");
    EXPECT_EQ(Base64("foobar", 6), "Zm9vYmFy");
}
