// Batches over trees and report folders that someone else prepared: links
// out of the input tree, links inside the report folder, and folders that
// cannot take the reports. The real program, the real schema stage, and
// the fake rule-check tool's clean output.
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_test_support.h"
#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using clitest::Joined;
using clitest::Lines;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::RunSetup;
using clitest::Workbench;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& each : Lines(text))
        if (each == line) return true;
    return false;
}

class BatchHostile : public ::testing::Test {
protected:
    BatchHostile() { batchtest::MakeDirs(in); }

    ProcessResult Batch(std::vector<std::string> arguments, const RunSetup& setup = {})
    {
        std::vector<std::string> all{"--report-dir", out};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunQifValidate(bench.Arguments(all), setup);
    }

    Workbench bench;
    std::string in = bench.path("in");
    std::string out = bench.path("out");
};

#if !defined(_WIN32)
// A small tmpfs over a folder, filled to the last byte; unmounted at the
// end. Mounting needs root (as in CI); elsewhere the test says so.
class FullDisk {
public:
    explicit FullDisk(const std::string& folder) : folder_(folder)
    {
        batchtest::MakeDirs(folder);
        const std::string quoted = batchtest::ShellQuoted(folder);
        mounted_ = std::system(("mount -t tmpfs -o size=256k tmpfs " + quoted + " 2>/dev/null").c_str()) == 0;
        if (mounted_) std::system(("dd if=/dev/zero of=" + quoted + "/filler bs=4096 2>/dev/null; sync").c_str());
    }
    ~FullDisk()
    {
        if (mounted_) std::system(("umount " + batchtest::ShellQuoted(folder_)).c_str());
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The library says only "Failed to write to document"; each document's
// line must also say what stopped the write, as a single run does.
TEST_F(BatchHostile, AFailedWriteNamesItsCause)
{
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    WriteFile(in + "/b.qif", clitest::CleanSampleText());
    // Reports of some kilobytes: more than `ulimit -f 1` lets through.
    std::string findings;
    for (int i = 0; i < 100; ++i)
        findings += "<Error><Report>Set size (n=2) differs from 1 children, case " + std::to_string(i) +
                    "</Report><Node>/QIFDocument/Product{1}</Node></Error>";
    bench.SetToolOutput(clitest::CheckOutput(findings, "", ""));
    struct Case {
        const char* name;
        bool fullDisk;
        std::vector<std::string> wrapper;
        const char* cause;
    };
    const Case cases[] = {
        {"a full disk", true, {}, "No space left on device"},
        {"the file size limit", false, {"/bin/sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"}, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FullDisk> disk;
        if (c.fullDisk) {
            disk = std::make_unique<FullDisk>(out);
            if (!disk->Mounted()) {
                std::cout << "[ SKIPPED  ] " << c.name << ": cannot mount a tmpfs here (needs root)\n";
                continue;
            }
        }
        RunSetup setup;
        setup.wrapper = c.wrapper;
        const ProcessResult result = Batch({"--jobs", "2", in}, setup);
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
        for (const char* name : {"a.qif", "b.qif"}) {
            // The cause, not the library's fixed text about the private file.
            const bool named = HasLine(result.err, Joined(in, name) +
                                                       ": failed to run: no report written: the report could not "
                                                       "be written in '" +
                                                       out + "': " + c.cause);
            EXPECT_TRUE(named) << name << ":\n" << result.err;
        }
    }
}
#endif

// Links already in the report folder, at a report's name, at a page's name,
// at the index and where a folder of reports belongs: each is replaced by
// what the batch writes, and nothing outside the report folder changes.
TEST_F(BatchHostile, LinksInTheReportFolderAreReplacedNeverFollowed)
{
    ORVEL_SKIP_ON_WINDOWS("Wine shows Unix symbolic links as the files they lead to");
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    batchtest::MakeDirs(in + "/sub");
    WriteFile(in + "/sub/b.qif", clitest::CleanSampleText());
    const std::string elsewhere = bench.path("elsewhere");
    batchtest::MakeDirs(elsewhere);
    batchtest::MakeDirs(out);
    const std::string victim = bench.path("victim");
    WriteFile(victim, "keep me");
    struct Planted {
        const char* entry;
        std::string target;
    };
    const Planted planted[] = {
        {"a.qif.xml", victim},
        {"a.qif.html", victim},
        {"index.html", victim},
        {"sub", elsewhere},
    };
    for (const Planted& p : planted) batchtest::MakeLink(p.target, out + "/" + p.entry);

    const ProcessResult result = Batch({"--html-pages", in});
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err;
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(batchtest::FilesBelow(elsewhere), std::vector<std::string>{});
    for (const Planted& p : planted) {
        struct stat st;
        ASSERT_EQ(::lstat((out + "/" + p.entry).c_str(), &st), 0) << p.entry;
        EXPECT_FALSE(S_ISLNK(st.st_mode)) << p.entry << " is still a link";
    }
    EXPECT_EQ(batchtest::FilesBelow(out), (std::vector<std::string>{"a.qif.html", "a.qif.xml", "index.html",
                                                                    "sub/b.qif.html", "sub/b.qif.xml"}));
    EXPECT_NE(ReadFile(out + "/a.qif.xml").find("<qif_validation"), std::string::npos);
}

// An entry that is a second name of an input, or that is neither a file
// nor a link, fails its own document only.
TEST_F(BatchHostile, ReportEntriesThatCannotTakeAReportFailTheirDocument)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no hard links through this test's helpers, nor FIFOs");
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    WriteFile(in + "/b.qif", clitest::CleanSampleText());
    WriteFile(in + "/c.qif", clitest::CleanSampleText());
    batchtest::MakeDirs(out + "/b.qif.xml");
    ASSERT_EQ(::link((in + "/c.qif").c_str(), (out + "/c.qif.xml").c_str()), 0);
    const ProcessResult result = Batch({in});
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
    EXPECT_TRUE(HasLine(result.err,
                        in + "/b.qif: failed to run: report path '" + out + "/b.qif.xml' is not a regular file"))
        << result.err;
    EXPECT_TRUE(HasLine(result.err, in + "/c.qif: failed to run: report path '" + out +
                                        "/c.qif.xml' leads to an input of this batch"))
        << result.err;
    EXPECT_EQ(ReadFile(in + "/c.qif"), clitest::CleanSampleText());
    EXPECT_TRUE(PathExists(out + "/a.qif.xml"));
}

// A link in an input folder to a file outside every input folder is passed
// over; --follow-symlinks takes it, and its page still shows none of a file
// that is not XML.
TEST_F(BatchHostile, LinksOutOfTheInputTreeAreSkippedAndNeverShown)
{
    ORVEL_SKIP_ON_WINDOWS("Wine shows Unix symbolic links as the files they lead to");
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    const std::string secret = bench.path("secret.txt");
    WriteFile(secret, "TOPSECRET-1 root:x:0:0\nTOPSECRET-2\nTOPSECRET-3\n");
    batchtest::MakeLink(secret, in + "/innocent.qif");
    const std::string skipped =
        "qif-validate: skipped '" + in +
        "/innocent.qif': a link that leads outside the input folders (see --follow-symlinks)";

    const ProcessResult plain = Batch({"--html-pages", in});
    EXPECT_EQ(plain.status, qifvalidate::kExitClean) << plain.err;
    EXPECT_TRUE(HasLine(plain.err, skipped)) << plain.err;
    EXPECT_FALSE(PathExists(out + "/innocent.qif.xml"));

    const ProcessResult followed = Batch({"--html-pages", "--follow-symlinks", in});
    EXPECT_EQ(followed.status, qifvalidate::kExitProblems) << followed.err;
    EXPECT_FALSE(HasLine(followed.err, skipped)) << followed.err;
    EXPECT_NE(followed.err.find(in + "/innocent.qif: fails to validate: 1 fatal error"), std::string::npos)
        << followed.err;
    const std::string page = ReadFile(out + "/innocent.qif.html");
    EXPECT_NE(page.find("fatal"), std::string::npos);
    EXPECT_EQ(page.find("TOPSECRET"), std::string::npos) << "the page shows the file's lines";
    EXPECT_EQ(followed.err.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(ReadFile(out + "/innocent.qif.xml").find("TOPSECRET"), std::string::npos);
}

}  // namespace
