#include "command_line.h"

#include <algorithm>
#include <sstream>

#include "summary_text.h"
#include "batch_workers.h"
#include "rulecheck/rule_check_limits.h"
#include "standard_input_copy.h"
#include "timeout_option.h"

namespace qifvalidate {

namespace {

// Splits "--name=value" into its two parts; `value` is unset without "=".
struct LongOption {
    std::string name;
    std::optional<std::string> value;
};

LongOption SplitLongOption(const std::string& argument)
{
    const auto equals = argument.find('=');
    if (equals == std::string::npos) return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

CommandLine Failure(std::string message)
{
    CommandLine result;
    result.action = Action::UsageError;
    result.error = std::move(message);
    return result;
}

bool TakesFolder(const std::string& name)
{
    return name == "--qif-dir" || name == "--tools-dir" || name == "--linked-root";
}

bool TakesPath(const std::string& name)
{
    return name == "--report" || name == "--report-dir" || name == "--junit" || name == "--sarif" ||
           name == "--html" || name == "--baseline" || name == "--write-baseline";
}

bool TakesValue(const std::string& name)
{
    return TakesFolder(name) || TakesPath(name) || name == "--timeout" || name == "--jobs" ||
           name == "--sandbox" || name == "--fail-on" || name == "--disable" || name == "--enable" ||
           name == "--param" || name == "--max-depth" || name == "--explain";
}

// 1 to kMaxJobs in plain decimal digits.
std::optional<unsigned> JobCount(const std::string& text)
{
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > kMaxJobs) return std::nullopt;
    return value;
}

std::string TimeoutRange()
{
    const auto seconds = [](long long ms) {
        const std::string whole = std::to_string(ms / 1000);
        const long long rest = ms % 1000;
        if (rest == 0) return whole;
        std::string fraction = std::to_string(1000 + rest).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        return whole + "." + fraction;
    };
    return seconds(kMinTimeoutMilliseconds) + " to " + seconds(kMaxTimeoutMilliseconds);
}

bool IsFlag(const std::string& name)
{
    return name == "--help" || name == "--version" || name == "--quiet" || name == "--html-pages" ||
           name == "--follow-symlinks" || name == "--linked-documents" || name == "--list-checks";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    result.action = Action::Run;
    std::vector<std::string> operands;
    std::optional<std::string> reportOption;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // -o FILE and -oFILE, the short form of --report.
        if (!optionsEnded && argument.rfind("-o", 0) == 0) {
            if (argument.size() > 2)
                argument = "--report=" + argument.substr(2);
            else if (i + 1 < arguments.size())
                argument = "--report=" + arguments[++i];
            else
                return Failure("option '-o' requires an argument");
        }

        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.rfind("--", 0) == 0) {
            const LongOption option = SplitLongOption(argument);
            if (IsFlag(option.name)) {
                if (option.value) return Failure("option '" + option.name + "' doesn't allow an argument");
                if (option.name == "--help") return CommandLine{Action::ShowHelp, {}, {}, {}};
                if (option.name == "--version") return CommandLine{Action::ShowVersion, {}, {}, {}};
                if (option.name == "--list-checks") return CommandLine{Action::ListChecks, {}, {}, {}};
                if (option.name == "--html-pages")
                    result.options.htmlPages = true;
                else if (option.name == "--follow-symlinks")
                    result.options.followSymlinks = true;
                else if (option.name == "--linked-documents")
                    result.options.linkedDocuments = true;
                else
                    result.options.quiet = true;
                continue;
            }
            if (TakesValue(option.name)) {
                std::string value;
                if (option.value) {
                    value = *option.value;
                } else if (i + 1 < arguments.size()) {
                    // As getopt_long does: the next word is the value even
                    // when it starts with '-'.
                    value = arguments[++i];
                } else {
                    return Failure("option '" + option.name + "' requires an argument");
                }
                if (option.name == "--explain") {
                    CommandLine explain{Action::Explain, {}, {}, {}};
                    explain.explain = value;
                    return explain;
                }
                if (option.name == "--fail-on") {
                    const auto policy = ParseFailOn(value);
                    if (!policy)
                        return Failure("option '--fail-on' requires error, warning, info or never, not '" + value +
                                       "'");
                    result.options.failOn = *policy;
                    continue;
                }
                if (option.name == "--disable" || option.name == "--enable") {
                    const std::string on = option.name == "--enable" ? "true" : "false";
                    std::size_t start = 0;
                    while (true) {
                        const std::size_t comma = value.find(',', start);
                        const std::string id =
                            value.substr(start, comma == std::string::npos ? comma : comma - start);
                        if (id.empty())
                            return Failure("option '" + option.name +
                                           "' requires check ids separated by commas, not '" + value + "'");
                        result.options.checkSettings.emplace_back("Check." + id, on);
                        if (comma == std::string::npos) break;
                        start = comma + 1;
                    }
                    continue;
                }
                if (option.name == "--param") {
                    const std::size_t equals = value.find('=');
                    if (equals == std::string::npos || equals == 0)
                        return Failure("option '--param' requires NAME=VALUE, not '" + value + "'");
                    result.options.checkSettings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
                    continue;
                }
                if (option.name == "--max-depth") {
                    if (value.empty() || value.size() > 6 ||
                        value.find_first_not_of("0123456789") != std::string::npos)
                        return Failure("option '--max-depth' requires a whole number of levels, not '" + value +
                                       "'");
                    result.options.checkSettings.emplace_back("MaxRecursionLevel", value);
                    continue;
                }
                if (option.name == "--sandbox") {
                    if (value != "require" && value != "auto" && value != "off")
                        return Failure("option '--sandbox' requires require, auto or off, not '" + value + "'");
                    result.options.sandbox = value;
                    continue;
                }
                if (option.name == "--jobs") {
                    const auto jobs = JobCount(value);
                    if (!jobs)
                        return Failure("option '--jobs' requires a number from 1 to " + std::to_string(kMaxJobs) +
                                       ", not '" + value + "'");
                    result.options.jobs = jobs;
                    continue;
                }
                if (TakesPath(option.name)) {
                    if (value.empty()) return Failure("option '" + option.name + "' requires a non-empty path");
                    if (value == "-")
                        return Failure("option '" + option.name +
                                       "': '-' is not supported; name a file, e.g. /dev/stdout");
                    if (option.name == "--report")
                        reportOption = value;
                    else if (option.name == "--report-dir")
                        result.options.reportDir = value;
                    else if (option.name == "--junit")
                        result.options.junitFile = value;
                    else if (option.name == "--html")
                        result.options.htmlFile = value;
                    else if (option.name == "--baseline")
                        result.options.baselineFile = value;
                    else if (option.name == "--write-baseline")
                        result.options.writeBaselineFile = value;
                    else
                        result.options.sarifFile = value;
                    continue;
                }
                if (option.name == "--timeout") {
                    const auto seconds = NormalizedTimeoutSeconds(value);
                    if (!seconds)
                        return Failure("option '--timeout' requires a number of seconds from " + TimeoutRange() +
                                       " such as 30 or 2.5, not '" + value + "'");
                    result.options.timeoutSeconds = seconds;
                    continue;
                }
                // An empty folder would turn the resource paths below it into
                // paths from the file system's root.
                if (value.empty()) return Failure("option '" + option.name + "' requires a non-empty folder");
                if (option.name == "--qif-dir")
                    result.options.qifDir = value;
                else if (option.name == "--linked-root")
                    result.options.linkedRoot = value;
                else
                    result.options.toolsDir = value;
                continue;
            }
            return Failure("unrecognized option '" + option.name + "'");
        }
        // "-" is standard input in the document's place only.
        if (argument == "-" && !operands.empty())
            return Failure("'-' (standard output) is not supported as REPORT; name a file, e.g. ./-");
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            return Failure("unrecognized option '" + argument + "'");
        if (argument.empty()) return Failure("empty file name");
        operands.push_back(argument);
    }

    if (result.options.htmlFile &&
        (result.options.reportDir || result.options.junitFile || result.options.sarifFile ||
         result.options.baselineFile || result.options.writeBaselineFile))
        return Failure("option '--html' works for one document, without --report-dir, --junit, --sarif or a "
                       "baseline");
    if (result.options.linkedRoot && !result.options.linkedDocuments)
        return Failure("option '--linked-root' needs --linked-documents");
    if (result.options.htmlPages && !result.options.reportDir)
        return Failure("option '--html-pages' needs --report-dir (for one document, use --html FILE)");
    if (result.options.followSymlinks && !result.options.reportDir)
        return Failure("option '--follow-symlinks' needs --report-dir");
    if (result.options.reportDir) {
        if (reportOption) return Failure("option '--report' works for one document, not with --report-dir");
        if (operands.empty()) return Failure("missing INPUT after --report-dir");
        if (std::find(operands.begin(), operands.end(), "-") != operands.end())
            return Failure("'-' (standard input) is not supported with --report-dir; name a file, e.g. ./-");
        result.options.inputs = operands;
        return result;
    }
    if (result.options.jobs) return Failure("option '--jobs' needs --report-dir");
    if (operands.empty()) return Failure("missing INPUT.qif");
    if (operands.size() > 2) return Failure("extra operand '" + operands[2] + "'");
    if (operands.size() == 2 && reportOption)
        return Failure("REPORT.xml named twice: '" + operands[1] + "' and --report '" + *reportOption + "'");
    result.options.inputFile = operands[0];
    // Empty: no report file; the summary alone shows the results.
    result.options.reportFile = operands.size() == 2 ? operands[1] : reportOption.value_or(std::string());
    return result;
}

std::string HelpText(const std::string& defaultQifDir)
{
    std::ostringstream text;
    text << "Usage: " << kProgramName << " [OPTION]... INPUT.qif [REPORT.xml]\n"
         << "  or:  " << kProgramName << " [OPTION]... --report-dir OUT INPUT...\n"
         << "Validate the QIF 3 document INPUT.qif against the QIF schema and the QIF rule\n"
         << "checks and print the findings and a summary on standard error; with REPORT.xml\n"
         << "(or -o REPORT.xml), also write the XML report there. INPUT.qif '-' reads the\n"
         << "document from standard input (at most " << kMaxStandardInputMegabytes << " MiB), named <stdin>.\n"
         << "With --report-dir, validate every INPUT file and every *.qif file (any case)\n"
         << "below every INPUT folder, several at once, each report under OUT (a folder's\n"
         << "files keep their paths below it: OUT/sub/part.qif.xml), then print a table.\n"
         << "\n"
         << "  --qif-dir DIR     folder with QIFApplications/QIFDocument.xsd and\n"
         << "                    QIFCheck/Check.xsl\n"
         << "                    (default: "
         << (defaultQifDir.empty() ? std::string("none, this program's location is unknown") : defaultQifDir)
         << ")\n"
#if defined(_WIN32)
         << "  --tools-dir DIR   folder whose bin\\ holds xsltproc.exe (default: "
         << (DefaultToolsDir().empty() ? std::string("none, this program's location is unknown")
                                       : DefaultToolsDir())
         << ")\n"
#else
         << "  --tools-dir DIR   folder whose bin/ holds xsltproc (default: " << DefaultToolsDir() << ")\n"
#endif
         << "  --timeout SECONDS time limit of the rule-check tool, " << TimeoutRange() << " seconds\n"
         << "                    (a fraction such as 2.5 allowed; default: $"
         << QIFValidation::kRuleCheckTimeoutVariable << ",\n"
         << "                    else " << QIFValidation::kRuleCheckTimeout.count() << " s); past it the tool is\n"
         << "                    stopped and no report is written\n"
         << "  -o, --report FILE write the XML report to FILE (as the REPORT.xml operand)\n"
         << "  --report-dir OUT  validate a batch of files and folders; reports go to OUT\n"
         << "  --jobs N          with --report-dir: validate N files at once, 1 to " << kMaxJobs << "\n"
         << "                    (default: one per core this process may use)\n"
         << "  --follow-symlinks with --report-dir: also validate a *.qif link found in an\n"
         << "                    INPUT folder that leads outside every INPUT folder (by\n"
         << "                    default skipped with a note; links to folders are never\n"
         << "                    followed, an INPUT named itself always is)\n"
         << "  --junit FILE      also write the results as JUnit XML to FILE\n"
         << "  --sarif FILE      also write the results as SARIF 2.1.0 to FILE\n"
         << "  --html FILE       also write a self-contained HTML page of the results, with\n"
         << "                    the model's edges in 3D (one document)\n"
         << "  --html-pages      with --report-dir: also write each document's HTML page\n"
         << "                    beside its report, and OUT/index.html linking them\n"
         << "  --linked-documents  also check the QIF documents that INPUT links\n"
         << "                    (ExternalQIFReferences, relative URIs only), each read and\n"
         << "                    vetted first, to MaxRecursionLevel of CheckParameters.xml\n"
         << "  --list-checks     list the rule checks: id, code, section, severity, whether\n"
         << "                    on by default, what each finds\n"
         << "  --explain CODE    what the check with this id or code finds, why it matters,\n"
         << "                    how to fix it, its parameters\n"
         << "  --baseline FILE   leave out the findings FILE holds (a document, code and\n"
         << "                    element each) from the lines, JUnit, SARIF and status\n"
         << "  --write-baseline FILE  write every finding of the run to FILE\n"
         << "  --max-depth N     with --linked-documents: follow links N levels deep (the\n"
         << "                    parameter MaxRecursionLevel)\n"
         << "  --fail-on LEVEL   the lowest finding severity that fails the run (status 1):\n"
         << "                    error, warning (default), info or never; schema errors\n"
         << "                    always fail it\n"
         << "  --disable ID[,ID] switch these rule checks off (ids as in the report's check)\n"
         << "  --enable ID[,ID]  switch these rule checks on (also those off by default)\n"
         << "  --param NAME=VALUE  a parameter of CheckParameters.xml for this run (MaxLinks=6),\n"
         << "                    or a check's severity (Severity.Q10=info); an unknown name\n"
         << "                    or a bad value stops the run (status 2)\n"
         << "  --linked-root DIR folder that linked documents must lie in (default: the\n"
         << "                    linking document's folder)\n"
         << "  --sandbox MODE    confinement of xsltproc (Linux: Landlock): auto (default:\n"
         << "                    confined where the system can), require (no sandbox: the\n"
         << "                    rule checks are not run), off; or $ORVEL_QIF_SANDBOX\n"
         << "  --quiet           print only what makes the exit status 1: schema errors,\n"
         << "                    fatal errors and rule-check findings, one line each\n"
         << "  --help            display this help and exit\n"
         << "  --version         output version information and exit\n"
         << "\n"
         << "Use -- before file names that begin with '-'.\n"
         << "\n"
         << "Each schema diagnostic and rule-check finding is printed as\n"
         << "  INPUT:LINE:COLUMN: warning|error|fatal error: MESSAGE\n"
         << "  INPUT:LINE: format|quality|semantic: TEXT (CODE) [NODE PATH]\n"
         << "(INPUT: without a line where the rule check gives none); at most " << kMaxLinesPerList << " lines\n"
         << "of each kind are shown, the report holds them all.\n"
         << "\n"
         << "Environment:\n"
         << "  " << QIFValidation::kRuleCheckTimeoutVariable << "  time limit when --timeout is not given\n"
         << "  ORVEL_QIF_SANDBOX            confinement when --sandbox is not given\n"
         << "  ORVEL_QIF_STYLESHEET_CACHE   0: check the stylesheet in every run\n"
         << "  ORVEL_QIF_SCHEMA_CACHE       0: compile the schema set in every run\n"
         << "  ORVEL_QIF_GRAMMAR_IMAGE      0: compile the schema set, not load its image\n"
#if defined(__linux__)
         << "  ORVEL_QIF_BATCH_WORKERS      spawn: start batch workers anew, not forked\n"
#endif
         << "  ORVEL_QIF_OVERLAP            0: start the rule checks after the schema validation\n"
         << "  TMPDIR                       folder for temporary files (default: /tmp)\n"
         << "\n"
         << "Exit status:\n"
         << "  0  the report was written; INPUT is valid against the QIF schema and has\n"
         << "     no rule-check finding (schema warnings alone still give 0)\n"
         << "  1  the report was written and shows schema errors, fatal errors or\n"
         << "     rule-check findings\n"
         << "  2  no report was written: bad usage, an unreadable file, a broken QIF\n"
         << "     resources folder, or a failed run (the last line on standard error\n"
         << "     says why)\n"
         << "A batch exits with the worst status of its files.\n";
    return text.str();
}

std::string VersionText()
{
    return std::string(kProgramName) + " (orvel_qif_validator) " + QIF_VALIDATE_VERSION + "\n";
}

}  // namespace qifvalidate
