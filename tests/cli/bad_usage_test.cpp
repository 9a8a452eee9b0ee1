// qif-validate refuses a run that cannot succeed before it starts one: one
// line on standard error, status 2, no report and no rule-check tool run.
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using clitest::Lines;
using clitest::RunQifValidate;
using clitest::Workbench;
using testsupport::PathExists;
using testsupport::WriteFile;

// Everything a case needs, made fresh per case: a readable input and a free
// report path next to a working qif dir and tools dir.
struct Scene {
    // Declared first because members are initialised in declaration order and the two paths below
    // are built from it.
    Workbench bench;
    std::string input = bench.path("in.qif");
    std::string report = bench.path("report.xml");

    // Only the input is written. The report path stays unused, so a file found there after the run
    // must have come from the program.
    Scene() { WriteFile(input, clitest::CleanSampleText()); }
};

struct UsageCase {
    const char* name;
    // The arguments, built from the scene; may also change the scene.
    std::function<std::vector<std::string>(Scene&)> arguments;
    // The whole line after "qif-validate: ", built from the scene.
    std::function<std::string(const Scene&)> message;
    bool needsPermissions = false;      // run as an unprivileged user
    const char* windowsSkip = nullptr;  // why Windows has no such case
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class BadUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BadUsage, OneLineStatusTwoAndNothingRun)
{
    const UsageCase& c = GetParam();
    if (c.windowsSkip) ORVEL_SKIP_ON_WINDOWS(c.windowsSkip);
    Scene scene;
    const std::vector<std::string> arguments = c.arguments(scene);
    if (c.needsPermissions) {
        // Permissions do not bind root: such a case runs as nobody, in a
        // child process that reports whether everything held.
        ::chmod(scene.bench.temp().path().c_str(), 0755);
        const int outcome = testsupport::RunWithoutPrivileges(
            [&] {
                const clitest::ProcessResult result = RunQifValidate(arguments);
                return result.status == qifvalidate::kExitNoReport &&
                       result.err == "qif-validate: " + c.message(scene) + "\n" && result.out.empty();
            },
            {QIF_VALIDATE_EXE});
        if (outcome == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
        EXPECT_EQ(outcome, 0) << "expected status 2 and: qif-validate: " << c.message(scene);
    } else {
        const clitest::ProcessResult result = RunQifValidate(arguments);
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
        EXPECT_EQ(result.err, "qif-validate: " + c.message(scene) + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(PathExists(scene.report));
    EXPECT_FALSE(scene.bench.ToolRan());
}

// Ends the messages about the command line itself. Messages about files and folders go without it.
const std::string kHint = " (try 'qif-validate --help')";
// This and the next name are relative to the qif dir: a message quotes the folder and then gives
// the name unquoted, as in "qif dir 'D' holds no readable" followed by the name.
const std::string kSchemaEntry = clitest::Native("QIFApplications/QIFDocument.xsd");
const std::string kStylesheet = clitest::Native("QIFCheck/Check.xsl");
#if defined(_WIN32)
const std::string kTool = "bin\\xsltproc.exe";
#else
// Relative to the tools dir. The separator and the extension differ by platform because the
// messages are compared character by character.
const std::string kTool = "bin/xsltproc";
#endif
const char* const kNoPermissions = "Windows files have no POSIX permission bits";
#if defined(_WIN32)
const std::string kNullDevice = "NUL";
#else
// Present on the system already, so the device case has nothing to create.
const std::string kNullDevice = "/dev/null";
#endif

std::vector<UsageCase> Cases()
{
    using Args = std::vector<std::string>;
    return {
        {"NoArguments", [](Scene&) { return Args{}; }, [](const Scene&) { return "missing INPUT.qif" + kHint; }},
        {"ExtraOperand",
         [](Scene& s) {
             return s.bench.Arguments({s.input, s.report, "third"});
         },
         [](const Scene&) { return "extra operand 'third'" + kHint; }},
        {"UnknownOption",
         [](Scene& s) {
             return s.bench.Arguments({"--strict", s.input, s.report});
         },
         [](const Scene&) { return "unrecognized option '--strict'" + kHint; }},
        {"OptionWithoutItsValue",
         [](Scene& s) {
             return Args{s.input, s.report, "--tools-dir"};
         },
         [](const Scene&) { return "option '--tools-dir' requires an argument" + kHint; }},
        {"DashForStandardOutput",
         [](Scene& s) {
             return s.bench.Arguments({s.input, "-"});
         },
         [](const Scene&) {
             return "'-' (standard output) is not supported as REPORT; name a file, e.g. ./-" + kHint;
         }},
        {"MissingInput",
         [](Scene& s) {
             return s.bench.Arguments({s.bench.path("absent.qif"), s.report});
         },
         [](const Scene& s) {
             return "cannot read '" + s.bench.path("absent.qif") + "': No such file or directory";
         }},
        {"InputIsADirectory",
         [](Scene& s) {
             return s.bench.Arguments({s.bench.temp().path(), s.report});
         },
         [](const Scene& s) { return "input '" + s.bench.temp().path() + "' is a directory"; }},
        // A pipe would be read empty by the second of the two stages.
        {"InputIsAPipe",
         [](Scene& s) {
             ::mkfifo(s.bench.path("fifo").c_str(), 0644);
             return s.bench.Arguments({s.bench.path("fifo"), s.report});
         },
         [](const Scene& s) { return "input '" + s.bench.path("fifo") + "' is not a regular file"; }, false,
         "Windows has no FIFOs (InputIsADevice is its case)"},
        // So would a device.
        {"InputIsADevice",
         [](Scene& s) {
             return s.bench.Arguments({kNullDevice, s.report});
         },
         [](const Scene&) { return "input '" + kNullDevice + "' is not a regular file"; }},
        {"UnreadableInput",
         [](Scene& s) {
             ::chmod(s.input.c_str(), 0);
             return s.bench.Arguments({s.input, s.report});
         },
         [](const Scene& s) { return "cannot read '" + s.input + "': Permission denied"; }, true, kNoPermissions},
        {"ReportFolderMissing",
         [](Scene& s) {
             return s.bench.Arguments({s.input, s.bench.path("no/such/report.xml")});
         },
         [](const Scene& s) {
             return "cannot write '" + s.bench.path("no/such/report.xml") + "': folder '" +
                    s.bench.path("no/such") + "': No such file or directory";
         }},
        {"ReportFolderIsAFile",
         [](Scene& s) {
             return s.bench.Arguments({s.input, s.input + "/report.xml"});
         },
         [](const Scene& s) {
             return "cannot write '" + s.input + "/report.xml': '" + s.input + "' is not a directory";
         }},
        {"ReportIsADirectory",
         [](Scene& s) {
             return s.bench.Arguments({s.input, s.bench.qifDir()});
         },
         [](const Scene& s) { return "report '" + s.bench.qifDir() + "' is a directory"; }},
        // Writing the report over the document would destroy it; a second
        // spelling of the same file must be seen too.
        {"ReportIsTheInput",
         [](Scene& s) {
             return s.bench.Arguments({s.input, s.bench.path("./in.qif")});
         },
         [](const Scene& s) { return "report '" + s.bench.path("./in.qif") + "' would overwrite the input"; }},
        {"ReadOnlyReportFolder",
         [](Scene& s) {
             ::mkdir(s.bench.path("ro").c_str(), 0555);
             return s.bench.Arguments({s.input, s.bench.path("ro/report.xml")});
         },
         [](const Scene& s) { return "cannot write '" + s.bench.path("ro/report.xml") + "': Permission denied"; },
         true, kNoPermissions},
        // The report is replaced, not written into: a writable old report
        // in a folder that takes no new file cannot be.
        {"WritableReportInReadOnlyFolder",
         [](Scene& s) {
             ::mkdir(s.bench.path("ro").c_str(), 0755);
             WriteFile(s.bench.path("ro/report.xml"), "old");
             ::chmod(s.bench.path("ro/report.xml").c_str(), 0666);
             ::chmod(s.bench.path("ro").c_str(), 0555);
             return s.bench.Arguments({s.input, s.bench.path("ro/report.xml")});
         },
         [](const Scene& s) { return "cannot write '" + s.bench.path("ro/report.xml") + "': Permission denied"; },
         true, kNoPermissions},
        {"QifDirMissing",
         [](Scene& s) {
             return Args{"--qif-dir", s.bench.path("nowhere"), "--tools-dir", s.bench.toolsDir(), s.input,
                         s.report};
         },
         [](const Scene& s) {
             return "qif dir '" + s.bench.path("nowhere") + "' holds no readable " + kSchemaEntry;
         }},
        {"QifDirWithoutSchema",
         [](Scene& s) {
             std::filesystem::remove_all(std::filesystem::u8path(s.bench.qifDir() + "/QIFApplications"));
             return s.bench.Arguments({s.input, s.report});
         },
         [](const Scene& s) { return "qif dir '" + s.bench.qifDir() + "' holds no readable " + kSchemaEntry; }},
        {"QifDirWithoutStylesheet",
         [](Scene& s) {
             ::unlink((s.bench.qifDir() + "/QIFCheck/Check.xsl").c_str());
             return s.bench.Arguments({s.input, s.report});
         },
         [](const Scene& s) { return "qif dir '" + s.bench.qifDir() + "' holds no readable " + kStylesheet; }},
        {"ToolsDirWithoutTool",
         [](Scene& s) {
             return Args{"--qif-dir", s.bench.qifDir(), "--tools-dir", s.bench.qifDir(), s.input, s.report};
         },
         [](const Scene& s) { return "tools dir '" + s.bench.qifDir() + "' holds no executable " + kTool; }},
        {"ToolNotExecutable",
         [](Scene& s) {
             ::chmod((s.bench.toolsDir() + "/bin/xsltproc").c_str(), 0644);
             return s.bench.Arguments({s.input, s.report});
         },
         [](const Scene& s) { return "tools dir '" + s.bench.toolsDir() + "' holds no executable " + kTool; },
         false, "Windows has no execute permission bit: every file can be started"},
        {"ToolIsADirectory",
         [](Scene& s) {
             ::unlink(clitest::ToolProgram(s.bench.toolsDir()).c_str());
             ::mkdir(clitest::ToolProgram(s.bench.toolsDir()).c_str(), 0755);
             return s.bench.Arguments({s.input, s.report});
         },
         [](const Scene& s) { return "tools dir '" + s.bench.toolsDir() + "' holds no executable " + kTool; }},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, BadUsage, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.name);
                         });

// The input is checked first: with everything wrong, its message is the one.
TEST(BadUsageOrder, InputBeforeReportBeforeFolders)
{
    // Stays empty, so the qif dir, the tools dir, the input and the report's folder are all
    // missing at once.
    const testsupport::TempDir dir;
    const clitest::ProcessResult result =
        RunQifValidate({"--qif-dir", dir / "q", "--tools-dir", dir / "t", dir / "in.qif", dir / "x/r.xml"});
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
    // Comparing with a list of one also proves that no complaint about the report or the folders
    // follows.
    EXPECT_EQ(Lines(result.err), std::vector<std::string>{"qif-validate: cannot read '" + dir / "in.qif" +
                                                          "': No such file or directory"});
}

TEST(HelpAndVersion, GoToStandardOutputWithStatusZero)
{
    const clitest::ProcessResult help = RunQifValidate({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: qif-validate [OPTION]... INPUT.qif [REPORT.xml]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("(default: " + clitest::Native(testsupport::ResourcesDir()) + ")"), std::string::npos)
        << help.out;
    EXPECT_EQ(help.err, "");

    const clitest::ProcessResult version = RunQifValidate({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qif-validate (orvel_qif_validator) ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
}

// --help wins over the missing operands and files, as users expect.
TEST(HelpAndVersion, NeedNoValidOperands)
{
    EXPECT_EQ(RunQifValidate({"/no/such.qif", "--help"}).status, 0);
    // "--tools-dir" without a value is a usage error by itself, as OptionWithoutItsValue shows,
    // but not after "--version".
    EXPECT_EQ(RunQifValidate({"--version", "--tools-dir"}).status, 0);
}

}  // namespace
