#include "os/utf8.h"

#include <gtest/gtest.h>

using QIFValidation::os::Utf16ToUtf8;
using QIFValidation::os::Utf8ToUtf16;

namespace {

TEST(Utf8, RoundTripsWellFormedText)
{
    const char* texts[] = {"",
                           "plain ASCII",
                           "caf\xC3\xA9",
                           "\xE2\x82\xAC 20",
                           "\xF0\x9F\x98\x80 outside the BMP",
                           "\xE4\xB8\xAD\xE6\x96\x87"};
    for (const char* text : texts) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text) << text;
    EXPECT_EQ(Utf8ToUtf16("caf\xC3\xA9"), u"caf\u00E9");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Utf8, IllFormedBytesBecomeReplacementCharacters)
{
    const struct {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"},                    // Latin-1
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xE2\x82", u"\uFFFD\uFFFD"},                      // truncated sequence
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected);
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // EF BF BD is U+FFFD in UTF-8; the neighbouring letters must survive.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

}  // namespace
