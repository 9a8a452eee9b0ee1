// Running the built qif-validate as a child process, and the small fake
// resource and tool folders that let its runs be set up exactly.
#ifndef QIF_VALIDATE_CLI_TEST_SUPPORT_H
#define QIF_VALIDATE_CLI_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "test_support.h"

namespace clitest {

struct ProcessResult {
    // The exit status; 128 + N when ended by signal N. On Windows the exit
    // code (0xC0000005 for a crash, as a negative int), and kKilledStatus
    // for a run that was killed.
    int status = -1;
    // On Windows with the C runtime's CR LF line ends made LF again.
    std::string out;
    std::string err;
};

// How a run of qif-validate is set up beyond its arguments.
struct RunSetup {
    std::string workingDirectory;  // empty: the tests' own
    // NAME=VALUE entries that replace or extend the tests' own environment.
    std::vector<std::string> environment;
    // Standard output is captured through a file unless one of these is set:
    // a pipe that is read while the program runs, or this existing file,
    // opened for writing without truncation and read back afterwards.
    bool stdoutPipe = false;
    std::string stdoutFile;
    // Words put before the program, e.g. {"/bin/sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"}.
    // POSIX only: Windows has no shell to start the program through.
    std::vector<std::string> wrapper;
#if defined(_WIN32)
    // Names removed from the environment (POSIX tests use `env -u` as
    // their wrapper).
    std::vector<std::string> removedVariables;
    // Run instead of the qif-validate under test (a copy of it, xsltproc.exe).
    std::string program;
#endif
};

#if defined(_WIN32)
// The status of a run that was killed: after its minute, or by
// BackgroundRun::Signal(SIGKILL). 128 + 9, as on POSIX.
inline constexpr int kKilledStatus = 137;
#endif

// Runs the qif-validate under test with `arguments`, in `workingDirectory`
// when that is not empty, standard input /dev/null (Windows: NUL). A run
// that hangs is killed after a minute (status 128 + the signal), so that a
// regression fails the test instead of stalling the test run. On Windows
// the run is a job object that is closed at its end, so that no process it
// started (xsltproc.exe, a batch's workers) outlives it.
ProcessResult RunQifValidate(const std::vector<std::string>& arguments, const std::string& workingDirectory = "");
ProcessResult RunQifValidate(const std::vector<std::string>& arguments, const RunSetup& setup);

// A qif-validate started without waiting for it, for tests that act on it
// while it runs. Standard output and error go to files. The destructor kills
// and reaps a run that is still going.
class BackgroundRun {
public:
    BackgroundRun(const std::vector<std::string>& arguments, const RunSetup& setup = {});
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Windows has only SIGKILL: the run's job is ended.
    void Signal(int signal) const;
#if !defined(_WIN32)
    // To the run's process group, as a terminal sends Ctrl+C: for a run
    // that leads a group of its own (RunSetup::wrapper {"/usr/bin/setsid"}).
    void SignalGroup(int signal) const;
#endif
    // Waits for the end, at most a minute (then kills it); the status is
    // 128 + N when the run ended by signal N.
    ProcessResult Wait();

private:
    testsupport::TempDir capture_;
#if defined(_WIN32)
    void* process_ = nullptr;
    void* job_ = nullptr;
#else
    int pid_ = -1;
#endif
};

// Waits up to `seconds` for `path` to exist.
bool WaitForPath(const std::string& path, double seconds = 30);

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

// The start of every fake rule-check tool script: the shebang, and an exit
// with status 0 when qif-validate runs the tool before the validation to
// see that the stylesheet compiles ("--nonet STYLESHEET STYLESHEET"), so
// that the script acts only in the run itself.
std::string FakeToolStart();

// `path` as qif-validate writes the paths that it makes: on Windows with
// backslashes for its slashes; elsewhere unchanged.
std::string Native(const std::string& path);
// `folder` and `relative` joined as qif-validate joins them (Windows: with
// a backslash, and `relative` in the Native form); `folder` stays as given.
std::string Joined(const std::string& folder, const std::string& relative);

// The tool that qif-validate starts in `toolsDir`, and the stylesheet in
// `qifDir` that it hands it.
using testsupport::StylesheetIn;
using testsupport::ToolProgram;

// What the fake rule-check tool prints.
std::string CleanCheckOutput();
std::string CheckOutput(const std::string& format, const std::string& quality, const std::string& semantic);

// A qif dir whose schema set is the real one (linked, not copied) and whose
// Check.xsl is a placeholder, plus a tools dir whose bin/xsltproc is a
// script printing a fixed text. The script records that it ran and the
// arguments it got, one per line. On Windows the schema set is copied
// (testsupport::LinkSchemaSet) and bin\xsltproc.exe is the fake-tool
// program (tests/windows/fake_tool.cpp), set up by the files beside it.
class Workbench {
public:
    explicit Workbench(const std::string& toolOutput = CleanCheckOutput());

    const testsupport::TempDir& temp() const { return temp_; }
    std::string path(const std::string& name) const { return temp_ / name; }
    const std::string& qifDir() const { return qifDir_; }
    const std::string& toolsDir() const { return toolsDir_; }

    // Replaces what bin/xsltproc prints.
    void SetToolOutput(const std::string& output);
    bool ToolRan() const;
    std::vector<std::string> ToolArguments() const;

#if defined(_WIN32)
    // Writes one of the fake-tool program's files beside it ("stderr",
    // "sleep-ms", "exit-code", ...: see tests/windows/fake_tool.cpp).
    void SetToolFile(const std::string& name, const std::string& content) const;
    // A file that the program writes beside itself ("runs": it started).
    std::string ToolFile(const std::string& name) const;
#endif

    // --qif-dir and --tools-dir for these folders, then the operands.
    std::vector<std::string> Arguments(const std::vector<std::string>& operands) const;

private:
    testsupport::TempDir temp_;
    std::string qifDir_;
    std::string toolsDir_;
};

// A small sample that is valid against the schema, and texts derived from
// it with exactly one kind of defect.
std::string CleanSampleText();
std::string SchemaErrorText();    // an enumeration value the schema does not allow
std::string NotWellFormedText();  // cut off in the middle of an element

}  // namespace clitest

#endif
