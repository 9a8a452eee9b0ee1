// Parsing of qif-validate's arguments.
//
// GNU conventions: long options as "--name VALUE" or "--name=VALUE", options
// and operands in any order, "--" ends the options. Unknown options are
// errors rather than operands, so that a typo never becomes a file name.
// Nothing here touches the file system; checking the paths comes later.
#ifndef QIF_VALIDATE_COMMAND_LINE_H
#define QIF_VALIDATE_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "check_options.h"
#include "fail_policy.h"

#include "default_paths.h"

namespace qifvalidate {

inline constexpr const char* kProgramName = "qif-validate";

struct RunOptions {
    std::string inputFile;
    std::string reportFile;
    // Not set: the default resources folder, found only when it is needed so
    // that parsing stays free of the file system.
    std::optional<std::string> qifDir;
    // Windows: "" when the program cannot tell where it lies (no default).
    std::string toolsDir = DefaultToolsDir();
    bool quiet = false;
    // --timeout, in its normalized form; not set: the library's own limit
    // (or ORVEL_QIF_RULECHECK_TIMEOUT from the environment).
    std::optional<std::string> timeoutSeconds;
    // --report-dir: a batch; the operands are then `inputs` (files and
    // folders), and inputFile and reportFile stay empty.
    std::optional<std::string> reportDir;
    std::vector<std::string> inputs;
    // --jobs; not set: one per available core (at most kMaxJobs).
    std::optional<unsigned> jobs;
    // --junit, --sarif: also write the results in these formats.
    std::optional<std::string> junitFile;
    std::optional<std::string> sarifFile;
    // --html: also write the document's HTML page (single runs).
    std::optional<std::string> htmlFile;
    // --html-pages: a batch also writes each document's page and an index.
    bool htmlPages = false;
    // --follow-symlinks: a batch also takes the links in its folders that
    // lead outside every INPUT folder.
    bool followSymlinks = false;
    // --linked-documents: also check the QIF documents that each document
    // links (ExternalQIFReferences); --linked-root: the folder they must
    // lie in (not set: each document's own folder).
    bool linkedDocuments = false;
    std::optional<std::string> linkedRoot;
    // --sandbox: "require", "auto" or "off", for the run's request; not
    // set: the caller's ORVEL_QIF_SANDBOX, or the library's default
    // (confined where the system can).
    std::optional<std::string> sandbox;
    // --fail-on: the lowest finding severity that fails the run.
    FailOn failOn = kDefaultFailOn;
    // --disable, --enable (Check.ID), --param (NAME or Severity.ID) and
    // --max-depth (MaxRecursionLevel), in command-line order; vetted against
    // the parameters file when the run starts.
    std::vector<CheckSetting> checkSettings;
    // --baseline: findings it holds are left out of the lines, JUnit, SARIF
    // and the exit status; --write-baseline: every finding of the run is
    // written there.
    std::optional<std::string> baselineFile;
    std::optional<std::string> writeBaselineFile;
};

enum class Action { Run, ShowHelp, ShowVersion, ListChecks, Explain, UsageError };

struct CommandLine {
    Action action = Action::UsageError;
    RunOptions options;   // meaningful for Action::Run
    std::string error;    // for Action::UsageError: one line, no program name
    std::string explain;  // for Action::Explain: the check id or code asked about
};

// `arguments` are argv[1..argc-1]. The first of --help, --version or an
// error, from left to right, decides, as with getopt_long.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help and --version, each ending with a line break.
std::string HelpText(const std::string& defaultQifDir);
std::string VersionText();

}  // namespace qifvalidate

#endif
