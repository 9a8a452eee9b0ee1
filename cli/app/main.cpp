// qif-validate: validates one QIF document with the orvel QIF validator and
// prints a summary of the report it wrote.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch_run.h"
#include "batch_workers.h"
#include "command_line.h"
#include "output_collisions.h"
#include "default_paths.h"
#include "exit_status.h"
#include "failure_cause.h"
#include "html/html_report.h"
#include "parameters_file_check.h"
#include "path_checks.h"
#include "preflight.h"
#include "program_arguments.h"
#include "check_catalogue.h"
#include "report_summary.h"
#include "report_target.h"
#include "run_validator.h"
#include "sandbox_option.h"
#include "scratch_folder.h"
#include "standard_input_copy.h"
#include "resource_check.h"
#include "summary_text.h"
#include "termination_cleanup.h"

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
    // A batch's worker processes may be this program, started by the batch.
    if (IsWorkerInvocation(arguments)) return RunAsWorker(arguments);
    const TerminalForUtf8 terminal;
    const CommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.action) {
    case Action::ShowHelp: std::cout << HelpText(DefaultQifDir()); return kExitClean;
    case Action::ShowVersion: std::cout << VersionText(); return kExitClean;
    case Action::ListChecks: std::cout << CheckListText(ParseCatalogue(ChecksDocument())); return kExitClean;
    case Action::Explain: {
        const auto text = ExplanationText(ParseCatalogue(ChecksDocument()), commandLine.explain);
        if (!text)
            return Fail("no rule check has the id or code '" + commandLine.explain + "' (try '" +
                        std::string(kProgramName) + " --list-checks')");
        std::cout << *text;
        return kExitClean;
    }
    case Action::UsageError: return Fail(commandLine.error + " (try '" + kProgramName + " --help')");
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
    RunPaths paths{options.inputFile, options.reportFile, options.qifDir.value_or(DefaultQifDir()),
                   options.toolsDir};
    // Before the first temporary file exists.
    InstallTerminationCleanup();
    // Holds standard input's copy and a report nobody asked to keep; goes
    // last, after the report target.
    std::unique_ptr<ScratchFolder> scratch;
    const bool fromStandardInput = options.inputFile == "-";
    const bool keepsReport = !options.reportFile.empty();
    if (fromStandardInput || !keepsReport) {
        std::string error;
        scratch = ScratchFolder::Make(error);
        if (!scratch) return Fail(error);
    }
    const std::string inputName = fromStandardInput ? std::string(kStandardInputName) : options.inputFile;
    if (fromStandardInput) {
        paths.inputFile = scratch->File("stdin.qif");
        if (const auto problem = CopyStreamToFile(stdin, paths.inputFile, kMaxStandardInputBytes))
            return Fail(*problem);
    }
    if (!keepsReport) paths.reportFile = scratch->File("report.xml");
    if (const auto problem = CheckRunPaths(paths)) return Fail(*problem);
    if (const auto problem = OutputCollision(options)) return Fail(*problem);
    // The stylesheet check runs the tool under the run's limit.
    const QIFValidation::RunRequest request = RequestOptions(options);
    if (const auto problem = CheckStylesheet(paths.qifDir, paths.toolsDir, request.ruleCheckTimeLimit))
        return Fail(*problem);
    if (const auto problem = ParametersFileProblem(paths.qifDir)) return Fail(*problem);
    if (const auto problem = VetCheckSettings(paths.qifDir, options.checkSettings)) return Fail(*problem);
    if (const auto problem = LinkedRootProblem(options)) return Fail(*problem);
    std::cerr << SandboxNotice(request);

    std::string targetError;
    const auto target = ReportTarget::For(paths.reportFile, paths.inputFile, targetError);
    if (!target) return Fail(targetError);
    const QIFValidation::RunResult run =
        RunValidator(request, paths.inputFile, target->WrittenPath(), paths.toolsDir, paths.qifDir);
    // The library's fixed messages go to standard output, as the library
    // prints them for its other hosts; let them out before ours, so that a
    // terminal shows them in the order they happened. Some end without a
    // line break: ours starts on a line of its own.
    QIFValidation::PrintFixedMessages(run.failure, std::cout);
    std::cout.flush();
    std::fflush(stdout);
    if (!run.reportWritten) {
        if (EndsMidLine(FixedMessages(run.failure)) && StandardOutputIsTerminal() && StandardErrorIsTerminal())
            std::cerr << '\n';
        return Fail(
            FailureLine(run.failure, {inputName, keepsReport ? paths.reportFile : std::string("the report"),
                                      ToolPath(paths.toolsDir), FolderOf(target->WrittenPath())}));
    }

    // Everything below renders this run's own results. Its report is read
    // back only to be copied to a special path; one that cannot be read is
    // not put in place, so that status 2 always means that the old report
    // is still there.
    std::string report;
    if (target->CopiesBytes())
        if (const auto problem = target->ReadWritten(report)) return Fail(*problem);
    const ReportSummary summary = SummaryOf(run, request.linkedRoot);
    if (const auto problem = CheckSchemaSetBehind(summary, paths.qifDir)) return Fail(*problem);
    HtmlReportInput page;
    if (options.htmlFile) {
        page.documentPath = inputName;
        FillHtmlReportInput(run.diagnostics, run.findings, page, run.ruleChecks);
    }
    if (const auto problem = target->Deliver(report)) return Fail(*problem);
    std::cerr << SummaryText(summary, inputName, keepsReport ? target->ShownPath() : std::string(), options.quiet);
    if (options.htmlFile) {
        std::string error;
        if (!WriteHtmlReport(page, *options.htmlFile, error))
            return Fail((keepsReport ? "the report is in '" + paths.reportFile + "', but the HTML page"
                                     : std::string("the HTML page")) +
                        " was not written: " + error);
    }
    return ExitStatusFor(summary, options.failOn);
}
