// The batch's search for documents and the naming of their reports.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "batch_inputs.h"
#include "batch_report_names.h"
#include "batch_test_support.h"
#include "cli_test_support.h"
#include "test_support.h"

namespace {

using clitest::Joined;
using qifvalidate::FindInputs;
using qifvalidate::FoundInputs;
using qifvalidate::kMaxFolderDepth;
using testsupport::TempDir;
using testsupport::WriteFile;

// Keeps the order of found.inputs, so comparing the result with a literal vector checks the
// sorting and the number of documents as well as the paths.
std::vector<std::string> Paths(const FoundInputs& found)
{
    std::vector<std::string> paths;
    for (const auto& input : found.inputs) paths.push_back(input.path);
    return paths;
}

// Runs parallel to Paths(): entry i of both lists comes from found.inputs[i], so a test can check
// which report belongs to which document.
std::vector<std::string> ReportNames(const FoundInputs& found)
{
    std::vector<std::string> names;
    for (const auto& input : found.inputs) names.push_back(input.reportName);
    return names;
}

// Matches a part of a note, so a caller can pin the full wording or just the path. With no notes
// at all the answer is false.
bool HasNote(const FoundInputs& found, const std::string& part)
{
    for (const std::string& note : found.notes)
        if (note.find(part) != std::string::npos) return true;
    return false;
}

// The files are written in an order other than the expected one, so the order of creation cannot
// pass for sorting. 'A' sorts before 'b', and b/deeper before b/part because 'd' comes before 'p'.
TEST(BatchInputs, FolderIsSearchedRecursivelyForQifInAnyCaseSorted)
{
    const TempDir temp;
    const std::string root = temp / "models";
    batchtest::MakeDirs(root + "/b/deeper");
    WriteFile(root + "/z.qif", "z");
    WriteFile(root + "/A.QIF", "a");
    WriteFile(root + "/b/part.Qif", "p");
    WriteFile(root + "/b/deeper/x.qif", "x");
    WriteFile(root + "/notes.txt", "not a document");
    // A name without a dot and a name with nothing before the dot both lack a QIF extension, so
    // neither may appear below.
    WriteFile(root + "/b/qif", "no extension");
    WriteFile(root + "/b/.qif", "only an extension");
    const FoundInputs found = FindInputs({root});
    EXPECT_EQ(Paths(found), (std::vector<std::string>{Joined(root, "A.QIF"), Joined(root, "b/deeper/x.qif"),
                                                      Joined(root, "b/part.Qif"), Joined(root, "z.qif")}));
    // A report name is the path below the operand, with '/' between folders and the document's own
    // upper and lower case. ".xml" is added to the extension instead of replacing it.
    EXPECT_EQ(ReportNames(found),
              (std::vector<std::string>{"A.QIF.xml", "b/deeper/x.qif.xml", "b/part.Qif.xml", "z.qif.xml"}));
    // Files without the extension are passed over silently; a note is kept for entries such as
    // links and FIFOs.
    EXPECT_TRUE(found.notes.empty());
    EXPECT_TRUE(found.failures.empty());
}

// The extension filter applies to folder searches only: a file named as an operand is taken
// whatever it is called. Its report name drops the folder, so a/model.xml gives model.xml.xml.
TEST(BatchInputs, FileOperandKeepsItsNameAndAnyExtension)
{
    const TempDir temp;
    batchtest::MakeDirs(temp / "a");
    WriteFile(temp / "a/model.xml", "m");
    const FoundInputs found = FindInputs({temp / "a/model.xml"});
    ASSERT_EQ(found.inputs.size(), 1u);
    EXPECT_EQ(found.inputs[0].reportName, "model.xml.xml");
    EXPECT_EQ(found.inputs[0].size, 1u);
}

// A folder of hostile entries: none may be opened (a FIFO would block the
// search), none may be followed into a loop, and each is noted.
TEST(BatchInputs, LinksFifosAndDevicesArePassedOverWithANote)
{
    ORVEL_SKIP_ON_WINDOWS("Wine shows Unix symbolic links as the files they lead to, and Windows has no FIFOs");
    const TempDir temp;
    const std::string root = temp / "in";
    batchtest::MakeDirs(root + "/sub");
    WriteFile(root + "/real.qif", "r");
    batchtest::MakeLink(".", root + "/sub/up");             // a loop back to its folder
    batchtest::MakeLink("loop2.qif", root + "/loop1.qif");  // a loop of links
    batchtest::MakeLink("loop1.qif", root + "/loop2.qif");
    batchtest::MakeLink("missing.qif", root + "/dangling.qif");
    batchtest::MakeLink("/dev/null", root + "/device.qif");
    batchtest::MakeLink("real.qif", root + "/z-alias.qif");
    ASSERT_EQ(::mkfifo((root + "/pipe.qif").c_str(), 0600), 0);

    const FoundInputs found = FindInputs({root});
    EXPECT_EQ(Paths(found), (std::vector<std::string>{root + "/real.qif"})) << "a link to a file counts once";
    EXPECT_TRUE(found.failures.empty());
    EXPECT_TRUE(HasNote(found, "'" + root + "/sub/up': a link to a folder is not followed"));
    EXPECT_TRUE(HasNote(found, root + "/loop1.qif"));
    EXPECT_TRUE(HasNote(found, root + "/dangling.qif"));
    EXPECT_TRUE(HasNote(found, "'" + root + "/device.qif': a link that leads outside the input folders"));
    EXPECT_TRUE(HasNote(found, "'" + root + "/pipe.qif': not a regular file"));
    EXPECT_TRUE(
        HasNote(found, "'" + root + "/z-alias.qif' is the same file as '" + root + "/real.qif'; validated once"));
}

// A link to a file counts only when that file lies inside one of the
// folder operands (as find and rsync keep to their tree), unless links
// outside are asked for; a file operand that is a link is always followed.
TEST(BatchInputs, LinksOutsideTheInputFoldersAreSkippedUnlessAskedFor)
{
    ORVEL_SKIP_ON_WINDOWS("Wine shows Unix symbolic links as the files they lead to");
    const TempDir temp;
    const std::string root = temp / "work/in";
    const std::string other = temp / "work/other";
    batchtest::MakeDirs(root + "/data");
    batchtest::MakeDirs(other);
    for (const char* name : {"work/secret.txt", "work/secret2.txt", "work/secret3.txt", "x.qif"})
        WriteFile(temp / name, name);
    WriteFile(root + "/data/model.txt", "m");
    WriteFile(root + "/data/other.txt", "o");
    WriteFile(other + "/b.txt", "b");
    struct Case {
        const char* link;
        std::string target;
        bool inside;
    };
    const Case cases[] = {
        {"innocent.qif", "../secret.txt", false},
        {"passwd.qif", "/etc/passwd", false},
        {"up.qif", "../../x.qif", false},
        {"data/deep.qif", "../../secret2.txt", false},
        {"inside.qif", "data/model.txt", true},
        {"other-input.qif", "../other/b.txt", true},  // inside the other folder operand
        {"via-absolute.qif", root + "/data/../data/other.txt", true},
    };
    for (const Case& c : cases) batchtest::MakeLink(c.target, root + "/" + c.link);
    const std::string device = root + "/null.qif";
    batchtest::MakeLink("/dev/null", device);
    const std::string operandLink = temp / "chosen.qif";
    batchtest::MakeLink(temp / "work/secret3.txt", operandLink);

    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "following links outside" : "by default");
        const FoundInputs found = FindInputs({root, other, operandLink}, follow);
        const std::vector<std::string> paths = Paths(found);
        const auto has = [&](const std::string& path) {
            return std::find(paths.begin(), paths.end(), path) != paths.end();
        };
        for (const Case& c : cases) {
            const std::string path = root + "/" + c.link;
            const bool counted = c.inside || follow;
            EXPECT_EQ(has(path), counted) << c.link;
            EXPECT_EQ(HasNote(found, "'" + path +
                                         "': a link that leads outside the input folders (see --follow-symlinks)"),
                      !counted)
                << c.link;
        }
        EXPECT_TRUE(has(operandLink)) << "a link named on the command line is the user's choice";
        EXPECT_TRUE(
            HasNote(found, "'" + device + "': " + (follow ? "not a regular file" : "a link that leads outside")));
        EXPECT_TRUE(found.failures.empty());
    }
}

// Inside a searched folder a FIFO or a device earns a note, but named as an operand it is a
// failure, because the user asked for that very entry.
TEST(BatchInputs, OperandsThatCannotBeValidatedFail)
{
    const TempDir temp;
#if defined(_WIN32)
    // Windows has no FIFOs; its null device stands for both.
    const FoundInputs found = FindInputs({temp / "missing.qif", "NUL"});
    // The number of operands after the missing file that exist but are not regular files.
    const std::size_t specials = 1;
#else
    ASSERT_EQ(::mkfifo((temp / "named.qif").c_str(), 0600), 0);
    const FoundInputs found = FindInputs({temp / "missing.qif", temp / "named.qif", "/dev/null"});
    const std::size_t specials = 2;
#endif
    EXPECT_TRUE(found.inputs.empty());
    // Failures follow the order of the operands: the missing file is at index 0 and the special
    // files start at 1. The assertion stops the test before the indexing below could run past the
    // end.
    ASSERT_EQ(found.failures.size(), 1 + specials);
    EXPECT_EQ(found.failures[0].path, temp / "missing.qif");
    EXPECT_EQ(found.failures[0].reason, "No such file or directory");
    for (std::size_t i = 1; i <= specials; ++i) EXPECT_EQ(found.failures[i].reason, "not a regular file");
}

// The three operands reach one file directly, through its folder and through "..", so the text of
// a path cannot decide what is a duplicate. The first operand supplies the name and each of the
// other two leaves a note.
TEST(BatchInputs, SameFileTwiceIsValidatedOnceUnderItsFirstName)
{
    const TempDir temp;
    batchtest::MakeDirs(temp / "in");
    WriteFile(temp / "in/a.qif", "a");
    const FoundInputs found = FindInputs({temp / "in/a.qif", temp / "in", temp / "in/../in/a.qif"});
    EXPECT_EQ(Paths(found), (std::vector<std::string>{temp / "in/a.qif"}));
    EXPECT_EQ(found.notes.size(), 2u);
}

// Depth 0 is the operand itself; a document kMaxFolderDepth folders below
// it is found, a folder one deeper is a failure, not a silent gap.
TEST(BatchInputs, FolderDepthLimitAtItsEdge)
{
    const TempDir temp;
    std::string path = temp / "root";
    // Adds one "/d" per level, so with a limit of 64 the path ends 64 folders below root. The
    // MakeDirs call after it adds the 65th.
    for (int depth = 1; depth <= kMaxFolderDepth; ++depth) path += "/d";
    batchtest::MakeDirs(path + "/d");
    WriteFile(path + "/deepest-searched.qif", "x");
    WriteFile(path + "/d/too-deep.qif", "x");
    const FoundInputs found = FindInputs({temp / "root"});
    ASSERT_EQ(found.inputs.size(), 1u);
    EXPECT_NE(found.inputs[0].path.find("deepest-searched.qif"), std::string::npos);
    ASSERT_EQ(found.failures.size(), 1u);
    // The inner string is the path from just after "root/" on, which leaves the 64 nested folders.
    // The added "/d" makes it name the first folder that is not searched, not the document inside
    // it.
    EXPECT_EQ(found.failures[0].path, Joined(temp / "root", std::string(path, (temp / "root/").size()) + "/d"));
    // The text spells out the number, so a change of kMaxFolderDepth needs a change here too.
    EXPECT_EQ(found.failures[0].reason, "more than 64 folders deep; not searched");
}

TEST(BatchInputs, UnreadableFolderFails)
{
    ORVEL_SKIP_ON_WINDOWS("Windows folders have no POSIX permission bits");
    const TempDir temp;
    batchtest::MakeDirs(temp / "in/locked");
    // Written while the folder is still open to its owner, since the mode is set to 0 afterwards.
    // The temporary folder itself gets 0755 so that the unprivileged run can pass through it.
    WriteFile(temp / "in/locked/a.qif", "a");
    ::chmod(temp.path().c_str(), 0755);
    ::chmod((temp / "in/locked").c_str(), 0);
    // The superuser may read a folder whatever its mode, so the search has to run without
    // privileges. Its conditions are folded into one bool, with the size tested before failures[0]
    // is read.
    const int status = testsupport::RunWithoutPrivileges(
        [&] {
            const FoundInputs found = FindInputs({temp / "in"});
            return found.inputs.empty() && found.failures.size() == 1 &&
                   found.failures[0].reason == "cannot read the folder: Permission denied";
        },
        {temp.path()});
    ::chmod((temp / "in/locked").c_str(), 0755);
    // GTEST_SKIP leaves the test at once, which is why the folder gets its permissions back before
    // this line; otherwise the cleanup could meet a locked folder.
    if (status == 77) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(status, 0);
}

TEST(BatchInputs, QifExtension)
{
    const struct {
        const char* name;
        bool qif;
    } cases[] = {{"a.qif", true}, {"a.QIF", true},      {"a.QiF", true},   {".qif", false},
                 {"qif", false},  {"a.qif.xml", false}, {"a.qiff", false}, {"a_qif", false}};
    for (const auto& c : cases) EXPECT_EQ(qifvalidate::HasQifExtension(c.name), c.qif) << c.name;
}

// Names that differ only in case are one file on some file systems, so they clash here. The second
// name gets ~2 and the third, finding ~2 taken, gets ~3 in its own case. The fourth asks for the
// name just given to the second, so it becomes part.qif~2~2.xml. The name in sub/ clashes with
// nothing.
TEST(BatchReportNames, ClashesGetNumberedInOrderIgnoringCase)
{
    EXPECT_EQ(qifvalidate::UniqueReportNames({"part.qif.xml", "part.qif.xml", "PART.QIF.xml", "part.qif~2.xml",
                                              "sub/part.qif.xml", "other.qif.xml"}),
              (std::vector<std::string>{"part.qif.xml", "part.qif~2.xml", "PART.QIF~3.xml", "part.qif~2~2.xml",
                                        "sub/part.qif.xml", "other.qif.xml"}));
}

}  // namespace
