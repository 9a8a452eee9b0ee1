// Locations as documents and schemas name them: which need a network, and
// the bytes that percent escapes stand for.
#include <string>

#include <gtest/gtest.h>

#include "os/file_uri.h"

using namespace QIFValidation::os;

TEST(IsRemoteLocation, OnlySchemesOtherThanFileOfTwoCharactersOrMore)
{
    struct Case {
        const char* location;
        bool remote;
    };
    for (const Case& c :
         {Case{"http://example.org/x.xsd", true}, Case{"HTTPS://example.org/x.xsd", true},
          Case{"urn:x-qif:thing", true}, Case{"svn+ssh.v-2://host/x", true}, Case{"file:///tmp/x.xsd", false},
          Case{"FILE:x.xsd", false}, Case{"C:\\x.xsd", false}, Case{"c:/x.xsd", false}, Case{"x y:z", false},
          Case{"../QIFLibrary/x.xsd", false}, Case{"", false}}) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(IsRemoteLocation(c.location), c.remote);
    }
}

TEST(PercentDecoded, TwoHexDigitsMakeAByteAndAnythingElseStays)
{
    struct Case {
        const char* text;
        const char* decoded;
    };
    for (const Case& c : {Case{"a%20b", "a b"}, Case{"%41%62", "Ab"}, Case{"%2f%2F", "//"}, Case{"100%", "100%"},
                          Case{"%4", "%4"}, Case{"%zz", "%zz"}, Case{"%%41", "%A"}, Case{"plain", "plain"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PercentDecoded(c.text), c.decoded);
    }
}

TEST(FromUrlPath, DropsTheSlashBeforeADriveOnWindowsOnly)
{
#if defined(_WIN32)
    EXPECT_EQ(FromUrlPath("/C:/x.xsd"), "C:/x.xsd");
#else
    EXPECT_EQ(FromUrlPath("/C:/x.xsd"), "/C:/x.xsd");
#endif
    EXPECT_EQ(FromUrlPath("/tmp/x.xsd"), "/tmp/x.xsd");
    EXPECT_EQ(FromUrlPath("x.xsd"), "x.xsd");
}
