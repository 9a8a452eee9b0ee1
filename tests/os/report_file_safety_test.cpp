// What the report file does under attack and interruption: it never
// replaces the document it reports on, however the report path names it,
// and a writer killed or stopped by a size limit leaves no litter.
#include "os/report_file.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include "os/file_identity.h"
#include "process_state.h"
#include "test_support.h"

using QIFValidation::os::IdentityOfFile;
using QIFValidation::os::ProtectedFile;
using QIFValidation::os::ReportFile;
using testsupport::FileSizeLimit;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Read back after each attempt: any other content means that the document was written to.
const char* const kDocument = "<QIFDocument>the document under validation</QIFDocument>\n";

// Runs one report from start to end. A refusal may come at either step, and the caller sees only
// the joint result. When the write fails the commit is skipped and the report object is destroyed
// without it.
bool WriteWhole(const std::string& path, const std::string& text, std::vector<ProtectedFile> protect = {})
{
    ReportFile file(path, std::move(protect));
    return file.Write(text.data(), text.size()) && file.Commit();
}

// A descriptor open while it lives, for the /proc/self/fd/N names.
class OpenFile {
public:
    // A failed open leaves -1, which the destructor skips and the test checks for.
    OpenFile(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same number twice, and by then it could belong to another file.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// One way of naming the document as the report path. `make` prepares the
// name in `dir`, where the document is "doc.qif", and returns it.
struct NameCase {
    // Serves as the test's name suffix and is compared with the list of cases skipped on Windows,
    // so it must be letters and digits only and agree with that list.
    const char* name;
    // Runs once the document exists. The second argument is a descriptor open on the document,
    // which only the descriptor cases use.
    std::function<std::string(const TempDir& dir, int documentFd)> make;
};
// GoogleTest finds this by its argument type and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ReportNamesTheDocument : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReportNamesTheDocument, IsRefusedAndTheDocumentStaysAsItWas)
{
#if defined(_WIN32)
    for (const char* posix : {"SymbolicLink", "AbsoluteSymbolicLink", "LinkToALink", "LinkThroughAFolderLink",
                              "ProcSelfFd", "DevFd", "LinkToProcSelfFd"})
        if (std::string(GetParam().name) == posix)
            GTEST_SKIP() << "no Windows form: Unix symbolic links (Wine shows them as the files they lead to), "
                            "/proc/self/fd and /dev/fd";
#endif
    TempDir dir;
    const std::string document = dir / "doc.qif";
    WriteFile(document, kDocument);
    ::mkdir((dir / "sub").c_str(), 0755);
    const OpenFile reading(document, O_RDONLY);
    ASSERT_GE(reading.fd(), 0);
    const std::string report = GetParam().make(dir, reading.fd());
    const std::vector<std::string> before = FolderEntries(dir.path());

    // Known both by the identity taken when it was read and by its path...
    EXPECT_FALSE(WriteWhole(report, "<report/>", {{document, IdentityOfFile(document)}})) << report;
    EXPECT_EQ(ReadFile(document), kDocument);
    // ...and by its path alone, looked at when the report is written.
    EXPECT_FALSE(WriteWhole(report, "<report/>", {{document, std::nullopt}})) << report;
    EXPECT_EQ(ReadFile(document), kDocument);
    EXPECT_EQ(FolderEntries(dir.path()), before);
}

// Returns the link's path, to be used as the report name. A relative target is stored as given and
// so resolves from the link's own folder. Failure throws because the fatal GoogleTest checks work
// only in functions that return nothing.
std::string Link(const TempDir& dir, const std::string& target, const std::string& name)
{
    if (::symlink(target.c_str(), (dir / name).c_str()) != 0) throw std::runtime_error("symlink failed");
    return dir / name;
}

INSTANTIATE_TEST_SUITE_P(
    PathForms, ReportNamesTheDocument,
    ::testing::Values(
        NameCase{"SamePath", [](const TempDir& dir, int) { return dir / "doc.qif"; }},
        NameCase{"DotComponent", [](const TempDir& dir, int) { return dir / "./doc.qif"; }},
        NameCase{"DotDotComponent", [](const TempDir& dir, int) { return dir / "sub/../doc.qif"; }},
        NameCase{"DoubledSlash", [](const TempDir& dir, int) { return dir.path() + "//doc.qif"; }},
        NameCase{"RelativeToWorkingFolder",
                 [](const TempDir& dir, int) { return std::filesystem::relative(dir / "doc.qif").string(); }},
        NameCase{"SymbolicLink", [](const TempDir& dir, int) { return Link(dir, "doc.qif", "link.xml"); }},
        NameCase{"AbsoluteSymbolicLink",
                 [](const TempDir& dir, int) { return Link(dir, dir / "doc.qif", "link.xml"); }},
        NameCase{"LinkToALink",
                 [](const TempDir& dir, int) {
                     Link(dir, "doc.qif", "first.xml");
                     return Link(dir, "first.xml", "second.xml");
                 }},
        NameCase{"LinkThroughAFolderLink",
                 [](const TempDir& dir, int) {
                     Link(dir, ".", "here");
                     return dir / "here/doc.qif";
                 }},
        NameCase{"HardLink",
                 [](const TempDir& dir, int) {
                     if (::link((dir / "doc.qif").c_str(), (dir / "hard.xml").c_str()) != 0)
                         throw std::runtime_error("link failed");
                     return dir / "hard.xml";
                 }},
        NameCase{"ProcSelfFd", [](const TempDir&, int fd) { return "/proc/self/fd/" + std::to_string(fd); }},
        NameCase{"DevFd", [](const TempDir&, int fd) { return "/dev/fd/" + std::to_string(fd); }},
        NameCase{"LinkToProcSelfFd",
                 [](const TempDir& dir, int fd) {
                     return Link(dir, "/proc/self/fd/" + std::to_string(fd), "fd.xml");
                 }}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(ReportFileProtection, OtherFilesAreWrittenAsUsual)
{
    TempDir dir;
    const std::string document = dir / "doc.qif";
    WriteFile(document, kDocument);
    WriteFile(dir / "report.xml", "old");
    // The document is protected as in the refused cases, so these writes show that protection
    // doesn't reach other names in the same folder.
    const std::vector<ProtectedFile> protect{{document, IdentityOfFile(document)}};
    EXPECT_TRUE(WriteWhole(dir / "report.xml", "new", protect));
    EXPECT_EQ(ReadFile(dir / "report.xml"), "new");
    EXPECT_TRUE(WriteWhole(dir / "fresh.xml", "fresh", protect));
    // A device takes the report directly and must not be refused because of the protected
    // document.
    EXPECT_TRUE(WriteWhole("/dev/null", "x", protect));
    EXPECT_EQ(ReadFile(document), kDocument);
}

TEST(ReportFileProtection, TheIdentityReadCountsAfterTheDocumentWasRenamed)
{
    TempDir dir;
    WriteFile(dir / "doc.qif", kDocument);
    // Taken before the rename. Afterwards the protected path leads to no file, so only this
    // identity can match the document under its new name.
    const auto identity = IdentityOfFile(dir / "doc.qif");
    ASSERT_EQ(::rename((dir / "doc.qif").c_str(), (dir / "moved.qif").c_str()), 0);
    EXPECT_FALSE(WriteWhole(dir / "moved.qif", "<report/>", {{dir / "doc.qif", identity}}));
    EXPECT_EQ(ReadFile(dir / "moved.qif"), kDocument);
}

// The report path is made to lead to the document while the report is
// being written (after it was resolved): putting the report in place is
// refused rather than done through the new name.
TEST(ReportFileProtection, PathChangedToTheDocumentDuringTheWrite)
{
    ORVEL_SKIP_ON_WINDOWS("Unix symbolic links have no Windows form (Wine shows them as the files they lead to)");
    const std::function<void(const TempDir&)> swaps[] = {
        [](const TempDir& dir) {
            ::unlink((dir / "report.xml").c_str());
            ASSERT_EQ(::symlink("doc.qif", (dir / "report.xml").c_str()), 0);
        },
        [](const TempDir& dir) {
            ::unlink((dir / "report.xml").c_str());
            ASSERT_EQ(::link((dir / "doc.qif").c_str(), (dir / "report.xml").c_str()), 0);
        },
    };
    for (const auto& swap : swaps) {
        TempDir dir;
        WriteFile(dir / "doc.qif", kDocument);
        WriteFile(dir / "report.xml", "old");
        ReportFile file(dir / "report.xml", {{dir / "doc.qif", IdentityOfFile(dir / "doc.qif")}});
        ASSERT_TRUE(file.Write("<report/>", 9));
        swap(dir);
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(ReadFile(dir / "doc.qif"), kDocument);
        EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"doc.qif", "report.xml"}));
    }
}

// A link put at the report's name after it was resolved is replaced, never
// written through: the file it leads to is untouched.
TEST(ReportFileProtection, LinkSwappedInDuringTheWriteIsNotFollowed)
{
    ORVEL_SKIP_ON_WINDOWS("Unix symbolic links have no Windows form (Wine shows them as the files they lead to)");
    TempDir dir;
    WriteFile(dir / "other.txt", "someone else's file");
    WriteFile(dir / "report.xml", "old");
    // Without a list of protected files, nothing but the way the report is put in place keeps the
    // other file unchanged.
    ReportFile file(dir / "report.xml");
    ASSERT_TRUE(file.Write("<report/>", 9));
    ::unlink((dir / "report.xml").c_str());
    ASSERT_EQ(::symlink("other.txt", (dir / "report.xml").c_str()), 0);
    EXPECT_TRUE(file.Commit());
    // Both reads are needed: had the report gone through the link, reading report.xml would still
    // give the right text, and only the other file would show it.
    EXPECT_EQ(ReadFile(dir / "other.txt"), "someone else's file");
    EXPECT_EQ(ReadFile(dir / "report.xml"), "<report/>");
}

TEST(ReportFileBuffer, ManySmallWritesAndLargeOnesGiveTheExactBytes)
{
    TempDir dir;
    std::string expected;
    {
        ReportFile file(dir / "report.xml");
        // Pieces of 2 to 6 bytes, from "0" to "99999" with a separator, so the buffer fills at
        // many different offsets.
        for (int i = 0; i < 100000; ++i) {
            const std::string piece = std::to_string(i) + (i % 7 ? "," : "\n");
            ASSERT_TRUE(file.Write(piece.data(), piece.size()));
            expected += piece;
            // Happens five times, at 0, 20000, 40000, 60000 and 80000, each time with small pieces
            // still waiting. They must go out before the large block or the order breaks.
            if (i % 20000 == 0) {  // larger than the buffer, then exactly its size
                // The first block is one byte over the buffer size, the other four match it. The
                // letters differ (a, g, m, s, y), so a block in the wrong place shows.
                const std::string big(ReportFile::kBufferSize + (i == 0 ? 1 : 0), static_cast<char>('a' + i % 26));
                ASSERT_TRUE(file.Write(big.data(), big.size()));
                expected += big;
            }
        }
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFile(dir / "report.xml"), expected);
}

// A write error that happens only when the buffer goes out still fails.
TEST(ReportFileBuffer, ShortWriteToAFullDeviceFailsAtCommit)
{
    if (!testsupport::PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // This device opens normally and answers every write with "no space left".
    ReportFile file("/dev/full");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("<r/>", 4));  // still in the buffer
    // The four bytes leave the buffer only now, so the commit has to report the error that the
    // write couldn't see.
    EXPECT_FALSE(file.Commit());
}

TEST(ReportFileLimits, FileSizeLimitFailsCleanlyAtItsEdge)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no per-process file size limit (RLIMIT_FSIZE)");
    constexpr rlim_t kLimit = 3 * ReportFile::kBufferSize + 17;
    TempDir dir;
    WriteFile(dir / "report.xml", "old");
    bool atLimit = false;
    bool overLimit = true;
    {
        FileSizeLimit limit(kLimit);
        atLimit = WriteWhole(dir / "exact.xml", std::string(kLimit, 'x'));
        overLimit = WriteWhole(dir / "report.xml", std::string(kLimit + 1, 'x'));
    }
    EXPECT_TRUE(atLimit);
    EXPECT_FALSE(overLimit);
    EXPECT_EQ(ReadFile(dir / "report.xml"), "old");
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"exact.xml", "report.xml"}));
}

// Finds out by trying: the flag may be known to the compiler while the file system of this folder
// doesn't support it.
bool AnonymousFilesWork(const std::string& dir)
{
#if defined(O_TMPFILE)
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#else
    (void)dir;
    return false;
#endif
}

// A writer killed in the middle of the report (here after its first 200 KB
// went out) leaves the folder as it was: the file it wrote has no name.
TEST(ReportFileInterrupted, KilledWriterLeavesNoFile)
{
    ORVEL_SKIP_ON_WINDOWS("needs fork and SIGKILL; tests/windows/ kills a batch under Wine instead");
    for (const bool oldReport : {false, true}) {
        TempDir dir;
        if (!AnonymousFilesWork(dir.path())) GTEST_SKIP() << "no O_TMPFILE here: a named temporary file is used";
        if (oldReport) WriteFile(dir / "report.xml", "old");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ReportFile file(dir / "report.xml");
            const std::string piece(4096, 'x');
            for (int i = 0; i < 50; ++i) file.Write(piece.data(), piece.size());
            (void)!::write(ready[1], "w", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (oldReport) {
            EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.xml"});
            EXPECT_EQ(ReadFile(dir / "report.xml"), "old");
        } else {
            EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
        }
    }
}

}  // namespace
