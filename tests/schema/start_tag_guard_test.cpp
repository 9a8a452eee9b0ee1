// The byte-level attribute count follows markup in every encoding family,
// so that it trips on the attribute past the limit and nowhere else.
#include "schema/start_tag_guard.h"

#include <string>

#include <gtest/gtest.h>

using QIFValidation::StartTagGuard;

namespace {

// Writes each ASCII character as one two-byte unit without a byte order mark, so the guard has to
// tell the encoding from the markup. For "<" that is 00 3C big-endian and 3C 00 little-endian.
std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string out;
    for (char c : ascii) {
        if (bigEndian) out.push_back('\0');
        out.push_back(c);
        if (!bigEndian) out.push_back('\0');
    }
    return out;
}

// Feeds `bytes` in pieces of `piece` bytes; returns the bytes let through.
std::size_t Feed(StartTagGuard& guard, const std::string& bytes, std::size_t piece)
{
    // Adds up what each Scan call let through and stops after the piece that trips, so the sum is
    // also the offset at which the guard stopped.
    std::size_t through = 0;
    for (std::size_t at = 0; at < bytes.size() && !guard.Tripped(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        through += guard.Scan(reinterpret_cast<const unsigned char*>(bytes.data()) + at, n);
    }
    return through;
}

}  // namespace

TEST(StartTagGuard, TripsOnTheAttributePastTheLimitOnly)
{
    struct Case {
        const char* name;
        std::string text;
        bool trips;
    };
    // All cases run with a limit of 3. EqualsInValues has seven equals signs but only three
    // outside quotes, so it must pass. The comment, end tag, processing instruction, CDATA and
    // DOCTYPE cases hold more than three name-value pairs or stray quotes where no start tag is
    // open, and AfterDoctype shows that counting resumes afterwards.
    const Case cases[] = {
        {"AtLimit", "<r a=\"1\" b='2' c = \"3\"/>", false},
        {"PastLimit", "<r a=\"1\" b='2' c=\"3\" d=\"4\"/>", true},
        {"EqualsInValues", "<r a=\"=\" b='==' c=\"a=b\"/>", false},
        {"EqualsInText", "<r a=\"1\">x = y = z = w</r>", false},
        {"EachTagCountsAlone", "<r a=\"1\" b=\"2\" c=\"3\"><s a=\"1\" b=\"2\" c=\"3\"/></r>", false},
        {"EndTagsAndComments", "<r a=\"1\"><!-- a=1 b=2 c=3 d=4 --></r a=1 b=2 c=3 d=4>", false},
        {"ProcessingInstruction", "<?xml version=\"1.0\" encoding='UTF-8' standalone=\"no\" x=\"y\"?><r/>", false},
        {"Cdata", "<r><![CDATA[ <x a=1 b=2 c=3 d=4> ]]></r>", false},
        {"Doctype",
         "<!DOCTYPE r [<!ENTITY e \"a=1 b=2 c=3 d=4 >\"><!-- > ' --><!ATTLIST r a CDATA \"=\">]><r a=\"1\"/>",
         false},
        {"AfterDoctype", "<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"1\" b=\"2\" c=\"3\" d=\"4\"/>", true},
        {"QuoteInOtherQuote", "<r a=\"'\" b='\"' c=\"3\"/><s d=\"4\"/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool wide : {false, true}) {
            for (const bool bigEndian : {false, true}) {
                // Byte order means nothing for one-byte text, so three encodings remain out of
                // four combinations.
                if (!wide && bigEndian) continue;
                const std::string bytes = wide ? Utf16(c.text, bigEndian) : c.text;
                // Pieces of 1 and 3 bytes cut through tags and through two-byte units, so the
                // guard has to carry its state from one call to the next.
                for (const std::size_t piece : {std::size_t(1), std::size_t(3), bytes.size()}) {
                    StartTagGuard guard(3);
                    const std::size_t through = Feed(guard, bytes, piece);
                    EXPECT_EQ(guard.Tripped(), c.trips) << "wide " << wide << " piece " << piece;
                    if (!c.trips) {
                        // A guard that never trips must not hold back a single byte, not even at
                        // the end of a piece.
                        EXPECT_EQ(through, bytes.size());
                    }
                }
            }
        }
    }
}

TEST(StartTagGuard, LetsThroughEverythingBeforeTheTripAndTellsWhere)
{
    const std::string text = "<r>\n  <s a=\"1\" b=\"2\"\n     c=\"3\" d=\"4\"/></r>";
    StartTagGuard guard(3);
    const std::size_t through = Feed(guard, text, text.size());
    ASSERT_TRUE(guard.Tripped());
    // The guard stops in front of the equals sign that makes the fourth attribute, so the name d
    // still gets through.
    EXPECT_EQ(text.substr(0, through), "<r>\n  <s a=\"1\" b=\"2\"\n     c=\"3\" d");
    EXPECT_EQ(guard.Line(), 3u);
    // Five blanks, then c="3" in columns 6 to 10, a blank, and d in column 12 put the sign in
    // column 13.
    EXPECT_EQ(guard.Column(), 13u);  // the "=" of d

    // Columns count characters, not UTF-8 bytes.
    StartTagGuard utf8(1);
    // Both accented letters take two bytes. The second equals sign is the 11th character but the
    // 13th byte, so a byte count would give 13.
    const std::string accented = "<r \xC3\xA9=\"1\" \xC3\xA8=\"2\"/>";
    Feed(utf8, accented, accented.size());
    ASSERT_TRUE(utf8.Tripped());
    EXPECT_EQ(utf8.Column(), 11u);
}

// Where the guard trips, however the reads split the bytes: lines end at
// LF, CR and CR LF (one line, even split between two reads), columns count
// characters.
TEST(StartTagGuard, TellsTheLineAndColumnOfTheTripWhateverTheReads)
{
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t line, column;
    };
    const Case cases[] = {
        {"FirstLine", "<r a=\"1\" b=\"2\"/>", 1, 11},
        {"LineFeeds", "<r>\n\n<s\na=\"1\" b=\"2\"/>", 4, 8},
        {"CarriageReturns", "<r>\r\r<s\ra=\"1\" b=\"2\"/>", 4, 8},
        {"CrLf", "<r>\r\n\r\n<s\r\na=\"1\" b=\"2\"/>", 4, 8},
        {"LfCr", "<r>\n\r<s a=\"1\" b=\"2\"/>", 3, 11},
        {"LineEndsInValues", "<r a=\"x\r\ny\n\" b=\"2\"/>", 3, 4},
        {"Utf8OnTheLine", "<r>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80<s a=\"\xC3\xA9\" b=\"2\"/>", 1, 17},
        {"Utf8OnEarlierLines", "<r>\xC3\xA9\xC3\xA9\n\xE2\x82\xAC<s a=\"1\" b=\"2\"/>", 2, 12},
        {"TextWithMarkupCharacters", "<r>a &gt; b = c \"d\" 'e'\n</r><s a='<' b='>'/>", 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece :
             {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), c.text.size()}) {
            StartTagGuard guard(1);
            Feed(guard, c.text, piece);
            ASSERT_TRUE(guard.Tripped()) << "piece " << piece;
            EXPECT_EQ(guard.Line(), c.line) << "piece " << piece;
            EXPECT_EQ(guard.Column(), c.column) << "piece " << piece;
        }
    }
}
