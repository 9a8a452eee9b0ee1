/*
 * Compares results for fixed path strings; the files named need not exist, since the functions
 * work on the text of the path.
 */
#include "os/paths.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace QIFValidation::os;

namespace {

TEST(Paths, NormalizeRemovesDotsAndRepeatedSeparators)
{
    ORVEL_SKIP_ON_WINDOWS("POSIX path forms; tests/windows/paths_test.cpp checks the Windows ones");
    // A ".." at the root stays at the root, so "/../x" gives "/x". Blanks and UTF-8 bytes pass
    // through unchanged.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/../c.xsd", "/a/c.xsd"},
        {"/a/./b//c", "/a/b/c"},
        {"/a/QIFApplications/../QIFLibrary/Units.xsd", "/a/QIFLibrary/Units.xsd"},
        {"/../x", "/x"},
        {"/", "/"},
        {"/with blank/\xC3\xA9/x", "/with blank/\xC3\xA9/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizePath(c.in), c.out) << c.in;
}

TEST(Paths, RelativePathsAreTakenFromTheWorkingDirectory)
{
    EXPECT_EQ(NormalizePath("x/y.qif"), NormalizePath(CurrentDirectory() + "/x/y.qif"));
}

TEST(Paths, DirectoryAndBaseName)
{
    // The final slash is kept, so the folder and the base name join back into the path.
    EXPECT_EQ(DirectoryOf("/a/b/c.xsd"), "/a/b/");
    EXPECT_EQ(DirectoryOf("c.xsd"), "");
    EXPECT_EQ(BaseName("/a/b/c.xsd"), "c.xsd");
    EXPECT_EQ(BaseName("http://www.w3.org/TR/x/xmldsig-core-schema.xsd"), "xmldsig-core-schema.xsd");
    // Query and fragment are no part of the name.
    EXPECT_EQ(BaseName("http://host/x.xsd?version=2#frag"), "x.xsd");
    EXPECT_EQ(BaseName("http://host/"), "");
}

TEST(Paths, InsideDirectoryComparesWholeComponents)
{
    ORVEL_SKIP_ON_WINDOWS("POSIX path forms; tests/windows/paths_test.cpp checks the Windows ones");
    EXPECT_TRUE(IsInsideDirectory("/q/QIFLibrary/a.xsd", "/q"));
    EXPECT_TRUE(IsInsideDirectory("/q/a.xsd", "/q/"));
    // "/qq" begins with the text "/q" but is another folder.
    EXPECT_FALSE(IsInsideDirectory("/qq/a.xsd", "/q"));
    // A folder isn't inside itself.
    EXPECT_FALSE(IsInsideDirectory("/q", "/q"));
}

}  // namespace
