// Where and how the report is written, and what a failed write leaves.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "QIFValidator.h"
#include "process_state.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using testsupport::FileSizeLimit;
using testsupport::FolderEntries;
using testsupport::StdoutCapture;
using validatortest::ReadReport;
using validatortest::RunFolder;

namespace {

// Runs the whole validator on copies of a sample plan and checks what Validate returns, what was
// printed, and what the report's folder holds afterwards. RunValidator captures standard output
// during the run; ValidateTo leaves it alone, for the tests whose report goes to /dev/stdout. A
// failed write is expected to return false and to print one message with the report path exactly
// as it was given. Tests of features that Windows lacks skip themselves there.
const char* kPlan = "Plans/simplePlan.QIF";

bool RunValidator(const RunFolder& run, const std::string& document, const std::string& report,
                  std::string* printed = nullptr)
{
    StdoutCapture out;
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    const bool ok = validator.Validate();
    const std::string text = out.Finish();
    if (printed) *printed = text;
    return ok;
}

TEST(ValidatorPaths, OddCharactersInAllFourPaths)
{
    const char* names[] = {"blank here", "\xC3\xA9\xE2\x82\xAC non-ASCII", "quote \" and '", "#hash %20percent",
                           "$(touch pwned) `x`; y"};
    for (const char* name : names) {
        if (testsupport::UnnamableHere(name)) continue;
        RunFolder run(name);
        const std::string document = run.CopySample(kPlan, std::string("doc ") + name + ".qif");
        const std::string report = run.path(std::string("report ") + name + ".xml");
        std::string printed;
        EXPECT_TRUE(RunValidator(run, document, report, &printed)) << name << ": " << printed;
        const auto counts = ReadReport(report);
        EXPECT_TRUE(counts.parsed) << name;
        EXPECT_EQ(counts.errors, "0") << name;
        EXPECT_EQ(counts.warnings, "0") << name;
        EXPECT_FALSE(testsupport::PathExists("pwned"));
    }
}

TEST(ReportWriting, MissingFolderIsAFailedWrite)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string report = run.path("no such folder/report.xml");
    std::string printed;
    EXPECT_FALSE(RunValidator(run, document, report, &printed));
    // The whole output is compared, so a second message would fail the test too.
    EXPECT_EQ(printed, "Failed to write to document " + report + "\n");
    EXPECT_EQ(run.ToolRuns(), 1);  // both sections were built first
}

TEST(ReportWriting, FullDiskIsAFailedWrite)
{
    // On Linux this device can be opened, but each write to it fails with "no space left". The
    // failure thus comes while writing, not while opening.
    if (!testsupport::PathExists("/dev/full")) GTEST_SKIP();
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    std::string printed;
    EXPECT_FALSE(RunValidator(run, document, "/dev/full", &printed));
    EXPECT_EQ(printed, "Failed to write to document /dev/full\n");
}

TEST(ReportWriting, FailedWriteLeavesTheOldReportAndNoLitter)
{
    RunFolder run;
    ::chmod(run.path("").c_str(), 0755);  // reachable for the unprivileged run
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string folder = run.path("locked");
    ::mkdir(folder.c_str(), 0755);
    testsupport::WriteFile(folder + "/report.xml", "old report");
    ::chmod(folder.c_str(), 0555);
    const int result = testsupport::RunWithoutPrivileges(
        [&] {
            std::string printed;
            const bool ok = RunValidator(run, document, folder + "/report.xml", &printed);
            return !ok && printed == "Failed to write to document " + folder + "/report.xml\n";
        },
        {document, run.qifDir() + "/QIFApplications/QIFDocument.xsd", run.toolsDir() + "/bin/xsltproc"});
    ::chmod(folder.c_str(), 0755);
    if (result == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(result, 0) << "the write did not fail with its message";
    EXPECT_EQ(testsupport::ReadFile(folder + "/report.xml"), "old report");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"report.xml"});
}

TEST(ReportWriting, WriteErrorLeavesTheOldReportAndNoLitter)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no per-process file size limit (RLIMIT_FSIZE) to make the write fail");
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string folder = run.path("out");
    ::mkdir(folder.c_str(), 0755);
    testsupport::WriteFile(folder + "/report.xml", "old report");
    std::string printed;
    {
        FileSizeLimit limit(200);
        EXPECT_FALSE(RunValidator(run, document, folder + "/report.xml", &printed));
    }
    EXPECT_EQ(printed, "Failed to write to document " + folder + "/report.xml\n");
    EXPECT_EQ(testsupport::ReadFile(folder + "/report.xml"), "old report");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"report.xml"});
}

TEST(ReportWriting, ReplacesTheOldReportWithoutLitter)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string folder = run.path("out");
    ::mkdir(folder.c_str(), 0755);
    testsupport::WriteFile(folder + "/report.xml", "old report");
    EXPECT_TRUE(RunValidator(run, document, folder + "/report.xml"));
    EXPECT_TRUE(ReadReport(folder + "/report.xml").parsed);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"report.xml"});
}

#if defined(_WIN32)
// tests/windows/report_file_test.cpp checks the Windows form where it can.
TEST(ReportWriting, SymbolicLinkIsFollowed)
{
    GTEST_SKIP() << "no Unix symbolic links on Windows (Wine shows them as the files they lead to)";
}
#else
TEST(ReportWriting, SymbolicLinkIsFollowed)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    testsupport::WriteFile(run.path("real.xml"), "old");
    ASSERT_EQ(::symlink("real.xml", run.path("link.xml").c_str()), 0);
    EXPECT_TRUE(RunValidator(run, document, run.path("link.xml")));
    struct stat st;
    ASSERT_EQ(::lstat(run.path("link.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(ReadReport(run.path("real.xml")).parsed);
}
#endif

// Points the process's standard output somewhere else while it lives.
class StdoutRedirect {
public:
    // Keeps a duplicate of the current standard output for the destructor. The caller still owns
    // `fd` and may close it at once, since dup2 makes descriptor 1 a separate copy.
    explicit StdoutRedirect(int fd) : saved_(::dup(1))
    {
        // Text still in the stdio buffer belongs to the old target; without the flush it would
        // come out at the new one.
        std::fflush(stdout);
        ::dup2(fd, 1);
    }
    ~StdoutRedirect()
    {
        // The reverse of the constructor's flush: what was buffered during the redirection must go
        // out before descriptor 1 is switched back.
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

// Leaves standard output as the caller set it up; a StdoutCapture here would take the place of the
// redirection under test.
bool ValidateTo(const RunFolder& run, const std::string& document, const std::string& report)
{
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    return validator.Validate();
}

TEST(ReportWriting, StandardOutputPipeIsWrittenInPlace)
{
#if defined(_WIN32)
    GTEST_SKIP() << "/dev/stdout has no Windows form";
#else
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string received;
    // A pipe holds a limited amount, so a report larger than that would block the validator
    // forever if nobody were reading at the same time.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
    });
    bool ok = false;
    {
        // The test's own write end is closed right after this, leaving descriptor 1 as its write
        // end. When the redirection ends, that one goes too, and the reader sees the end of the
        // data.
        StdoutRedirect redirect(fds[1]);
        ::close(fds[1]);
        ok = ValidateTo(run, document, "/dev/stdout");
    }
    // Must come after the block above, or the reader would wait for an end that never comes. After
    // the join, `received` can be read without a lock.
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(ok);
    EXPECT_NE(received.find("<qif_validation>"), std::string::npos) << received;
#endif
}

TEST(ReportWriting, StandardOutputFileIsContinuedNotReplaced)
{
#if defined(_WIN32)
    GTEST_SKIP() << "/dev/stdout has no Windows form";
#endif
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string out = run.path("stdout.txt");
    testsupport::WriteFile(out, "earlier output\n");
    struct stat before;
    ASSERT_EQ(::stat(out.c_str(), &before), 0);
    // Opened for appending, as a shell does for ">>", so the report has to land behind the text
    // already there.
    const int fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
    bool ok = false;
    {
        StdoutRedirect redirect(fd);
        ok = ValidateTo(run, document, "/dev/stdout");
    }
    ::close(fd);
    EXPECT_TRUE(ok);
    struct stat after;
    ASSERT_EQ(::stat(out.c_str(), &after), 0);
    // The same inode means the file was written to, not replaced by a new one under the same name.
    EXPECT_EQ(before.st_ino, after.st_ino);
    const std::string text = testsupport::ReadFile(out);
    // rfind with position 0 tests for a prefix: the report must start directly after the earlier
    // line.
    EXPECT_EQ(text.rfind("earlier output\n<?xml", 0), 0u) << text;
}

TEST(ReportWriting, LongReportNameStillGetsATemporarySibling)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    // 240 + 4 = 244 characters, within the usual limit of 255 for one file name. A temporary name
    // made by adding more than 11 characters to it would be too long.
    const std::string report = run.path(std::string(240, 'r') + ".xml");
    EXPECT_TRUE(RunValidator(run, document, report));
    EXPECT_TRUE(ReadReport(report).parsed);
}

// One way of naming the document itself as the report path. `make` gets the
// run folder, where the document is "doc.qif", and a descriptor open on it.
struct SelfReportCase {
    const char* name;
    std::function<std::string(const RunFolder& run, int documentFd)> make;
};
void PrintTo(const SelfReportCase& c, std::ostream* os) { *os << c.name; }

class ReportIsTheDocument : public ::testing::TestWithParam<SelfReportCase> {};

TEST_P(ReportIsTheDocument, IsAFailedWriteAndTheDocumentStays)
{
#if defined(_WIN32)
    for (const char* posix : {"SymbolicLink", "LinkToALink", "ProcSelfFd", "DevFd"})
        if (std::string(GetParam().name) == posix)
            GTEST_SKIP() << "no Windows form: Unix symbolic links (Wine shows them as the files they lead to), "
                            "/proc/self/fd and /dev/fd";
#endif
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string original = testsupport::ReadFile(document);
    ::mkdir(run.path("sub").c_str(), 0755);
    // The descriptor stays open until the run is over, because the /proc/self/fd and /dev/fd cases
    // name the document through it. O_CLOEXEC keeps it from programs the run starts.
    const int fd = ::open(document.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // May create links in the run folder. If that fails it throws, which GoogleTest reports as a
    // failure of this case.
    const std::string report = GetParam().make(run, fd);
    std::string printed;
    const bool ok = RunValidator(run, document, report, &printed);
    ::close(fd);
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, "Failed to write to document " + report + "\n");
    EXPECT_EQ(testsupport::ReadFile(document), original);
    EXPECT_EQ(run.ToolRuns(), 1);  // both sections were built first
}

// Creates the link in the run folder and returns its path. The target is stored as given, so a
// bare name means a file beside the link. Errors are thrown because GoogleTest's ASSERT macros
// work only in functions returning void.
std::string SymbolicLink(const RunFolder& run, const std::string& target, const std::string& name)
{
#if defined(_WIN32)
    (void)target;
    throw std::runtime_error("no symbolic links on Windows");
#else
    if (::symlink(target.c_str(), run.path(name).c_str()) != 0) throw std::runtime_error("symlink failed");
#endif
    return run.path(name);
}

INSTANTIATE_TEST_SUITE_P(
    PathForms, ReportIsTheDocument,
    ::testing::Values(
        SelfReportCase{"SamePath", [](const RunFolder& run, int) { return run.path("doc.qif"); }},
        SelfReportCase{"DotComponent", [](const RunFolder& run, int) { return run.path("./doc.qif"); }},
        SelfReportCase{"DotDotComponent", [](const RunFolder& run, int) { return run.path("sub/../doc.qif"); }},
        SelfReportCase{
            "RelativeToWorkingFolder",
            [](const RunFolder& run, int) { return std::filesystem::relative(run.path("doc.qif")).string(); }},
        SelfReportCase{"SymbolicLink",
                       [](const RunFolder& run, int) { return SymbolicLink(run, "doc.qif", "link.xml"); }},
        SelfReportCase{"LinkToALink",
                       [](const RunFolder& run, int) {
                           SymbolicLink(run, "doc.qif", "first.xml");
                           return SymbolicLink(run, "first.xml", "second.xml");
                       }},
        SelfReportCase{"HardLink",
                       [](const RunFolder& run, int) {
                           if (::link(run.path("doc.qif").c_str(), run.path("hard.xml").c_str()) != 0)
                               throw std::runtime_error("link failed");
                           return run.path("hard.xml");
                       }},
        SelfReportCase{"ProcSelfFd",
                       [](const RunFolder&, int fd) { return "/proc/self/fd/" + std::to_string(fd); }},
        SelfReportCase{"DevFd", [](const RunFolder&, int fd) { return "/dev/fd/" + std::to_string(fd); }}),
    [](const ::testing::TestParamInfo<SelfReportCase>& info) { return std::string(info.param.name); });

// Well-formed by the parser's own judgement: no error at all, not merely a
// root element (a parser stopped by a fatal error may still have one).
bool IsWellFormedFile(const std::string& path)
{
    testsupport::EnsureXercesInitialized();
    xercesc::XercesDOMParser parser;
    // Without validation, the lack of a schema or DTD for the report does not count as an error.
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    xercesc::HandlerBase errors;  // throws on fatal errors
    parser.setErrorHandler(&errors);
    try {
        parser.parse(path.c_str());
    } catch (...) {
        return false;
    }
    // The handler lets non-fatal errors pass without throwing, so they are visible only in this
    // count.
    return parser.getErrorCount() == 0 && parser.getDocument() && parser.getDocument()->getDocumentElement();
}

struct ToolOutputCase {
    const char* name;
    // The complete text that the run's tool gives in place of a real check report.
    const char* output;
};
void PrintTo(const ToolOutputCase& c, std::ostream* os) { *os << c.name; }

class ToolOutputWithoutXml10Form : public ::testing::TestWithParam<ToolOutputCase> {};

// Tool output whose content has no faithful XML 1.0 form never leaves a
// broken report: either the report reads back well-formed, or the write
// fails with its message and the previous report stays.
TEST_P(ToolOutputWithoutXml10Form, NeverGivesABrokenReport)
{
    RunFolder run;
    const std::string document = run.CopySample(kPlan, "doc.qif");
    const std::string report = run.path("report.xml");
    testsupport::WriteFile(report, "<previous/>");
    run.SetToolOutput(GetParam().output);
    std::string printed;
    const bool ok = RunValidator(run, document, report, &printed);
    if (ok) {
        EXPECT_TRUE(IsWellFormedFile(report)) << testsupport::ReadFile(report);
    } else {
        EXPECT_EQ(printed, "Failed to write to document " + report + "\n");
        EXPECT_EQ(testsupport::ReadFile(report), "<previous/>");
    }
    EXPECT_EQ(FolderEntries(run.path("")),
              (std::vector<std::string>{"doc.qif", "qif run", "report.xml", "tools run"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolOutputWithoutXml10Form,
    ::testing::Values(
        // Written by the serializer as a bare "&x;", with no DOCTYPE to declare x.
        ToolOutputCase{"EntityReference",
                       "<?xml version=\"1.0\"?>\n<!DOCTYPE CheckReport [<!ENTITY x \"expanded\">]>\n"
                       "<CheckReport><CheckFormat><Error><Report>&x;</Report></Error></CheckFormat>"
                       "<CheckQuality/><CheckSemantic/></CheckReport>\n"},
        ToolOutputCase{
            "EntityReferenceInQuality",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE CheckReport [<!ENTITY x \"<Error>e</Error>\">]>\n"
            "<CheckReport><CheckFormat/><CheckQuality>&x;</CheckQuality><CheckSemantic/></CheckReport>\n"},
        // XML 1.1 allows control characters as references; XML 1.0 not at all.
        ToolOutputCase{"Xml11ControlCharacterInText",
                       "<?xml version=\"1.1\"?>\n<CheckReport><CheckFormat><Error><Report>a&#x1;b</Report></Error>"
                       "</CheckFormat><CheckQuality/><CheckSemantic/></CheckReport>\n"},
        ToolOutputCase{"Xml11ControlCharacterInAttribute",
                       "<?xml version=\"1.1\"?>\n<CheckReport><CheckFormat a=\"&#x1F;\"/>"
                       "<CheckQuality/><CheckSemantic/></CheckReport>\n"}),
    [](const ::testing::TestParamInfo<ToolOutputCase>& info) { return std::string(info.param.name); });

}  // namespace
