// Running the built qif-validate as a child process, and the small fake
// resource and tool folders that let its runs be set up exactly.
#ifndef QIF_VALIDATE_CLI_TEST_SUPPORT_H
#define QIF_VALIDATE_CLI_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "test_support.h"

namespace clitest {

struct ProcessResult {
    int status = -1;  // the exit status; 128 + N when ended by signal N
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
    std::vector<std::string> wrapper;
};

// Runs the qif-validate under test with `arguments`, in `workingDirectory`
// when that is not empty, standard input /dev/null. A run that hangs is
// killed after a minute (status 128 + the signal), so that a regression
// fails the test instead of stalling the test run.
ProcessResult RunQifValidate(const std::vector<std::string>& arguments,
                             const std::string& workingDirectory = "");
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

    void Signal(int signal) const;
    // Waits for the end, at most a minute (then kills it); the status is
    // 128 + N when the run ended by signal N.
    ProcessResult Wait();

private:
    testsupport::TempDir capture_;
    int pid_ = -1;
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

// What the fake rule-check tool prints.
std::string CleanCheckOutput();
std::string CheckOutput(const std::string& format, const std::string& quality, const std::string& semantic);

// A qif dir whose schema set is the real one (linked, not copied) and whose
// Check.xsl is a placeholder, plus a tools dir whose bin/xsltproc is a
// script printing a fixed text. The script records that it ran and the
// arguments it got, one per line.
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
std::string SchemaErrorText();  // an enumeration value the schema does not allow
std::string NotWellFormedText();  // cut off in the middle of an element

}  // namespace clitest

#endif
