// Windows path forms: drive-relative paths, the case of folder names, the
// "\\?\" form.
#include <string>

#include "check.h"
#include "os/paths.h"
#include "os/wide_path.h"

using namespace QIFValidation::os;

int main()
{
    const std::string cwd = CurrentDirectory();  // "Z:\..." under Wine
    const std::string drive = cwd.substr(0, 2);

    // Rooted without a drive: on the working folder's drive, not in the folder.
    CHECK_EQ(NormalizePath("\\Program Files\\x.xsd"), drive + "\\Program Files\\x.xsd");
    CHECK_EQ(NormalizePath("/tmp/a/../x.xsd"), drive + "\\tmp\\x.xsd");
    // "Z:x" is x in drive Z's working folder, here the working folder.
    CHECK_EQ(NormalizePath(drive + "x.xsd"), cwd + "\\x.xsd");
    CHECK_EQ(NormalizePath(drive + "a\\..\\x.xsd"), cwd + "\\x.xsd");
    CHECK_EQ(NormalizePath("x.xsd"), cwd + "\\x.xsd");
    CHECK_EQ(NormalizePath("C:\\a\\\\b\\.\\c\\..\\d"), "C:\\a\\b\\d");
    CHECK_EQ(NormalizePath("\\\\server\\share\\a\\..\\b"), "\\\\server\\share\\b");
    struct {
        const char* path;
        bool absolute;
    } forms[] = {{"\\x", true},      {"/x", true}, {"C:x", true},   {"c:\\x", true},
                 {"\\\\s\\x", true}, {"x", false}, {".\\x", false}, {"..\\x", false}};
    for (const auto& form : forms) CHECK(IsAbsolutePath(form.path) == form.absolute, form.path);

    // Folder names compare without regard to case, as the file system does.
    CHECK(IsInsideDirectory("Z:\\QIF\\QIFLibrary\\a.xsd", "z:\\qif"), "case");
    CHECK(IsInsideDirectory("z:\\\xC3\x84\\a.xsd", "Z:\\\xC3\xA4\\"), "non-ASCII case");
    CHECK(!IsInsideDirectory("Z:\\QIFX\\a.xsd", "z:\\qif"), "sibling");
    CHECK(!IsInsideDirectory("Z:\\QIF", "z:\\qif"), "the folder itself");

    // The file functions get the \\?\ form from kLongPathThreshold
    // characters on, made from the full path; text that is not UTF-8 names
    // no file.
    const std::string at = "C:\\" + std::string(kLongPathThreshold - 3, 'a') + "\\..\\b";
    const std::string below = at.substr(0, kLongPathThreshold - 1);
    CHECK(FileApiPath(below) == std::wstring(below.begin(), below.end()), "just below the threshold");
    CHECK(FileApiPath(at.substr(0, kLongPathThreshold)) ==
              L"\\\\?\\" + std::wstring(at.begin(), at.begin() + kLongPathThreshold),
          "at the threshold");
    CHECK(FileApiPath(at) == L"\\\\?\\C:\\b", "made from the full path");
    CHECK(FileApiPath("C:\\\xFF.qif").empty(), "not UTF-8");

    // The plain form of a "\\?\" path, for the rule-check tool, only where
    // it names the same file; the literal form stays otherwise.
    struct {
        const char* path;
        const char* plain;
    } extended[] = {
        {"\\\\?\\C:\\QIF\\resources", "C:\\QIF\\resources"},
        {"\\\\?\\UNC\\server\\share\\a.qif", "\\\\server\\share\\a.qif"},
        {"\\\\?\\C:\\\xCE\xB1\xE6\xA3\x80\\a.qif", "C:\\\xCE\xB1\xE6\xA3\x80\\a.qif"},
        {"\\\\?\\C:\\x\\CON", "\\\\?\\C:\\x\\CON"},              // a device in the plain form
        {"\\\\?\\C:\\x\\a.", "\\\\?\\C:\\x\\a."},                // the dot would be dropped
        {"\\\\?\\C:\\x\\..\\a.qif", "\\\\?\\C:\\x\\..\\a.qif"},  // ".." would be folded
        {"\\\\?\\Volume{0}\\a.qif", "\\\\?\\Volume{0}\\a.qif"},
        {"C:\\plain\\a.qif", "C:\\plain\\a.qif"},
        {"\\\\.\\C:\\a.qif", "\\\\.\\C:\\a.qif"},
    };
    for (const auto& form : extended) CHECK_EQ(WithoutExtendedPrefix(form.path), std::string(form.plain));
    return wintest::Failures() == 0 ? 0 : 1;
}
