// Linked QIF documents, the library's side: which file a URI may lead to,
// what a linked file must pass before the rule-check tool may open it, what
// the settings are, and the list the tool is given.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "validator/environment.h"
#include "os/command_line_limits.h"
#include "os/real_path.h"
#include "os/resource_paths.h"
#include "os/utf8.h"
#include "rulecheck/check_set.h"
#include "rulecheck/linked_documents.h"
#include "schema/linked_vetting.h"
#include "process_state.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace QIFValidation;
using testsupport::ScopedEnvironment;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The vetting reads the namespace as well as the root's name: the "other namespace" case below has
// a QIFDocument root in urn:x and is refused as NotQifDocument.
const char kQif[] = "http://qifstandards.org/xsd/qif3";

// Builds the smallest document the vetting accepts, with the QPId as the root's first child. Both
// arguments go in as raw markup, so a caller must escape text itself, as the "b&amp;c.QIF" entry
// does, and can also pass broken markup on purpose.
std::string Qif(const std::string& qpid, const std::string& body)
{
    // The explicit std::string starts the chain, because two character arrays cannot be joined
    // with +.
    return std::string("<?xml version=\"1.0\"?>\n<QIFDocument xmlns=\"") + kQif +
           "\" versionQIF=\"3.0.0\">\n<QPId>" + qpid + "</QPId>\n" + body + "</QIFDocument>\n";
}

// The real path of a folder the test made. Windows: the final path name,
// whose spelling (case, long names) the temporary folder's may not have.
std::string Real(const std::string& path)
{
#if defined(_WIN32)
    return os::RealPathOf(path).path;
#else
    // The temporary folder may itself be reached through a symbolic link, so the expected paths
    // are built from the resolved one. canonical throws if the folder does not exist yet, so call
    // this after creating it.
    return fs::canonical(path).string();
#endif
}

// A real path below `root`: `relative` is written with '/'.
std::string Below(const std::string& root, std::string relative)
{
    // The loop takes each character by reference and so rewrites the by-value copy; the caller's
    // string keeps its '/'.
    for (char& c : relative)
        if (c == '/') c = os::kPathSeparator;
    // The separator is added unconditionally, so `root` must not end in one. A trailing '/' in
    // `relative` survives as a trailing separator.
    return root + os::kPathSeparator + relative;
}

const char* StatusName(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Vetted: return "Vetted";
    case LinkStatus::QPIdMismatch: return "QPIdMismatch";
    case LinkStatus::NoUri: return "NoUri";
    case LinkStatus::NotFound: return "NotFound";
    case LinkStatus::Absolute: return "Absolute";
    case LinkStatus::NotPlainPath: return "NotPlainPath";
    case LinkStatus::Network: return "Network";
    case LinkStatus::OutsideRoot: return "OutsideRoot";
    case LinkStatus::LinkOutsideRoot: return "LinkOutsideRoot";
    case LinkStatus::NotRegularFile: return "NotRegularFile";
    case LinkStatus::Unreadable: return "Unreadable";
    case LinkStatus::NotReadToTheEnd: return "NotReadToTheEnd";
    case LinkStatus::Xml11: return "Xml11";
    case LinkStatus::NamesOtherFiles: return "NamesOtherFiles";
    case LinkStatus::NotQifDocument: return "NotQifDocument";
    case LinkStatus::DepthLimit: return "DepthLimit";
    case LinkStatus::TooManyDocuments: return "TooManyDocuments";
    case LinkStatus::UriTooLong: return "UriTooLong";
    case LinkStatus::NoRoot: return "NoRoot";
    }
    return "?";
}

}  // namespace

// The root holds a.QIF, sub/b.QIF, a folder, and (POSIX) a FIFO and links
// into and out of itself; "outside" is a file beside the root.
class ResolveLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp_ / "root/sub");
        fs::create_directories(tmp_ / "root/dir");
        WriteFile(tmp_ / "root/a.QIF", "a");
        WriteFile(tmp_ / "root/sub/b.QIF", "b");
        // Blank, '#' and '%' all have to be percent-encoded in a URI, so this name can be reached
        // only if the resolver decodes its input.
        WriteFile(tmp_ / "root/a b#%.QIF", "c");
        WriteFile(tmp_ / "outside.QIF", "o");
#if !defined(_WIN32)
        // A plain open for reading blocks on a FIFO that has no writer. A resolver that opened the
        // file before looking at its kind would hang here instead of returning NotRegularFile.
        ASSERT_EQ(::mkfifo((tmp_ / "root/fifo").c_str(), 0600), 0);
        // The three links differ in where they lead: out_link to a file beside the root, in_link
        // by a relative target to a.QIF in the link's own folder, and up_link to the folder that
        // contains the root.
        fs::create_symlink(tmp_ / "outside.QIF", tmp_ / "root/out_link");
        fs::create_symlink("a.QIF", tmp_ / "root/in_link");
        fs::create_directory_symlink(tmp_.path(), tmp_ / "root/up_link");
#endif
        // Taken after the folder exists, since the real path is looked up in the file system. The
        // tests compare resolved paths with strings built from this one, so its spelling has to be
        // the real one.
        root_ = Real(tmp_ / "root");
        ASSERT_FALSE(root_.empty());
    }

    // Resolves `uri` as if a document in the folder `base` had named it, with an empty `base`
    // standing for the root itself. The root passed on is root_ in both cases, so a test of an
    // empty root has to call ResolveLink directly.
    LinkTarget Resolve(const std::u16string& uri, const std::string& base = "") const
    {
        return ResolveLink(uri, base.empty() ? root_ : base, root_);
    }

    TempDir tmp_;
    std::string root_;
};

// Runs one table of URIs on all platforms and a second one that depends on the file system. Vetted
// here speaks of the path alone: a.QIF holds just the letter "a" and still gets it, because the
// content is judged separately by VetLinkedDocument.
TEST_F(ResolveLinkTest, RelativePathsInsideTheRootResolveAndEverythingElseIsRefusedWithItsReason)
{
    struct Case {
        std::u16string uri;
        LinkStatus status;
        std::string path;  // below the root, for Vetted
    };
    // Decoding happens before the path is judged: "%2E%2E/outside.QIF" becomes "../outside.QIF"
    // and is refused as OutsideRoot. A literal '#' or '?' is refused as URI syntax, while "%23" is
    // part of a name. "sub/../../outside.QIF" goes one level down and two up, so it ends above the
    // root. "." is the root itself and counts as outside, whereas "sub/." is a folder within it
    // and fails as NotRegularFile. Drive forms such as "c:x.QIF" are Absolute on POSIX too.
    const std::vector<Case> cases = {
        {u"a.QIF", LinkStatus::Vetted, "a.QIF"},
        {u"./a.QIF", LinkStatus::Vetted, "a.QIF"},
        // Windows writers: the backslash separates.
        {u".\\a.QIF", LinkStatus::Vetted, "a.QIF"},
        {u"sub\\b.QIF", LinkStatus::Vetted, "sub/b.QIF"},
        {u"sub/../a.QIF", LinkStatus::Vetted, "a.QIF"},
        {u"  a.QIF\n", LinkStatus::Vetted, "a.QIF"},
        {u"file:a.QIF", LinkStatus::Vetted, "a.QIF"},
        {u"%61.QIF", LinkStatus::Vetted, "a.QIF"},
        {u"a%20b%23%25.QIF", LinkStatus::Vetted, "a b#%.QIF"},
        {u"", LinkStatus::NoUri, ""},
        {u" \t", LinkStatus::NoUri, ""},
        {u"../outside.QIF", LinkStatus::OutsideRoot, ""},
        {u"..\\outside.QIF", LinkStatus::OutsideRoot, ""},
        {u"sub/../../outside.QIF", LinkStatus::OutsideRoot, ""},
        {u"%2E%2E/outside.QIF", LinkStatus::OutsideRoot, ""},
        {u"/etc/passwd", LinkStatus::Absolute, ""},
        {u"\\etc\\passwd", LinkStatus::Absolute, ""},
        {u"C:\\x.QIF", LinkStatus::Absolute, ""},
        {u"c:x.QIF", LinkStatus::Absolute, ""},
        {u"file:///etc/passwd", LinkStatus::Absolute, ""},
        {u"FILE:/etc/passwd", LinkStatus::Absolute, ""},
        {u"file://server/share/x.QIF", LinkStatus::Network, ""},
        {u"http://127.0.0.1/x.QIF", LinkStatus::NotPlainPath, ""},
        {u"urn:uuid:6558F196-D952-4b80-8054-0A0756D60526", LinkStatus::NotPlainPath, ""},
        {u"a.QIF#part", LinkStatus::NotPlainPath, ""},
        {u"a.QIF?x=1", LinkStatus::NotPlainPath, ""},
        {u"a%0A.QIF", LinkStatus::NotPlainPath, ""},
        {u"a%00.QIF", LinkStatus::NotPlainPath, ""},
        {u"a%zz.QIF", LinkStatus::NotPlainPath, ""},
        {u"a.QIF%", LinkStatus::NotPlainPath, ""},
        {u"a.QIF%4", LinkStatus::NotPlainPath, ""},
        {u"DoesNotExist", LinkStatus::NotFound, ""},
        {u"a.QIF/x", LinkStatus::NotFound, ""},
        {u"dir", LinkStatus::NotRegularFile, ""},
        {u"sub/.", LinkStatus::NotRegularFile, ""},
        {u".", LinkStatus::OutsideRoot, ""},
    };
    // What only one kind of file system has.
    const std::vector<Case> platform = {
#if defined(_WIN32)
        // Names without regard to case, inside the root as well: the real
        // path is the file system's spelling.
        {u"A.qif", LinkStatus::Vetted, "a.QIF"},
        {u"SUB\\B.QIF", LinkStatus::Vetted, "sub/b.QIF"},
        {u"..\\ROOT\\a.QIF", LinkStatus::Vetted, "a.QIF"},
        // Trailing dots and blanks are dropped by the system, as it opens.
        {u"a.QIF.", LinkStatus::Vetted, "a.QIF"},
        // A device name is no file in the root.
        {u"CON", LinkStatus::OutsideRoot, ""},
        {u"sub\\NUL", LinkStatus::OutsideRoot, ""},
        {u"\\\\server\\share\\x.QIF", LinkStatus::Absolute, ""},
        {u"//server/share/x.QIF", LinkStatus::Absolute, ""},
        {u"\\\\?\\C:\\x.QIF", LinkStatus::NotPlainPath, ""},
        {u"file:///C:/x.QIF", LinkStatus::Absolute, ""},
#else
        {u"in_link", LinkStatus::Vetted, "a.QIF"},
        {u"out_link", LinkStatus::LinkOutsideRoot, ""},
        {u"up_link/outside.QIF", LinkStatus::LinkOutsideRoot, ""},
        {u"fifo", LinkStatus::NotRegularFile, ""},
        // Case counts here.
        {u"A.qif", LinkStatus::NotFound, ""},
        {u"../ROOT/a.QIF", LinkStatus::OutsideRoot, ""},
#endif
    };
    std::vector<Case> all = cases;
    all.insert(all.end(), platform.begin(), platform.end());
    for (const Case& c : all) {
        // Names the URI in a failure message, as all cases share the same two expectations.
        SCOPED_TRACE(QIFValidation::os::Utf16ToUtf8(c.uri));
        const LinkTarget target = Resolve(c.uri);
        EXPECT_STREQ(StatusName(target.status), StatusName(c.status));
        // A path is expected only for an accepted link. For refusals the table leaves it empty and
        // nothing is asserted about it.
        if (c.status == LinkStatus::Vetted) {
            EXPECT_EQ(target.path, Below(root_, c.path));
        }
    }
}

// Two folders matter to the resolver: the base, where a relative path starts, and the root, which
// it may not leave. "../a.QIF" from sub leaves the base and is still accepted, while one more ".."
// leaves the root and is refused.
TEST_F(ResolveLinkTest, ADocumentInASubfolderResolvesAgainstItsOwnFolderWithinTheSameRoot)
{
    const std::string sub = Below(root_, "sub");
    EXPECT_EQ(Resolve(u"b.QIF", sub).path, Below(sub, "b.QIF"));
    EXPECT_EQ(Resolve(u"../a.QIF", sub).path, Below(root_, "a.QIF"));
    EXPECT_EQ(Resolve(u"../../outside.QIF", sub).status, LinkStatus::OutsideRoot);
    // Calls ResolveLink directly with an empty root. Even a name that exists in the base folder is
    // then refused, with NoRoot.
    EXPECT_EQ(ResolveLink(u"a.QIF", root_, "").status, LinkStatus::NoRoot);
}

#if defined(_WIN32)
// Below MAX_PATH, where the Windows tool's plain names end, a file URI
// reaches 2048 bytes only from a short root and with names whose
// characters take nine bytes each ("%E2%82%AC"): a folder at the top of
// the temporary folder's drive.
TEST(ResolveLinkWindows, TheFileUriOfALinkedDocumentIsAcceptedUpToItsLimitAndRefusedPastIt)
{
    const TempDir unique;  // for a name no other run uses
    // Only the last component of the temporary folder's name is reused, placed directly under the
    // drive's root to keep the path short.
    const fs::path top = fs::temp_directory_path().root_path() / fs::u8path(unique.path()).filename();
    std::error_code error;
    if (!fs::create_directory(top, error)) GTEST_SKIP() << "no folder can be made at " << top.string();
    // Deletes the folder when the test's scope ends, including the early return of a failed
    // ASSERT. The error_code overload keeps remove_all from throwing out of the destructor.
    struct Remove {
        fs::path path;
        ~Remove()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove{top};
    // Looked up after create_directory, as the real path of a folder that does not exist cannot be
    // found.
    const std::string root = os::RealPathOf(top.u8string()).path;
    ASSERT_FALSE(root.empty());
    // Components of at most 80 such characters: 240 bytes, which a Unix
    // file system below Wine still takes as one name.
    const auto euros = [](std::size_t count) {
        std::string text;
        // One euro sign is three bytes in UTF-8, nine in the URI and a single UTF-16 unit, so the
        // URI grows nine times as fast as the path that MAX_PATH counts.
        for (std::size_t i = 0; i < count; ++i) text += "\xE2\x82\xAC";
        return text;
    };
    // The URI bytes still free after the root and its separator. The steps below spend this budget
    // down to zero, so the final URI has exactly the limit's length.
    std::size_t remaining = kMaxLinkedUriBytes - FileUri(root + "\\").size();
    std::string name;
    // Each pass spends 80 * 9 bytes on a folder name and one on the '/', 721 together. From 2000
    // remaining bytes it goes to 1279 and then 558, where it stops because the rest fits into one
    // file name.
    while (remaining > 9 * 80) {
        name += euros(80) + "/";
        remaining -= 9 * 80 + 1;
        fs::create_directory(fs::u8path(Below(root, name)));
    }
    // Whole nine-byte characters first, then one-byte 'n's for the remainder: 560 bytes would
    // become 62 euro signs and 2 'n's, 558 + 2.
    name += euros(remaining / 9) + std::string(remaining % 9, 'n');
    const std::string atLimit = Below(root, name);
    WriteFile(atLimit, "x");
    // The longer file has to exist as well, or its refusal could come from NotFound instead of its
    // length.
    WriteFile(atLimit + "x", "x");
    ASSERT_EQ(FileUri(atLimit).size(), kMaxLinkedUriBytes);
    // The Windows tool's path limit is reported as UriTooLong too. This assertion makes sure that
    // the longer name still fits a plain path, so that the refusal below comes from the URI's
    // length.
    ASSERT_TRUE(os::FitsPlainFileName(atLimit + "x"));
    const LinkTarget accepted = ResolveLink(os::Utf8ToUtf16(name), root, root);
    EXPECT_STREQ(StatusName(accepted.status), "Vetted");
    EXPECT_EQ(accepted.path, atLimit);
    EXPECT_STREQ(StatusName(ResolveLink(os::Utf8ToUtf16(name + "x"), root, root).status), "UriTooLong");
}
#endif

TEST_F(ResolveLinkTest, TheFileUriOfALinkedDocumentIsAcceptedUpToItsLimitAndRefusedPastIt)
{
    ORVEL_SKIP_ON_WINDOWS(
        "Windows paths stop at MAX_PATH before their URIs reach 2048 bytes from a temporary folder "
        "(ResolveLinkWindows tests that limit from a short root)");
    // Folders of 200 characters until the URI of a file in them can be made
    // exactly as long as the limit.
    std::string folder = root_;
    const auto uriLength = [](const std::string& path) { return FileUri(path).size(); };
    while (uriLength(folder + "/" + std::string(200, 'f')) + 40 < kMaxLinkedUriBytes) {
        folder += "/" + std::string(200, 'd');
        fs::create_directory(folder);
    }
    const std::size_t nameAtLimit = kMaxLinkedUriBytes - uriLength(folder + "/");
    ASSERT_LT(nameAtLimit, 250u);
    const std::string atLimit = folder + "/" + std::string(nameAtLimit, 'n');
    const std::string pastLimit = atLimit + "x";
    WriteFile(atLimit, "x");
    WriteFile(pastLimit, "x");
    ASSERT_EQ(uriLength(atLimit), kMaxLinkedUriBytes);
    const std::string relative = atLimit.substr(root_.size() + 1);
    const LinkTarget accepted = Resolve(QIFValidation::os::Utf8ToUtf16(relative));
    EXPECT_STREQ(StatusName(accepted.status), "Vetted");
    EXPECT_EQ(accepted.path, atLimit);
    EXPECT_STREQ(StatusName(Resolve(QIFValidation::os::Utf8ToUtf16(relative + "x")).status), "UriTooLong");
}

// Windows: the tool opens linked files by their plain names, which end
// below MAX_PATH (260 UTF-16 units with the terminator).
TEST_F(ResolveLinkTest, OnWindowsAPathIsAcceptedBelowMaxPathAndRefusedAtIt)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "POSIX paths have no such limit of their own";
#else
    // Counted in UTF-16 units, as MAX_PATH is. A root with non-ASCII characters has more UTF-8
    // bytes than units.
    const std::size_t rootUnits = os::Utf8ToUtf16(root_).size();
    ASSERT_LT(rootUnits + 1, 259u - 40);
    // root\ddd...\nnn...: 259 units in all, then 260.
    const std::string folder = Below(root_, std::string(100, 'd'));
    // Converted to UTF-16 because a narrow string would be read in the system's code page on
    // Windows, not as UTF-8.
    fs::create_directory(os::Utf8ToUtf16(folder));
    // What is left after the root, a separator, the 100-character folder and another separator. A
    // root of 50 units gives 259 - 152 = 107.
    const std::size_t nameUnits = 259 - (rootUnits + 1 + 100 + 1);
    const std::string atLimit = Below(folder, std::string(nameUnits, 'n'));
    const std::string pastLimit = atLimit + "x";
    WriteFile(atLimit, "x");
    WriteFile(pastLimit, "x");
    // 259 units and the terminator fill the 260 of MAX_PATH exactly, which makes this the longest
    // path that is accepted.
    ASSERT_EQ(os::Utf8ToUtf16(atLimit).size(), 259u);
    const std::string relative = std::string(100, 'd') + "/" + std::string(nameUnits, 'n');
    const LinkTarget accepted = Resolve(os::Utf8ToUtf16(relative));
    EXPECT_STREQ(StatusName(accepted.status), "Vetted");
    EXPECT_EQ(accepted.path, atLimit);
    EXPECT_STREQ(StatusName(Resolve(os::Utf8ToUtf16(relative + "x")).status), "UriTooLong");
#endif
}

// The expected strings pin the exact encoding, since the walk's list carries these URIs and
// separates its tokens with blanks: a blank in a file name has to become %20 to keep a URI in one
// piece.
TEST(LinkedDocumentUri, EveryByteButUnreservedOnesAndSeparatorsIsPercentEncoded)
{
#if defined(_WIN32)
    EXPECT_EQ(FileUri("C:\\a\\b-c_d.e~f\\G9.QIF"), "file:///C:/a/b-c_d.e~f/G9.QIF");
    EXPECT_EQ(FileUri("c:\\a b\\\xC3\xBC#%'\"&<.QIF"), "file:///c:/a%20b/%C3%BC%23%25%27%22%26%3C.QIF");
    // Only the drive's colon stays; '\\' and '/' both separate.
    EXPECT_EQ(FileUri("C:\\x:y/z"), "file:///C:/x%3Ay/z");
#else
    EXPECT_EQ(FileUri("/a/b-c_d.e~f/G9.QIF"), "file:///a/b-c_d.e~f/G9.QIF");
    // Encoding works on UTF-8 bytes, not on characters: the one letter written as C3 BC becomes
    // "%C3%BC". The '%' of the name becomes "%25", so decoding the URI once gives back the
    // original name.
    EXPECT_EQ(FileUri("/a b/\xC3\xBC#%'\"&<.QIF"), "file:///a%20b/%C3%BC%23%25%27%22%26%3C.QIF");
    // On POSIX "c:" is an ordinary folder name, so its colon is encoded like any other byte
    // outside the unreserved set.
    EXPECT_EQ(FileUri("/c:/x"), "file:///c%3A/x");
    // A backslash is a byte of a POSIX file name, not a separator.
    EXPECT_EQ(FileUri("/a\\b/c.QIF"), "file:///a%5Cb/c.QIF");
#endif
}

// The walk relies on this comparison: a linked document whose QPId differs from the entry's only
// in case or surrounding blanks is not a mismatch.
TEST(LinkedDocumentQPId, ComparedTrimmedAndWithoutRegardToCase)
{
    EXPECT_TRUE(SameQPId(u" 6558F196-D952-4b80-8054-0A0756D60526\n", u"6558f196-d952-4B80-8054-0a0756d60526"));
    EXPECT_FALSE(SameQPId(u"6558F196-D952-4b80-8054-0A0756D60526", u"6558F196-D952-4b80-8054-0A0756D60527"));
    // An empty QPId does not act as a wildcard that matches any document.
    EXPECT_FALSE(SameQPId(u"", u"6558F196-D952-4b80-8054-0A0756D60526"));
}

// A linked file reaches the tool only after it was read to its end under
// the document's own rules.
TEST(LinkedDocumentVetting, OnlyAWholeWellFormedQifDocumentThatNamesNoOtherFilePasses)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    WriteFile(dir / "secret.txt", "secret");
    std::string nested;
    for (int i = 0; i < 255; ++i) nested += "<x>";
    for (int i = 0; i < 255; ++i) nested += "</x>";
    std::string attributes;
    for (int i = 0; i < 257; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    struct Case {
        const char* name;
        std::string content;
        VetOutcome outcome;
    };
    const std::string qpid = "6558F196-D952-4b80-8054-0A0756D60526";
    const std::vector<Case> cases = {
        {"plain", Qif(qpid, ""), VetOutcome::Vetted},
        // An internal entity is text the parser already expanded, as for
        // the validated document.
        {"internal entity",
         "<?xml version=\"1.0\"?><!DOCTYPE QIFDocument [<!ENTITY v \"3.0.0\">]>"
         "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\" versionQIF=\"&v;\"><QPId>x</QPId></QIFDocument>",
         VetOutcome::Vetted},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE QIFDocument [<!ENTITY s SYSTEM \"secret.txt\">]>"
         "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\"><QPId>&s;</QPId></QIFDocument>",
         VetOutcome::NamesOtherFiles},
        {"unused external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE QIFDocument [<!ENTITY s SYSTEM \"secret.txt\">]>"
         "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\"><QPId>x</QPId></QIFDocument>",
         VetOutcome::NamesOtherFiles},
        {"external DTD",
         "<?xml version=\"1.0\"?><!DOCTYPE QIFDocument SYSTEM \"secret.txt\">"
         "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\"><QPId>x</QPId></QIFDocument>",
         VetOutcome::NamesOtherFiles},
        {"billion laughs",
         "<?xml version=\"1.0\"?>" + testsupport::BillionLaughsDoctype("QIFDocument") +
             "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\"><QPId>&a9;</QPId></QIFDocument>",
         VetOutcome::NotReadToTheEnd},
        {"truncated", Qif(qpid, "").substr(0, 80), VetOutcome::NotReadToTheEnd},
        {"not well-formed", Qif(qpid, "<a></b>"), VetOutcome::NotReadToTheEnd},
        // 256 levels with the root: the limit itself passes, one more stops.
        {"256 levels", Qif(qpid, nested), VetOutcome::Vetted},
        {"257 levels", Qif(qpid, "<x>" + nested + "</x>"), VetOutcome::NotReadToTheEnd},
        {"257 attributes", Qif(qpid, "<x" + attributes + "/>"), VetOutcome::NotReadToTheEnd},
        // libxml2 reads XML 1.0 alone; a 1.1 file would fail the tool's run.
        {"XML 1.1", "<?xml version=\"1.1\"?>" + Qif(qpid, "").substr(Qif(qpid, "").find("<QIFDocument")),
         VetOutcome::Xml11},
        {"other root", "<?xml version=\"1.0\"?><CheckParameters/>", VetOutcome::NotQifDocument},
        {"other namespace", "<?xml version=\"1.0\"?><QIFDocument xmlns=\"urn:x\"/>", VetOutcome::NotQifDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "linked.QIF";
        WriteFile(path, c.content);
        const VettedDocument vetted = VetLinkedDocument(path);
        EXPECT_EQ(static_cast<int>(vetted.outcome), static_cast<int>(c.outcome));
        EXPECT_TRUE(vetted.identity.has_value());
    }
    EXPECT_EQ(static_cast<int>(VetLinkedDocument(dir / "missing.QIF").outcome),
              static_cast<int>(VetOutcome::NotOpened));
}

TEST(LinkedDocumentVetting, GathersTheEntriesInDocumentOrderAsTheStylesheetSeesThem)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    WriteFile(
        dir / "doc.QIF",
        Qif(" 6558F196-D952-4b80-8054-0A0756D60526 ",
            "<ExternalQIFReferences n=\"3\">"
            "<ExternalQIFDocument id=\"1\"><QPId>q1</QPId><URI>a.QIF</URI><URI>second</URI></ExternalQIFDocument>"
            "<ExternalQIFDocument id=\"2\"><QPId>q2</QPId></ExternalQIFDocument>"
            "<ExternalQIFDocument id=\"3\"><URI>.\\b&amp;c.QIF</URI><QPId>q3</QPId></ExternalQIFDocument>"
            "<Other xmlns=\"urn:x\"><URI>no</URI></Other>"
            "</ExternalQIFReferences>"
            "<Product><ExternalQIFReferences><ExternalQIFDocument id=\"9\"/></ExternalQIFReferences></Product>"
            "<ExternalQIFReferences><ExternalQIFDocument id=\"4\"><URI></URI></ExternalQIFDocument>"
            "<x:ExternalQIFDocument xmlns:x=\"urn:x\" id=\"5\"/></ExternalQIFReferences>"));
    const VettedDocument vetted = VetLinkedDocument(dir / "doc.QIF");
    ASSERT_EQ(static_cast<int>(vetted.outcome), static_cast<int>(VetOutcome::Vetted));
    const ExternalReferences& refs = vetted.references;
    EXPECT_EQ(refs.DocumentQPId(), u" 6558F196-D952-4b80-8054-0A0756D60526 ");
    ASSERT_EQ(refs.Entries().size(), 4u);
    EXPECT_EQ(refs.Entries()[0].uri, u"a.QIF");
    EXPECT_EQ(refs.Entries()[0].qpid, u"q1");
    EXPECT_FALSE(refs.Entries()[1].hasUri);
    EXPECT_EQ(refs.Entries()[1].qpid, u"q2");
    EXPECT_EQ(refs.Entries()[2].uri, u".\\b&c.QIF");
    EXPECT_EQ(refs.Entries()[2].qpid, u"q3");
    EXPECT_TRUE(refs.Entries()[3].hasUri);
    EXPECT_EQ(refs.Entries()[3].uri, u"");
}

// Only the host's request counts; the parameters file gives the depth alone.
TEST(LinkedDocumentSettings, OnlyTheHostAsksForThemAndTheParametersFileGivesTheDepth)
{
    testsupport::EnsureXercesInitialized();
    struct Request {
        const char* variable;
        bool asked;
    };
    for (const Request& r : std::vector<Request>{{nullptr, false},
                                                 {"1", true},
                                                 {"true", true},
                                                 {" true ", true},
                                                 {"0", false},
                                                 {"false", false},
                                                 {"yes", false},
                                                 {"", false}}) {
        SCOPED_TRACE(r.variable ? r.variable : "(unset)");
        const ScopedEnvironment variable(kLinkedDocumentsVariable, r.variable);
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        EXPECT_EQ(request.linkedDocuments, r.asked);
    }

    TempDir qif;
    fs::create_directory(qif / "QIFCheck");
    const std::string file = qif / "QIFCheck/CheckParameters.xml";
    struct Case {
        const char* body;  // null: no parameters file
        unsigned depth;
    };
    const std::vector<Case> cases = {
        {nullptr, 1},
        {"", 1},
        // The file's switch is the stylesheet's business, not the library's.
        {"<Parameter name=\"CheckLinkedDocuments\">false</Parameter><Parameter "
         "name=\"MaxRecursionLevel\">2</Parameter>",
         2},
        {"<Parameter name=\"MaxRecursionLevel\">0</Parameter>", 0},
        {"<Parameter name=\"MaxRecursionLevel\"> 3 </Parameter>", 3},
        {"<Parameter name=\"MaxRecursionLevel\">2.0</Parameter>", 2},
        {"<Parameter name=\"MaxRecursionLevel\">-1</Parameter>", 1},
        {"<Parameter name=\"MaxRecursionLevel\">two</Parameter>", 1},
        {"<Parameter name=\"MaxRecursionLevel\">2</Parameter><Parameter name=\"MaxRecursionLevel\">5</Parameter>",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body ? c.body : "(no file)");
        if (c.body)
            WriteFile(file, std::string("<CheckParameters>") + c.body + "</CheckParameters>");
        else
            fs::remove(file);
        const LinkedSettings settings = ReadLinkedSettings(qif.path(), "");
        EXPECT_EQ(settings.maxDepth, c.depth);
        EXPECT_EQ(settings.parametersWarning, "");
    }
    const ScopedEnvironment root(kLinkedRootVariable, "/some/root");
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    EXPECT_EQ(request.linkedRoot, "/some/root");
    EXPECT_EQ(ReadLinkedSettings(qif.path(), request.linkedRoot).root, "/some/root");
}

// A parameters file that is no regular file, or too large, is not read:
// the default depth holds and the warning says why.
TEST(LinkedDocumentSettings, AParametersFileThatIsNoRegularFileOrTooLargeIsIgnoredWithAWarning)
{
    testsupport::EnsureXercesInitialized();
    TempDir qif;
    fs::create_directory(qif / "QIFCheck");
    const std::string file = qif / "QIFCheck/CheckParameters.xml";
    const std::string level2 = "<CheckParameters><Parameter name=\"MaxRecursionLevel\">2</Parameter>";
    const auto padded = [&](std::size_t size) {
        const std::string end = "</CheckParameters>";
        return level2 + std::string(size - level2.size() - end.size(), ' ') + end;
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        unsigned depth;
        const char* warning;  // the part after the file's name
    };
    const std::vector<Case> cases = {
        {"at the bound", [&] { WriteFile(file, padded(kMaxParametersFileBytes)); }, 2, nullptr},
        {"one byte past it", [&] { WriteFile(file, padded(kMaxParametersFileBytes + 1)); }, 1,
         "is larger than 1048576 bytes"},
        {"a folder", [&] { fs::create_directory(file); }, 1,
         "is not a regular file (a FIFO, a device or a folder)"},
#if !defined(_WIN32)
        // Opened by a plain open(), a FIFO without a writer would block for ever.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, 1,
         "is not a regular file (a FIFO, a device or a folder)"},
        {"a device", [&] { fs::create_symlink("/dev/zero", file); }, 1,
         "is not a regular file (a FIFO, a device or a folder)"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        c.make();
        const LinkedSettings settings = ReadLinkedSettings(qif.path(), "");
        EXPECT_EQ(settings.maxDepth, c.depth);
        if (c.warning)
            EXPECT_EQ(settings.parametersWarning, std::string("Check parameters: QIFCheck/CheckParameters.xml ") +
                                                      c.warning +
                                                      "; the validator read none of it and follows linked "
                                                      "documents to MaxRecursionLevel 1");
        else
            EXPECT_EQ(settings.parametersWarning, "");
    }
}

// The list for the tool: one token per entry, then the vetted files.
TEST(LinkedDocumentWalk, ListsEveryEntryUpToTheEntryLimitAndNoMore)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    std::string entries;
    for (std::size_t i = 0; i <= kMaxLinkedEntries; ++i)
        entries +=
            "<ExternalQIFDocument id=\"" + std::to_string(i + 1) + "\"><QPId>q</QPId></ExternalQIFDocument>";
    WriteFile(dir / "doc.QIF", Qif("q", "<ExternalQIFReferences>" + entries + "</ExternalQIFReferences>"));
    const VettedDocument vetted = VetLinkedDocument(dir / "doc.QIF");
    ASSERT_EQ(vetted.references.Entries().size(), kMaxLinkedEntries + 1);
    LinkedSettings settings;
    LinkedDocumentWalk walk(settings, dir / "doc.QIF", vetted.identity, vetted.references);
    LinkedRun run;
    ASSERT_TRUE(walk.Next(run));
    EXPECT_EQ(run.name, "");
    EXPECT_EQ(run.depth, 0u);
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start < run.list.size()) {
        const std::size_t end = std::min(run.list.find(' ', start), run.list.size());
        tokens.push_back(run.list.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(tokens.front(), "depth:0:1");
    EXPECT_EQ(tokens.back(), "nouri");
#if defined(_WIN32)
    // The list's 16 KiB hold fewer entries: it stops there first.
    EXPECT_LT(tokens.size(), kMaxLinkedEntries + 1);
    EXPECT_LE(run.list.size(), os::kMaxListArgumentBytes);
#else
    ASSERT_EQ(tokens.size(), kMaxLinkedEntries + 1);
#endif
    EXPECT_FALSE(walk.Next(run));
}

TEST(LinkedDocumentWalk, EachDocumentIsVettedAndCheckedOnceAndNothingIsOpenedAtTheDepthLimit)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const auto link = [](const std::string& id, const std::string& qpid, const std::string& uri) {
        return "<ExternalQIFDocument id=\"" + id + "\"><QPId>" + qpid + "</QPId><URI>" + uri +
               "</URI></ExternalQIFDocument>";
    };
    // main -> a (twice, once with another QPId), b; a -> main, b; b -> c.
    WriteFile(dir / "main.QIF",
              Qif("qm", "<ExternalQIFReferences>" + link("1", "qa", "a.QIF") + link("2", "other", "./a.QIF") +
                            link("3", "qb", "b.QIF") + "</ExternalQIFReferences>"));
    WriteFile(dir / "a.QIF", Qif("qa", "<ExternalQIFReferences>" + link("1", "QM", "main.QIF") +
                                           link("2", "qb", "b.QIF") + "</ExternalQIFReferences>"));
    WriteFile(dir / "b.QIF",
              Qif("qb", "<ExternalQIFReferences>" + link("1", "qc", "c.QIF") + "</ExternalQIFReferences>"));
    WriteFile(dir / "c.QIF", Qif("qc", ""));
    const VettedDocument main = VetLinkedDocument(dir / "main.QIF");
    const std::string real = Real(dir.path());
    for (const unsigned depth : {0u, 1u, 2u}) {
        SCOPED_TRACE(depth);
        LinkedSettings settings;
        settings.maxDepth = depth;
        LinkedDocumentWalk walk(settings, dir / "main.QIF", main.identity, main.references);
        std::vector<LinkedRun> runs;
        for (LinkedRun run; walk.Next(run);) runs.push_back(run);
        if (depth == 0) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].list, "depth:0:0 limit limit limit");
            continue;
        }
        const std::string a = " #1=" + FileUri(Below(real, "a.QIF"));
        const std::string b = " #2=" + FileUri(Below(real, "b.QIF"));
        ASSERT_EQ(runs.size(), depth == 1 ? 3u : 4u);
        EXPECT_EQ(runs[0].list, "depth:0:" + std::to_string(depth) + " ok=1 qpid=1 ok=2" + a + b);
        EXPECT_EQ(runs[1].name, "a.QIF");
        EXPECT_EQ(runs[1].path, Below(real, "a.QIF"));
        EXPECT_EQ(runs[1].depth, 1u);
        EXPECT_EQ(runs[2].name, "b.QIF");
        EXPECT_EQ(runs[2].depth, 1u);
        if (depth == 1) {
            EXPECT_EQ(runs[1].list, "depth:1:1 limit limit");
            EXPECT_EQ(runs[2].list, "depth:1:1 limit");
        } else {
            // Back to the validated document: the same file, not a new one.
            EXPECT_EQ(runs[1].list, "depth:1:2 ok=0 ok=2 #0=" + FileUri(Below(real, "main.QIF")) + b);
            EXPECT_EQ(runs[2].list, "depth:1:2 ok=3 #3=" + FileUri(Below(real, "c.QIF")));
            EXPECT_EQ(runs[3].name, "c.QIF");
            EXPECT_EQ(runs[3].depth, 2u);
            EXPECT_EQ(runs[3].list, "depth:2:2");
        }
    }
}

TEST(LinkedDocumentWalk, OpensNoMoreThanTheDocumentLimit)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    std::string entries;
    for (std::size_t i = 0; i <= kMaxLinkedDocuments; ++i) {
        const std::string name = "l" + std::to_string(i) + ".QIF";
        WriteFile(dir / name, Qif("q", ""));
        entries += "<ExternalQIFDocument id=\"" + std::to_string(i + 1) + "\"><QPId>q</QPId><URI>" + name +
                   "</URI></ExternalQIFDocument>";
    }
    // The last entry names the first file again: known, so not a new one.
    entries += "<ExternalQIFDocument id=\"99\"><QPId>q</QPId><URI>l0.QIF</URI></ExternalQIFDocument>";
    WriteFile(dir / "doc.QIF", Qif("q", "<ExternalQIFReferences>" + entries + "</ExternalQIFReferences>"));
    const VettedDocument vetted = VetLinkedDocument(dir / "doc.QIF");
    LinkedSettings settings;
    LinkedDocumentWalk walk(settings, dir / "doc.QIF", vetted.identity, vetted.references);
    LinkedRun run;
    ASSERT_TRUE(walk.Next(run));
    EXPECT_NE(run.list.find(" ok=" + std::to_string(kMaxLinkedDocuments) + " many ok=1 "), std::string::npos)
        << run.list;
    std::size_t linkedRuns = 0;
    while (walk.Next(run)) ++linkedRuns;
    EXPECT_EQ(linkedRuns, kMaxLinkedDocuments);
}

// The list is one argument of the tool: entries stop being followed while
// the next one could still overflow it, and never after.
TEST(LinkedDocumentWalk, TheListStopsFollowingEntriesBeforeItOutgrowsOneArgument)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const std::string real = Real(dir.path());
    // Files whose URIs are as long as the platform lets them be: 32 URIs of
    // about 1,900 bytes on Linux, of about 250 on Windows (MAX_PATH).
    std::string folder = real;
    std::string relativeFolder;
#if defined(_WIN32)
    const std::size_t longest = 250;
    relativeFolder = std::string(100, 'd');
    folder = Below(real, relativeFolder);
    fs::create_directory(os::Utf8ToUtf16(folder));
#else
    const std::size_t longest = 1900;
    while (folder.size() + 240 < longest) {
        relativeFolder += (relativeFolder.empty() ? "" : "/") + std::string(200, 'd');
        folder = Below(real, relativeFolder);
        fs::create_directory(folder);
    }
#endif
    std::string entries;
    int id = 1;
    const auto entry = [&](const std::string& uri) {
        entries += "<ExternalQIFDocument id=\"" + std::to_string(id++) + "\"><QPId>q</QPId><URI>" + uri +
                   "</URI></ExternalQIFDocument>";
    };
    for (std::size_t i = 0; i < kMaxLinkedDocuments; ++i) {
        const std::size_t used = os::Utf8ToUtf16(folder).size() + 1 + 2;
        const std::string name = std::to_string(10 + i) + std::string(longest - used - 4, 'n');
        WriteFile(Below(folder, name), Qif("q", ""));
        entry(relativeFolder + "/" + name);
    }
    while (static_cast<std::size_t>(id) <= kMaxLinkedEntries) entry("DoesNotExist");
    WriteFile(dir / "doc.QIF", Qif("q", "<ExternalQIFReferences>" + entries + "</ExternalQIFReferences>"));
    const VettedDocument vetted = VetLinkedDocument(dir / "doc.QIF");
    ASSERT_EQ(vetted.references.Entries().size(), kMaxLinkedEntries);
    LinkedSettings settings;
    LinkedDocumentWalk walk(settings, dir / "doc.QIF", vetted.identity, vetted.references);
    LinkedRun run;
    ASSERT_TRUE(walk.Next(run));
    EXPECT_LE(run.list.size(), os::kMaxListArgumentBytes);
    // Stopped only where one more entry and a new document's URI could
    // have passed the limit.
    EXPECT_GT(run.list.size() + 1 + 10 + 8 + kMaxLinkedUriBytes, os::kMaxListArgumentBytes);
    const std::size_t tokens =
        static_cast<std::size_t>(std::count(run.list.begin(), run.list.end(), ' ')) - kMaxLinkedDocuments;
    EXPECT_LT(tokens, kMaxLinkedEntries);
    EXPECT_NE(run.list.find(" ok=" + std::to_string(kMaxLinkedDocuments) + " missing "), std::string::npos);
}
