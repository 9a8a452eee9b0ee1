// qif-validate: validates one QIF document with the orvel QIF validator and
// prints a summary of the report it wrote.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "QIFValidator.h"
#include "batch_run.h"
#include "batch_workers.h"
#include "command_line.h"
#include "default_paths.h"
#include "effective_timeout.h"
#include "exit_status.h"
#include "failure_cause.h"
#include "html/html_report.h"
#include "library_output.h"
#include "path_checks.h"
#include "preflight.h"
#include "program_arguments.h"
#include "check_catalogue.h"
#include "report_summary.h"
#include "report_target.h"
#include "run_validator.h"
#include "sandbox_option.h"
#include "resource_check.h"
#include "summary_text.h"
#include "termination_cleanup.h"
#include "timeout_option.h"
#include "xml_text.h"

namespace {

using namespace qifvalidate;

int Fail(const std::string& message)
{
    std::cerr << kProgramName << ": " << message << '\n';
    return kExitNoReport;
}

}  // namespace

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
#if defined(_WIN32)
    // A batch's worker processes are this program, started by the batch.
    if (IsWorkerInvocation(arguments)) return RunAsWorker(arguments);
#endif
    const TerminalForUtf8 terminal;
    const CommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.action) {
    case Action::ShowHelp: std::cout << HelpText(DefaultQifDir()); return kExitClean;
    case Action::ShowVersion: std::cout << VersionText(); return kExitClean;
    case Action::ListChecks: std::cout << CheckListText(ParseCatalogue(ChecksDocument())); return kExitClean;
    case Action::Explain: {
        const auto text = ExplanationText(ParseCatalogue(ChecksDocument()), commandLine.explain);
        if (!text) return Fail("no rule check has the id or code '" + commandLine.explain + "' (try '" +
                               std::string(kProgramName) + " --list-checks')");
        std::cout << *text;
        return kExitClean;
    }
    case Action::UsageError:
        return Fail(commandLine.error + " (try '" + kProgramName + " --help')");
    case Action::Run: break;
    }

    const RunOptions& options = commandLine.options;
    if (!options.qifDir && DefaultQifDir().empty())
        return Fail("cannot tell where this program lies, so not where its QIF resources are; name them with "
                    "--qif-dir");
    if (options.toolsDir.empty())
        return Fail("cannot tell where this program lies, so not where xsltproc is; name its folder with "
                    "--tools-dir");
    if (IsBatchRun(options)) return RunBatch(options);
    const RunPaths paths{options.inputFile, options.reportFile, options.qifDir.value_or(DefaultQifDir()),
                         options.toolsDir};
    if (const auto problem = CheckRunPaths(paths)) return Fail(*problem);
    // Read by the library when the run starts; the stylesheet check runs
    // the tool under the same limit.
    if (options.timeoutSeconds) SetRuleCheckTimeout(*options.timeoutSeconds);
    if (const auto problem = CheckStylesheet(paths.qifDir, paths.toolsDir, EffectiveTimeoutFromEnvironment()))
        return Fail(*problem);
    if (const auto problem = VetCheckSettings(paths.qifDir, options.checkSettings)) return Fail(*problem);
    if (const auto problem = ApplyLinkedDocumentOptions(options)) return Fail(*problem);
    std::cerr << ApplySandboxOption(options);

    // Before the first temporary file exists.
    InstallTerminationCleanup();
    std::string targetError;
    const auto target = ReportTarget::For(paths.reportFile, paths.inputFile, targetError);
    if (!target) return Fail(targetError);
    std::string failure;
    RunOutcome outcome;
    outcome.toolTimeLimit = EffectiveTimeoutFromEnvironment();
    const auto started = std::chrono::steady_clock::now();
    bool written = false;
    {
        const LibraryOutputCopy libraryOutput;
        written = RunValidator(paths.inputFile, target->WrittenPath(), paths.toolsDir, paths.qifDir,
                               options.checkSettings, failure);
        outcome.libraryOutput = libraryOutput.Text();
    }
    outcome.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The library's own messages go to standard output; let them out before
    // ours, so that a terminal shows them in the order they happened. Some
    // end without a line break: ours starts on a line of its own.
    std::cout.flush();
    std::fflush(stdout);
    if (!written) {
        if (EndsMidLine(outcome.libraryOutput) && StandardOutputIsTerminal() && StandardErrorIsTerminal())
            std::cerr << '\n';
        return Fail(FailureLine(outcome, {paths.inputFile, paths.reportFile, ToolPath(paths.toolsDir),
                                          FolderOf(target->WrittenPath()), failure}));
    }

    // This run's own report, summarised before it is put in place: a report
    // that cannot be read is not put in place either, so that status 2
    // always means that the old report is still there.
    std::string report;
    if (const auto problem = target->ReadWritten(report)) return Fail(*problem);
    const ReportReadResult read = ParseReportSummary(report, paths.reportFile);
    if (!read.summary) return Fail(read.error);
    if (const auto problem = CheckSchemaSetBehind(*read.summary, paths.qifDir)) return Fail(*problem);
    HtmlReportInput page;
    if (options.htmlFile) {
        // Read from this run's own report before it is put in place.
        page.documentPath = paths.inputFile;
        std::string error;
        if (!ReadHtmlReportItems(target->WrittenPath(), page, error)) return Fail(error);
    }
    if (const auto problem = target->Deliver(report)) return Fail(*problem);
    std::cerr << SummaryText(*read.summary, paths.inputFile, target->ShownPath(), options.quiet);
    if (options.htmlFile) {
        std::string error;
        if (!WriteHtmlReport(page, *options.htmlFile, error))
            return Fail("the report is in '" + paths.reportFile + "', but the HTML page was not written: " + error);
    }
    return ExitStatusFor(*read.summary, options.failOn);
}
