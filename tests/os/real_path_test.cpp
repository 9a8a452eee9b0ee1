// The OS layer's pieces for linked documents: real paths, the kind of file
// a name leads to, file URIs. (How the library uses them: tests/rulecheck.)
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "os/file_kind.h"
#include "os/file_uri.h"
#include "os/real_path.h"
#include "os/resource_paths.h"
#include "test_support.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace QIFValidation::os;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Join(const std::string& folder, const std::string& name) { return folder + kPathSeparator + name; }

}  // namespace

TEST(RealPath, FollowsDotsAndNamesTheFileAsTheFileSystemSpellsIt)
{
    TempDir dir;
    fs::create_directory(dir / "Sub");
    WriteFile(dir / "Sub/File.QIF", "x");
    // The temporary folder may itself be reached through a link, so the expected path is built on
    // its resolved form and not on the name it was created with.
    const RealPath folder = RealPathOf(dir.path());
    ASSERT_EQ(folder.lookup, PathLookup::Found);
    const std::string expected = Join(Join(folder.path, "Sub"), "File.QIF");
    EXPECT_EQ(RealPathOf(dir / "Sub/./../Sub/File.QIF").path, expected);
#if defined(_WIN32)
    // Another case, the other separator: the one file, spelt as on disk.
    EXPECT_EQ(RealPathOf(dir.path() + "\\SUB\\file.qif").path, expected);
    EXPECT_FALSE(IsOnAnotherHost(expected));
    EXPECT_TRUE(IsOnAnotherHost("\\\\server\\share\\x.QIF"));
#else
    ASSERT_EQ(::symlink("Sub/File.QIF", (dir / "link").c_str()), 0);
    EXPECT_EQ(RealPathOf(dir / "link").path, expected);
    // Elsewhere than on Windows a doubled slash at the start names no host; this is an ordinary
    // local path.
    EXPECT_FALSE(IsOnAnotherHost("//server/share/x.QIF"));
#endif
    EXPECT_EQ(RealPathOf(dir / "Sub/none.QIF").lookup, PathLookup::Missing);
    // A file used as a folder counts as missing, like a name that isn't there.
    EXPECT_EQ(RealPathOf(dir / "Sub/File.QIF/x").lookup, PathLookup::Missing);
    EXPECT_TRUE(RealPathOf(dir / "Sub/none.QIF").path.empty());
}

TEST(RealPath, APlainFileNameOnWindowsEndsBelowMaxPath)
{
#if defined(_WIN32)
    // The drive part takes 3 units and the name 256. MAX_PATH is 260 with the terminating zero,
    // which leaves 259.
    EXPECT_TRUE(FitsPlainFileName("C:\\" + std::string(256, 'n')));   // 259 units
    EXPECT_FALSE(FitsPlainFileName("C:\\" + std::string(257, 'n')));  // 260
    // Units, not bytes: 259 characters of three UTF-8 bytes each still fit.
    std::string wide = "C:\\";
    // The euro sign is three bytes in UTF-8 but one UTF-16 unit: 771 bytes in all, 259 units.
    for (int i = 0; i < 256; ++i) wide += "\xE2\x82\xAC";
    EXPECT_TRUE(FitsPlainFileName(wide));
#else
    // The limit is a Windows one, so even 4001 characters pass here.
    EXPECT_TRUE(FitsPlainFileName("/" + std::string(4000, 'n')));
#endif
}

TEST(FileKind, TellsFilesFromFoldersAndEverythingElse)
{
    TempDir dir;
    WriteFile(dir / "file", "x");
    EXPECT_EQ(KindOfFile(dir / "file"), FileKind::Regular);
    EXPECT_EQ(KindOfFile(dir.path()), FileKind::Folder);
    EXPECT_EQ(KindOfFile(dir / "none"), FileKind::Missing);
#if defined(_WIN32)
    EXPECT_NE(KindOfFile("NUL"), FileKind::Regular);
#else
    // Opening a FIFO that has no writer would block, so its kind has to be found without a plain
    // open.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(KindOfFile(dir / "fifo"), FileKind::Other);
    EXPECT_EQ(KindOfFile("/dev/null"), FileKind::Other);
#endif
}

TEST(FileUri, IsPlainAsciiWithTheDriveColonKeptOnWindows)
{
#if defined(_WIN32)
    // Backslashes become slashes, the blank becomes %20 and the euro sign its three UTF-8 bytes.
    EXPECT_EQ(FileUriOf("C:\\a b\\\xE2\x82\xAC.QIF"), "file:///C:/a%20b/%E2%82%AC.QIF");
    // Only the colon after the drive letter stays as it is; a later one is escaped.
    EXPECT_EQ(FileUriOf("c:\\x:y"), "file:///c:/x%3Ay");
#else
    EXPECT_EQ(FileUriOf("/a b/\xE2\x82\xAC.QIF"), "file:///a%20b/%E2%82%AC.QIF");
    // Here colon and backslash are ordinary characters of a name, so both are escaped and neither
    // acts as drive mark or separator.
    EXPECT_EQ(FileUriOf("/C:/x\\y"), "file:///C%3A/x%5Cy");
#endif
}
