// Whole batches of qif-validate: the real program, the real schema stage,
// and a fake rule-check tool whose output depends on the document's name.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "batch_test_support.h"
#include "cli_test_support.h"
#include "command_line.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using clitest::Joined;
using clitest::Lines;
using clitest::ProcessResult;
using clitest::RunQifValidate;
using clitest::Workbench;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

#if !defined(_WIN32)
// The fake tool: prints nothing for a document whose name holds "fail"
// (the run then has no report), kills the worker that runs it for one
// holding "crash", and prints clean rule-check output otherwise.
std::string FakeTool(const std::string& cleanOutput)
{
    return "#!/bin/sh\n"
           "for a; do last=\"$a\"; done\n"
           "case \"$last\" in\n"
           "  *crash*) kill -KILL $PPID; sleep 5; exit 1;;\n"
           "  *fail*) echo 'tool: cannot read it' >&2; exit 1;;\n"
           "esac\n"
           "printf '%s' " +
           batchtest::ShellQuoted(cleanOutput) + "\n";
}
#endif

// Compares whole lines, so text added before or after the expected message makes a check fail.
bool HasLine(const std::string& text, const std::string& line)
{
    const std::vector<std::string> lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class BatchRun : public ::testing::Test {
protected:
    BatchRun()
    {
#if defined(_WIN32)
        // The fake-tool program acts on "crash" and "fail" as the script does.
        bench.SetToolFile("by-name", "");
#else
        testsupport::WriteScript(bench.toolsDir() + "/bin/xsltproc", FakeTool(clitest::CleanCheckOutput()));
#endif
        // Creates in as well as sub. The folder out is left uncreated, so in most tests the
        // program has to make it.
        batchtest::MakeDirs(in + "/sub");
    }

    ProcessResult Batch(std::vector<std::string> arguments, const clitest::RunSetup& setup = {})
    {
        std::vector<std::string> all{"--report-dir", out};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunQifValidate(bench.Arguments(all), setup);
    }

    // Lists files below out with the program's private name part in their path; after a run that
    // tidied up, the list is empty.
    std::vector<std::string> LeftoverPrivateFiles() const
    {
        std::vector<std::string> left;
        for (const std::string& file : batchtest::FilesBelow(out))
            if (file.find(".qif-validate-") != std::string::npos) left.push_back(file);
        return left;
    }

    // Must stay declared before in and out: members are initialized in the order of declaration,
    // and both paths are taken from the bench.
    Workbench bench;
    std::string in = bench.path("in");
    std::string out = bench.path("out");
};

TEST_F(BatchRun, FolderTreeIsMirroredAndTheStatusIsTheWorst)
{
    WriteFile(in + "/clean.qif", clitest::CleanSampleText());
    WriteFile(in + "/sub/bad.QIF", clitest::SchemaErrorText());
    const ProcessResult result = Batch({in});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
    EXPECT_EQ(batchtest::FilesBelow(out), (std::vector<std::string>{"clean.qif.xml", "sub/bad.QIF.xml"}));
    EXPECT_TRUE(HasLine(result.err, Joined(in, "clean.qif") + ": valid; report " + Joined(out, "clean.qif.xml")))
        << result.err;
    EXPECT_TRUE(
        HasLine(result.err, Joined(in, "sub/bad.QIF") + ":24:54: error: value 'MAYBE' not in enumeration"));
    EXPECT_TRUE(HasLine(result.err, Joined(in, "sub/bad.QIF") + ": fails to validate: 1 schema error; report " +
                                        Joined(out, "sub/bad.QIF.xml")));
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "files  valid  valid with findings  fails to validate  failed to run");
    EXPECT_EQ(lines[lines.size() - 2], "    2      1                    0                  1              0");
    EXPECT_EQ(lines.back().rfind("reports in " + out + "; 2 files in ", 0), 0u);
    EXPECT_EQ(result.out, "");
}

// How the workers start (ORVEL_QIF_BATCH_WORKERS): POSIX forks them by
// default and starts them as the program again on request; Windows always
// starts them anew.
class BatchRunWorkers : public BatchRun, public ::testing::WithParamInterface<std::string> {};

// A document without a report and a worker killed in the middle of one:
// each costs its own document only, and no private file is left behind.
TEST_P(BatchRunWorkers, FailuresAndAKilledWorkerNeverStopTheBatch)
{
    for (const char* name : {"a.qif", "b-fail.qif", "c-crash.qif", "d.qif", "e.qif", "f.qif"})
        WriteFile(in + "/" + name, clitest::CleanSampleText());
    clitest::RunSetup setup;
    setup.environment.push_back("ORVEL_QIF_BATCH_WORKERS=" + GetParam());
    const ProcessResult result = Batch({"--jobs", "2", in}, setup);
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
    EXPECT_EQ(batchtest::FilesBelow(out),
              (std::vector<std::string>{"a.qif.xml", "d.qif.xml", "e.qif.xml", "f.qif.xml"}));
    EXPECT_TRUE(HasLine(result.err, Joined(in, "b-fail.qif") + ": tool: cannot read it")) << result.err;
    EXPECT_TRUE(
        HasLine(result.err, Joined(in, "b-fail.qif") +
                                ": failed to run: no report written: the rule-check tool printed nothing"));
#if defined(_WIN32)
    const std::string killed = "crashed (exception 0xC0000005)";
#else
    const std::string killed = "was ended by signal 9 (Killed)";
#endif
    EXPECT_TRUE(HasLine(result.err, Joined(in, "c-crash.qif") +
                                        ": failed to run: the worker process validating it " + killed));
    EXPECT_TRUE(HasLine(result.err, "    6      4                    0                  0              2"));
    // The library's own message, on standard output, on a line of its own.
    EXPECT_EQ(result.out, "No root node in xsltproc.exe\n");
    EXPECT_EQ(LeftoverPrivateFiles(), std::vector<std::string>{});
}

#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(Launches, BatchRunWorkers, ::testing::Values(std::string("")));
#else
INSTANTIATE_TEST_SUITE_P(Launches, BatchRunWorkers, ::testing::Values(std::string(""), std::string("spawn")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.empty() ? std::string("Forked") : std::string("Started");
                         });
#endif

// Worker processes run every document with the batch's own run options:
// the schema stage's notes, on by default, off by the library's variable
// (on Windows a worker has them from the settings message alone).
TEST_F(BatchRun, WorkersRunWithTheBatchsOptions)
{
    for (const char* name : {"a.qif", "b.qif", "c.qif"}) WriteFile(in + "/" + name, "");
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool notes;
    };
    for (const Case& c :
         {Case{"notes on", {}, true}, Case{"notes off", {"ORVEL_QIF_DIAGNOSTIC_NOTES=0"}, false}}) {
        SCOPED_TRACE(c.name);
        clitest::RunSetup setup;
        setup.environment = c.environment;
        const ProcessResult result =
            RunQifValidate(bench.Arguments({"--report-dir", out, "--jobs", "3", in}), setup);
        EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
        for (const char* name : {"a.qif.xml", "b.qif.xml", "c.qif.xml"}) {
            const std::string report = ReadFile(out + "/" + name);
            EXPECT_EQ(report.find("note=\"the file is empty\"") != std::string::npos, c.notes) << name;
        }
    }
}

TEST_F(BatchRun, TwoFileInputsWithOneNameGetNumberedReports)
{
    batchtest::MakeDirs(in + "/x");
    batchtest::MakeDirs(in + "/y");
    WriteFile(in + "/x/part.qif", clitest::CleanSampleText());
    WriteFile(in + "/y/part.qif", clitest::SchemaErrorText());
    const ProcessResult result = Batch({in + "/x/part.qif", in + "/y/part.qif"});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems) << result.err;
    EXPECT_EQ(batchtest::FilesBelow(out), (std::vector<std::string>{"part.qif.xml", "part.qif~2.xml"}));
    EXPECT_TRUE(HasLine(result.err, in + "/x/part.qif: valid; report " + Joined(out, "part.qif.xml")))
        << result.err;
    EXPECT_NE(ReadFile(out + "/part.qif~2.xml").find("MAYBE"), std::string::npos);
}

// A FIFO where a report would go would make the write wait for a reader
// forever: that document fails, the others go on.
TEST_F(BatchRun, ReportPathThatIsNoRegularFileFailsThatDocumentOnly)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no FIFOs");
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    WriteFile(in + "/b.qif", clitest::CleanSampleText());
    batchtest::MakeDirs(out);
    ASSERT_EQ(::mkfifo((out + "/a.qif.xml").c_str(), 0600), 0);
    const ProcessResult result = Batch({in});
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << result.err;
    EXPECT_TRUE(HasLine(result.err,
                        in + "/a.qif: failed to run: report path '" + out + "/a.qif.xml' is not a regular file"))
        << result.err;
    EXPECT_TRUE(PathExists(out + "/b.qif.xml"));
}

TEST_F(BatchRun, HostileFolderEntriesAreNotedAndDoNotHang)
{
    ORVEL_SKIP_ON_WINDOWS(
        "Windows has no FIFOs or /dev/zero, and Wine shows Unix links as the files they lead to");
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    ASSERT_EQ(::mkfifo((in + "/pipe.qif").c_str(), 0600), 0);
    batchtest::MakeLink("..", in + "/sub/loop");
    batchtest::MakeLink("/dev/zero", in + "/zero.qif");
    const ProcessResult result = Batch({in});
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err;
    EXPECT_TRUE(HasLine(result.err, "qif-validate: skipped '" + in + "/pipe.qif': not a regular file"))
        << result.err;
    EXPECT_TRUE(HasLine(result.err,
                        "qif-validate: skipped '" + in +
                            "/zero.qif': a link that leads outside the input folders (see --follow-symlinks)"));
    EXPECT_TRUE(
        HasLine(result.err, "qif-validate: skipped '" + in + "/sub/loop': a link to a folder is not followed"));
    EXPECT_TRUE(HasLine(result.err, "    1      1                    0                  0              0"));
}

TEST_F(BatchRun, LargestFilesStartFirst)
{
    const std::string text = clitest::CleanSampleText();
    WriteFile(in + "/small.qif", text);
    WriteFile(in + "/large.qif", text + "<!--" + std::string(20000, ' ') + "-->\n");
    WriteFile(in + "/middle.qif", text + "<!--" + std::string(2000, ' ') + "-->\n");
    const ProcessResult result = Batch({"--jobs", "1", in});
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err;
    std::vector<std::string> order;
    for (const std::string& line : Lines(result.err))
        if (line.find(": valid; report") != std::string::npos)
            order.push_back(line.substr(0, line.find(": valid")));
    EXPECT_EQ(order, (std::vector<std::string>{Joined(in, "large.qif"), Joined(in, "middle.qif"),
                                               Joined(in, "small.qif")}));
}

// The whole of standard error is compared, so neither the table nor the closing line may follow
// the message.
TEST_F(BatchRun, NothingToValidateIsAnError)
{
    WriteFile(in + "/readme.txt", "no documents here");
    const ProcessResult result = Batch({in});
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
    EXPECT_EQ(result.err, "qif-validate: no QIF documents (*.qif) found in '" + in + "'\n");
}

TEST_F(BatchRun, QuietPrintsOnlyTheProblems)
{
    WriteFile(in + "/clean.qif", clitest::CleanSampleText());
    WriteFile(in + "/bad.qif", clitest::SchemaErrorText());
    const ProcessResult result = Batch({"--quiet", in});
    EXPECT_EQ(result.status, qifvalidate::kExitProblems);
    EXPECT_EQ(
        Lines(result.err),
        (std::vector<std::string>{
            Joined(in, "bad.qif") + ":24:54: error: value 'MAYBE' not in enumeration",
            Joined(in, "bad.qif") + ":24:54: note: allowed values: PASS, FAIL, REWORK, "
                                    "SYSERROR, UNKNOWN, NOT_CALCULATED, NOT_MEASURED, UNDEFINED",
            Joined(in, "bad.qif") + ": fails to validate: 1 schema error; report " + Joined(out, "bad.qif.xml")}));
}

// A file named twice is validated once; the note says so, but it is no
// problem, so --quiet leaves it out.
TEST_F(BatchRun, QuietLeavesOutTheSameFileNote)
{
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    const std::string note =
        "qif-validate: '" + in + "/a.qif' is the same file as '" + in + "/a.qif'; validated once";
    const ProcessResult loud = Batch({in + "/a.qif", in + "/a.qif"});
    EXPECT_EQ(loud.status, qifvalidate::kExitClean) << loud.err;
    EXPECT_TRUE(HasLine(loud.err, note)) << loud.err;
    const ProcessResult quiet = Batch({"--quiet", in + "/a.qif", in + "/a.qif"});
    EXPECT_EQ(quiet.status, qifvalidate::kExitClean) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

TEST_F(BatchRun, JUnitOrSarifOverAnInputIsRefused)
{
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    for (const char* option : {"--junit", "--sarif"}) {
        const ProcessResult result = Batch({option, in + "/a.qif", in});
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << option;
        EXPECT_TRUE(HasLine(result.err, "qif-validate: '" + in +
                                            "/a.qif' is one of the inputs or reports of this "
                                            "run; not written"))
            << result.err;
        EXPECT_EQ(ReadFile(in + "/a.qif"), clitest::CleanSampleText());
    }
}

// Found before the batch, not after it.
TEST_F(BatchRun, JUnitOrSarifInAMissingFolderStopsBeforeValidating)
{
    WriteFile(in + "/a.qif", clitest::CleanSampleText());
    for (const char* option : {"--junit", "--sarif"}) {
        const ProcessResult result = Batch({option, bench.path("missing/out.xml"), in});
        EXPECT_EQ(result.status, qifvalidate::kExitNoReport) << option;
        // Comparing all of standard error shows that no document's result was printed before the
        // stop.
        EXPECT_EQ(result.err, "qif-validate: cannot write '" + bench.path("missing/out.xml") +
                                  "': No such file or directory\n");
        // Without a report for a.qif, the run did not get as far as validating. The missing folder
        // is not created for the output file, unlike the report folder.
        EXPECT_FALSE(PathExists(out + "/a.qif.xml"));
    }
}

// With --junit or --sarif but no --report-dir, a run looks like a plain one.
TEST_F(BatchRun, SingleRunWithFormatsPrintsWhatAPlainRunPrints)
{
    WriteFile(in + "/bad.qif", clitest::SchemaErrorText());
    // The reference run: one input and one report path, without further options.
    const ProcessResult plain = RunQifValidate(bench.Arguments({in + "/bad.qif", bench.path("plain.xml")}));
    const ProcessResult formats = RunQifValidate(bench.Arguments(
        {"--junit", bench.path("j.xml"), "--sarif", bench.path("s.sarif"), in + "/bad.qif", bench.path("r.xml")}));
    EXPECT_EQ(formats.status, plain.status);
    std::string expected = plain.err;
    // The report's name is the one difference allowed between the two outputs, so each
    // "plain.xml", nine characters long, is replaced. The loop ends because "r.xml" does not
    // contain the text searched for.
    for (std::size_t at; (at = expected.find("plain.xml")) != std::string::npos;) expected.replace(at, 9, "r.xml");
    EXPECT_EQ(formats.err, expected);
    EXPECT_EQ(ReadFile(bench.path("r.xml")), ReadFile(bench.path("plain.xml")));
    EXPECT_NE(ReadFile(bench.path("j.xml")).find("tests=\"1\" failures=\"1\""), std::string::npos);
    EXPECT_NE(ReadFile(bench.path("s.sarif")).find("\"startLine\": 24, \"startColumn\": 54"), std::string::npos);
}

TEST(BatchOptions, JobsAndReportDir)
{
    using qifvalidate::Action;
    using qifvalidate::ParseCommandLine;
    const auto batch =
        ParseCommandLine({"--report-dir", "out", "--jobs=64", "a.qif", "models", "--junit", "j.xml"});
    ASSERT_EQ(batch.action, Action::Run) << batch.error;
    EXPECT_EQ(batch.options.reportDir, std::optional<std::string>("out"));
    EXPECT_EQ(batch.options.jobs, std::optional<unsigned>(64));
    EXPECT_EQ(batch.options.inputs, (std::vector<std::string>{"a.qif", "models"}));
    EXPECT_EQ(batch.options.junitFile, std::optional<std::string>("j.xml"));
    EXPECT_EQ(ParseCommandLine({"--report-dir", "out", "--jobs", "1", "a.qif"}).options.jobs,
              std::optional<unsigned>(1));
    EXPECT_FALSE(batch.options.followSymlinks);
    EXPECT_TRUE(ParseCommandLine({"--report-dir", "out", "--follow-symlinks", "a.qif"}).options.followSymlinks);

    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } wrong[] = {
        {{"--report-dir", "out", "--jobs", "0", "a"}, "option '--jobs' requires a number from 1 to 64, not '0'"},
        {{"--report-dir", "out", "--jobs", "65", "a"}, "option '--jobs' requires a number from 1 to 64, not '65'"},
        {{"--report-dir", "out", "--jobs", "-2", "a"}, "option '--jobs' requires a number from 1 to 64, not '-2'"},
        {{"--report-dir", "out", "--jobs", "2.5", "a"},
         "option '--jobs' requires a number from 1 to 64, not '2.5'"},
        {{"--report-dir", "out", "--jobs", "0064", "a"},
         "option '--jobs' requires a number from 1 to 64, not '0064'"},
        {{"--report-dir", "out"}, "missing INPUT after --report-dir"},
        {{"--report-dir=", "a"}, "option '--report-dir' requires a non-empty path"},
        {{"--junit", "-", "a", "r"}, "option '--junit': '-' is not supported; name a file, e.g. /dev/stdout"},
        {{"--jobs", "2", "a", "r"}, "option '--jobs' needs --report-dir"},
        {{"--follow-symlinks", "a", "r"}, "option '--follow-symlinks' needs --report-dir"},
        {{"--report-dir", "out", "--follow-symlinks=yes", "a"},
         "option '--follow-symlinks' doesn't allow an argument"},
    };
    for (const auto& c : wrong) {
        const auto parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, Action::UsageError);
        EXPECT_EQ(parsed.error, c.error);
    }
}

}  // namespace
