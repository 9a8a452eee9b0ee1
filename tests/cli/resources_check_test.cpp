// A broken QIF resources folder is named as such, in one line with exit
// status 2, instead of showing as errors in the user's document or as a
// failed run: the real schema set with one part removed or spoilt, and the
// real xsltproc with the project's stylesheet missing a part.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#if !defined(_WIN32)
#include "process_probe.h"
#endif
#include "exit_status.h"
#include "schema_set_check.h"
#include "stylesheet_check.h"

namespace {

using clitest::Lines;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// A qif dir of links to the real files, one folder level deep, so that a
// single file can be taken away or replaced without copying the set. On
// Windows, where links need a privilege, copies of them.
void LinkFolder(const std::string& from, const std::string& to)
{
    ASSERT_EQ(::mkdir(to.c_str(), 0755), 0);
    for (const std::string& name : FilesIn(from)) {
#if defined(_WIN32)
        const auto copy = std::filesystem::u8path(to + "/" + name);
        std::filesystem::copy_file(std::filesystem::u8path(from + "/" + name), copy);
        // Writable, unlike the shared set: the tests take files away.
        std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
#else
        ASSERT_EQ(::symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()), 0) << name;
#endif
    }
}

// The stylesheet check's time limit where the test is not about it: far
// beyond what any of the stand-in tools takes.
constexpr std::chrono::seconds kLimit{60};

#if defined(_WIN32)
// The stand-in for the stylesheet check's tool where the POSIX tests write
// a shell script: the fake-tool program in `temp`, told by its files what to
// print on standard error, how long to wait and how to end.
std::string CheckTool(const TempDir& temp, const std::string& messages, int status, long milliseconds = 0)
{
    const std::string tool = temp / "tool.exe";
    if (!PathExists(tool)) testsupport::InstallFakeTool(tool);
    WriteFile(temp / "output", "");
    WriteFile(temp / "stderr", messages);
    WriteFile(temp / "exit-code", std::to_string(status));
    WriteFile(temp / "sleep-ms", std::to_string(milliseconds));
    return tool;
}
#endif

// How xsltproc names an included file in its messages: as the path on
// POSIX, as a file URL on Windows (file:/C:/...).
std::string IncludedFile(std::string path)
{
#if defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
    return "file:/" + path;
#else
    return path;
#endif
}

class BrokenResources : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(qifDir.c_str(), 0755), 0);
        LinkFolder(testsupport::SchemaDir() + "/QIFApplications", qifDir + "/QIFApplications");
        LinkFolder(testsupport::SchemaDir() + "/QIFLibrary", qifDir + "/QIFLibrary");
        LinkFolder(testsupport::ResourcesDir() + "/QIFCheck", qifDir + "/QIFCheck");
        WriteFile(input, clitest::CleanSampleText());
        WriteFile(report, kOldReport);
    }

    void Replace(const std::string& relative, const std::string& content) const
    {
        ::unlink((qifDir + "/" + relative).c_str());
        WriteFile(qifDir + "/" + relative, content);
    }
    void Remove(const std::string& relative) const { ASSERT_EQ(::unlink((qifDir + "/" + relative).c_str()), 0); }

    ProcessResult Run() const
    {
        return RunQifValidate({"--qif-dir", qifDir, "--tools-dir", testsupport::RealToolsDir(), input, report});
    }

    // One line, status 2, the old report untouched, nothing on stdout.
    void ExpectRefused(const ProcessResult& result, const std::string& start, const std::string& part) const
    {
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err << result.out;
        ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("qif-validate: " + start, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(report), kOldReport);
    }

    const std::string kOldReport = "<qif_validation><old/></qif_validation>\n";
    TempDir temp;
    std::string qifDir = temp / "qif";
    std::string input = temp / "part.qif";
    std::string report = temp / "report.xml";
};

struct SchemaCase {
    const char* name;
    std::function<void(const BrokenResources&)> spoil;
    std::string where;  // the part of the line that names the file and the problem
};
void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

class BrokenSchemaSet : public BrokenResources, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(BrokenSchemaSet, IsRefusedWithOneLineNamingTheFile)
{
    if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
    GetParam().spoil(*this);
    ExpectRefused(Run(), "the QIF schema set in '" + qifDir + "' is broken: ", GetParam().where);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSchemaSet,
    ::testing::Values(
        // The first file the set asks for from QIFLibrary/ is the local
        // copy of the remote XML Signature schema.
        SchemaCase{
            "NoLibraryFolder",
            [](const BrokenResources& b) {
                const std::string folder = b.qifDir + "/QIFLibrary";
                for (const std::string& name : FilesIn(folder)) ::unlink((folder + "/" + name).c_str());
                ::rmdir(folder.c_str());
            },
            clitest::Native("QIFApplications/QIFDocument.xsd") +
                ":18:99: the remote schema "
                "'http://www.w3.org/TR/2002/REC-xmldsig-core-20020212/xmldsig-core-schema.xsd' has no local "
                "copy QIFLibrary/xmldsig-core-schema.xsd"},
        SchemaCase{"MissingLibraryFile", [](const BrokenResources& b) { b.Remove("QIFLibrary/Units.xsd"); },
                   ": cannot read " + clitest::Native("QIFLibrary/Units.xsd") + ": No such file or directory"},
        SchemaCase{"FileNotWellFormed",
                   [](const BrokenResources& b) {
                       b.Replace("QIFLibrary/Units.xsd", "<?xml version=\"1.0\"?>\n<xs:schema\n");
                   },
                   clitest::Native("QIFLibrary/Units.xsd") + ":3:1: "},
        SchemaCase{"UndefinedType",
                   [](const BrokenResources& b) {
                       b.Replace("QIFLibrary/Units.xsd",
                                 "<?xml version=\"1.0\"?>\n"
                                 "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"\n"
                                 "  targetNamespace=\"http://qifstandards.org/xsd/qif3\"\n"
                                 "  xmlns=\"http://qifstandards.org/xsd/qif3\" elementFormDefault=\"qualified\">\n"
                                 "  <xs:element name=\"Odd\" type=\"NoSuchType\"/>\n"
                                 "</xs:schema>\n");
                   },
                   clitest::Native("QIFLibrary/Units.xsd") + ":5:"}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return std::string(info.param.name); });

// A stylesheet whose included file is missing: before, xsltproc's compile
// errors and then a failed run.
TEST_F(BrokenResources, StylesheetMissingAnIncludedFileIsRefusedBeforeTheRun)
{
    if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
    Remove("QIFCheck/CheckQuality.xsl");
    ExpectRefused(Run(), "the rule-check stylesheet '" + clitest::StylesheetIn(qifDir) + "' does not compile: ",
                  "xsl:include : unable to load " + IncludedFile(qifDir + "/QIFCheck/CheckQuality.xsl"));
}

TEST_F(BrokenResources, StylesheetNotWellFormedIsRefused)
{
    if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
    Replace("QIFCheck/CheckLib.xsl", "<xsl:stylesheet");
    ExpectRefused(Run(), "the rule-check stylesheet '" + clitest::StylesheetIn(qifDir) + "' does not compile: ",
                  "CheckLib.xsl");
}

// The sound folder as it was linked: the checks pass it, and the document's
// own schema error is reported as usual.
TEST_F(BrokenResources, SoundFolderPassesAndTheDocumentIsJudged)
{
    if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
    WriteFile(input, clitest::SchemaErrorText());
    const ProcessResult result = Run();
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err << result.out;
    EXPECT_EQ(qifvalidate::SchemaSetProblem(qifDir), std::nullopt);
}

using qifvalidate::FirstCompileError;
using qifvalidate::SchemaSetProblem;

TEST(SchemaSetCheck, TheShippedSetCompiles)
{
    EXPECT_EQ(SchemaSetProblem(testsupport::SchemaDir()), std::nullopt);
}

// Never the network: a remote import without a local copy is a problem of
// the folder, not something to fetch.
TEST(SchemaSetCheck, RemoteImportIsNeverFetched)
{
    testsupport::LoopbackListener listener;
    TempDir temp;
    ASSERT_EQ(::mkdir((temp / "QIFApplications").c_str(), 0755), 0);
    WriteFile(temp / "QIFApplications/QIFDocument.xsd",
              "<?xml version=\"1.0\"?>\n"
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:x\">\n"
              "  <xs:import namespace=\"urn:y\" schemaLocation=\"" +
                  listener.Url("y.xsd") +
                  "\"/>\n"
                  "</xs:schema>\n");
    const auto problem = SchemaSetProblem(temp.path());
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->rfind(clitest::Native("QIFApplications/QIFDocument.xsd:3:"), 0), 0u) << *problem;
    EXPECT_NE(problem->find("has no local copy QIFLibrary/y.xsd"), std::string::npos) << *problem;
    EXPECT_FALSE(listener.WasContacted());
}

TEST(SchemaSetCheck, OversizedFileIsNotRead)
{
    TempDir temp;
    ASSERT_EQ(::mkdir((temp / "QIFApplications").c_str(), 0755), 0);
    const std::string entry = temp / "QIFApplications/QIFDocument.xsd";
    // One byte past the limit, as a sparse file.
    WriteFile(entry, "");
    ASSERT_EQ(::truncate(entry.c_str(), static_cast<off_t>(qifvalidate::kMaxSchemaFileBytes + 1)), 0);
    const auto problem = SchemaSetProblem(temp.path());
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("is larger than 16 MiB"), std::string::npos) << *problem;
    // At the limit it is read (and then fails as the zero bytes it holds).
    ASSERT_EQ(::truncate(entry.c_str(), static_cast<off_t>(qifvalidate::kMaxSchemaFileBytes)), 0);
    const auto atLimit = SchemaSetProblem(temp.path());
    ASSERT_TRUE(atLimit.has_value());
    EXPECT_EQ(atLimit->find("is larger than"), std::string::npos) << *atLimit;
}

struct CompileErrorCase {
    const char* name;
    const char* messages;
    const char* line;
};
void PrintTo(const CompileErrorCase& c, std::ostream* os) { *os << c.name; }

class CompileError : public ::testing::TestWithParam<CompileErrorCase> {};

TEST_P(CompileError, IsTakenFromTheToolsMessages)
{
    EXPECT_EQ(FirstCompileError(GetParam().messages), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompileError,
    ::testing::Values(
        CompileErrorCase{
            "WithItsDetail",
            "warning: failed to load external entity \"q/CheckQuality.xsl\"\n"
            "compilation error: file q/Check.xsl line 27 element include\n"
            "xsl:include : unable to load q/CheckQuality.xsl\n",
            "file q/Check.xsl line 27 element include: xsl:include : unable to load q/CheckQuality.xsl"},
        CompileErrorCase{"Alone", "compilation error: file a.xsl line 1\n", "file a.xsl line 1"},
        CompileErrorCase{"FirstOfTwo", "compilation error: one\ncompilation error: two\n", "one"},
        CompileErrorCase{"NoneGivesTheFirstLine", "\n  a.xsl:1: parser error : Start tag expected\n",
                         "a.xsl:1: parser error : Start tag expected"},
        CompileErrorCase{"Nothing", "", ""}),
    [](const ::testing::TestParamInfo<CompileErrorCase>& info) { return std::string(info.param.name); });

// With the reason the system gave where the runner knows it (POSIX).
TEST(StylesheetCheck, ToolThatCannotRunIsNamed)
{
    TempDir temp;
    WriteFile(temp / "not-a-program", "neither a script nor a program\n");
    ::chmod((temp / "not-a-program").c_str(), 0755);
    struct {
        std::string tool;
        std::string reason;
    } cases[] = {
        {temp / "no-such-tool", "No such file or directory"},
#if !defined(_WIN32)
        {temp / "not-a-program", "Exec format error"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(qifvalidate::StylesheetProblem(c.tool, temp.path(), kLimit),
                  "cannot run the rule-check tool '" + c.tool + "': " + c.reason);
    }
}

TEST(StylesheetCheck, OtherStatusesAreLeftToTheRun)
{
    TempDir temp;
    const std::string stylesheet = clitest::StylesheetIn(temp.path());
#if defined(_WIN32)
    const std::string tool = CheckTool(temp, "some message\n", 6);
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), kLimit), std::nullopt);
    CheckTool(temp, "compilation error: x\n", 5);
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), kLimit),
              "the rule-check stylesheet '" + stylesheet + "' does not compile: x");
    CheckTool(temp, "", 4);
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), kLimit),
              "the rule-check stylesheet '" + stylesheet + "' does not compile (xsltproc exit status 4)");
#else
    testsupport::WriteScript(temp / "tool", "#!/bin/sh\necho 'some message' >&2\nexit 6\n");
    EXPECT_EQ(qifvalidate::StylesheetProblem(temp / "tool", temp.path(), kLimit), std::nullopt);
    testsupport::WriteScript(temp / "tool", "#!/bin/sh\necho 'compilation error: x' >&2\nexit 5\n");
    EXPECT_EQ(qifvalidate::StylesheetProblem(temp / "tool", temp.path(), kLimit),
              "the rule-check stylesheet '" + stylesheet + "' does not compile: x");
    testsupport::WriteScript(temp / "tool", "#!/bin/sh\nexit 4\n");
    EXPECT_EQ(qifvalidate::StylesheetProblem(temp / "tool", temp.path(), kLimit),
              "the rule-check stylesheet '" + stylesheet + "' does not compile (xsltproc exit status 4)");
#endif
}

// A tool that writes far more than is kept is still read to its end (it
// would block on a full pipe otherwise), and its first error is named.
TEST(StylesheetCheck, MessagesPastTheCapAreReadAndDropped)
{
    TempDir temp;
    const std::size_t junk = qifvalidate::kMaxStylesheetCheckMessages * 4;
#if defined(_WIN32)
    const std::string tool = CheckTool(temp, "compilation error: first\ndetail\n" + std::string(junk, 'x'), 5);
#else
    const std::string tool = temp / "tool";
    testsupport::WriteScript(tool, "#!/bin/sh\nprintf 'compilation error: first\\ndetail\\n' >&2\n"
                                   "head -c " +
                                       std::to_string(junk) +
                                       " /dev/zero | tr '\\0' x >&2\n"
                                       "exit 5\n");
#endif
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), kLimit), "the rule-check stylesheet '" +
                                                                             clitest::StylesheetIn(temp.path()) +
                                                                             "' does not compile: first: detail");
}

// A tool that hangs while compiling is stopped at the limit; one that
// ends just inside it is judged by its status.
TEST(StylesheetCheck, HungToolIsStoppedAtTheLimit)
{
    TempDir temp;
#if defined(_WIN32)
    const std::string tool = CheckTool(temp, "", 0, 30000);
#else
    const std::string tool = temp / "tool";
    testsupport::WriteScript(tool, "#!/bin/sh\nexec sleep 30\n");
#endif
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), std::chrono::milliseconds(300)),
              "the rule-check stylesheet '" + clitest::StylesheetIn(temp.path()) +
                  "' did not compile within the rule-check time limit of 0.3 s (see --timeout)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
#if defined(_WIN32)
    CheckTool(temp, "", 0, 100);
#else
    testsupport::WriteScript(tool, "#!/bin/sh\nsleep 0.1\nexit 0\n");
#endif
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), std::chrono::seconds(20)), std::nullopt);
}

// What a hung tool started goes with it: the whole group is killed at the
// limit, not the tool alone.
#if defined(_WIN32)
TEST(StylesheetCheck, WhatAHungToolStartedIsStoppedWithIt)
{
    GTEST_SKIP() << "watches a POSIX process group; on Windows the runner's job object holds what the tool starts";
}
#else
TEST(StylesheetCheck, WhatAHungToolStartedIsStoppedWithIt)
{
    TempDir temp;
    const std::string tool = temp / "tool";
    const std::string pids = temp / "child-pid";
    testsupport::WriteScript(tool, "#!/bin/sh\nsleep 30 &\necho $! > '" + pids + "'\nsleep 30\n");
    EXPECT_EQ(qifvalidate::StylesheetProblem(tool, temp.path(), std::chrono::milliseconds(300)),
              "the rule-check stylesheet '" + clitest::StylesheetIn(temp.path()) +
                  "' did not compile within the rule-check time limit of 0.3 s (see --timeout)");
    const pid_t child = rulechecktest::AwaitPid(pids, std::chrono::seconds(5));
    ASSERT_NE(child, 0) << "the tool never started its child";
    EXPECT_TRUE(rulechecktest::ProcessEnds(child, std::chrono::seconds(5)));
}
#endif

}  // namespace
