#include "batch_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "output_collisions.h"
#include "batch_escape.h"
#include "batch_html_pages.h"
#include "batch_inputs.h"
#include "batch_output_file.h"
#include "batch_report_names.h"
#include "baseline.h"
#include "batch_results.h"
#include "batch_terminal.h"
#include "batch_workers.h"
#include "default_paths.h"
#include "exit_status.h"
#include "junit_report.h"
#include "parameters_file_check.h"
#include "path_checks.h"
#include "preflight.h"
#include "program_arguments.h"
#include "html/html_report.h"
#include "report_summary.h"
#include "resource_check.h"
#include "run_validator.h"
#include "sandbox_option.h"
#include "sarif_report.h"
#include "summary_text.h"
#include "termination_cleanup.h"

namespace qifvalidate {

namespace {

using Clock = std::chrono::steady_clock;

int Fail(const std::string& message)
{
    std::cerr << kProgramName << ": " << message << '\n';
    return kExitNoReport;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

void PrintLibraryOutput(const std::string& text)
{
    if (text.empty()) return;
    std::cout << text;
    // The library's messages may lack a line break; with several documents
    // they must not run into the next one's.
    if (text.back() != '\n') std::cout << '\n';
    std::cout.flush();
}

// Makes the folders of a report below the report folder (links inside are
// replaced, never followed) and tells whether its entry may take the
// report: not when it is neither a file nor a link (opening a FIFO to
// write would wait, a folder cannot be replaced), nor when it is a second
// name of an input. A link there is replaced by the report.
std::optional<std::string> ReportPathProblem(const ReportFolder& reportFolder, const std::string& name,
                                             const std::string& report, const std::vector<FileIdentity>& inputs)
{
    int failed = 0;
    const auto folder = reportFolder.OpenInside(FolderOf(name), failed);
    if (!folder) return "cannot create the folder of " + Quoted(report) + ": " + std::strerror(failed);
    const std::string entry = LastComponent(name);
    const ReportFolder::EntryKind kind = folder->KindOfEntry(entry);
    if (kind == ReportFolder::EntryKind::Other) return "report path " + Quoted(report) + " is not a regular file";
    const auto identity = folder->EntryIdentity(entry);
    if (kind == ReportFolder::EntryKind::RegularFile && identity &&
        std::find(inputs.begin(), inputs.end(), *identity) != inputs.end())
        return "report path " + Quoted(report) + " leads to an input of this batch";
    return std::nullopt;
}

// A report name ("sub/part.qif.xml") below the report folder, in the
// platform's own separators.
std::string ReportPathIn(const std::string& reportDir, std::string name)
{
#if defined(_WIN32)
    for (char& c : name)
        if (c == '/') c = '\\';
    return reportDir + (IsPathSeparator(reportDir.back()) ? "" : "\\") + name;
#else
    return reportDir + (reportDir.back() == '/' ? "" : "/") + name;
#endif
}

std::optional<std::string> InputProblem(const std::string& input)
{
    // Regular when found, but opened without waiting in case it was
    // swapped for a FIFO since.
    const int error = OpenRegularForReadingError(input);
    if (error > 0) return std::string("cannot read it: ") + std::strerror(error);
    if (error < 0) return std::string("not a regular file");
    return std::nullopt;
}

class Runner {
public:
    Runner(const RunOptions& options, bool batch) : options_(options), batch_(batch) {}

    int Run()
    {
        start_ = Clock::now();
        // The stylesheet check of the plan runs the tool under the same
        // limit as the runs.
        settings_ = {options_.qifDir.value_or(DefaultQifDir()), options_.toolsDir, RequestOptions(options_)};
        if (options_.baselineFile)
            if (const auto problem = Baseline::Read(*options_.baselineFile, baseline_)) return Fail(*problem);
        for (const auto& path : {options_.junitFile, options_.sarifFile, options_.writeBaselineFile})
            if (path)
                if (const auto problem = CheckOutputFile(*path)) return Fail(*problem);
        // One document: its input and report are known before anything runs.
        if (!batch_)
            if (const auto problem = OutputCollision(options_)) return Fail(*problem);
        if (batch_) {
            if (const auto status = PlanBatch()) return *status;
        } else {
            if (const auto status = PlanSingle()) return *status;
        }
        // Once for every document, before the first is validated.
        if (const auto problem = ParametersFileProblem(settings_.qifDir)) return Fail(*problem);
        if (const auto problem = VetCheckSettings(settings_.qifDir, options_.checkSettings)) return Fail(*problem);
        if (const auto problem = LinkedRootProblem(options_)) return Fail(*problem);
        std::cerr << SandboxNotice(settings_.options);
        InstallTerminationCleanup();

        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < results_.files.size(); ++i)
            if (runnable_[i]) order.push_back(i);
        // Largest first, so that the longest document does not start last
        // and keep one core busy after all others are done.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return sizes_[a] > sizes_[b]; });
        for (std::size_t i = 0; i < results_.files.size(); ++i)
            if (!runnable_[i]) Finished(i);

        JobEvents events;
        events.started = [&](std::size_t job) { running_.push_back(job); };
        events.ran = [&](std::size_t job, JobRun& run) { return Ran(job, run); };
        events.delivered = [&](std::size_t job, const std::optional<std::string>& problem) {
            if (problem) Failed(job, *problem);
            Finished(job);
        };
        events.lost = [&](std::size_t job, const std::string& why) {
            Failed(job, why);
            Finished(job);
        };
        events.tick = [&] { DrawProgress(); };

        const unsigned jobs = std::min(options_.jobs.value_or(std::min(AvailableCores(), kMaxJobs)),
                                       static_cast<unsigned>(std::max<std::size_t>(order.size(), 1)));
        if (batch_ && jobs > 1)
            RunInWorkers(jobs_, order, settings_, jobs, events);
        else
            RunHere(jobs_, order, settings_, events);
        ClearProgress();
        results_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();

        results_.failOn = options_.failOn;
        int status = ExitStatusOf(results_, options_.failOn);
        if (batch_ && !options_.quiet) std::cerr << ClosingTable(results_, *options_.reportDir);
        // The reports exist now; neither they nor the inputs are replaced.
        for (const FileResult& file : results_.files)
            if (const auto identity =
                    file.report.empty() ? std::nullopt : QIFValidation::os::IdentityOfFile(file.report))
                protected_.push_back(*identity);
        for (const auto& [path, text] : Formats()) {
            if (const auto problem = WriteOutputFile(path, text, protected_)) status = Fail(*problem);
        }
        if (batch_ && options_.htmlPages) {
            for (const std::string& problem : WriteBatchHtmlPages(results_, *options_.reportDir, protected_))
                status = Fail(problem);
        }
        return status;
    }

private:
    // Nothing, or the exit status of a batch that cannot start.
    std::optional<int> PlanBatch()
    {
        FoundInputs found = FindInputs(options_.inputs, options_.followSymlinks);
        if (found.inputs.empty() && found.failures.empty())
            return Fail("no QIF documents (*.qif) found in " + Quoted(options_.inputs.front()) +
                        (options_.inputs.size() > 1 ? " and the other inputs" : ""));
        const std::string& reportDir = *options_.reportDir;
        if (const int failed = MakeFolders(reportDir))
            return Fail("cannot create the report folder " + Quoted(reportDir) + ": " + std::strerror(failed));
        int openFailed = 0;
        const auto reportFolder = ReportFolder::Open(reportDir, openFailed);
        if (!reportFolder)
            return Fail("cannot open the report folder " + Quoted(reportDir) + ": " + std::strerror(openFailed));

        std::vector<std::string> wanted;
        for (const BatchInput& input : found.inputs) wanted.push_back(input.reportName);
        const std::vector<std::string> names = UniqueReportNames(wanted);
        std::vector<FileIdentity> inputs;
        for (const BatchInput& input : found.inputs) inputs.push_back(input.identity);
        protected_ = inputs;

        std::optional<std::size_t> probe;
        for (std::size_t i = 0; i < found.inputs.size(); ++i) {
            const BatchInput& input = found.inputs[i];
            const std::string report = ReportPathIn(reportDir, names[i]);
            std::optional<std::string> problem = InputProblem(input.path);
            if (!problem) problem = ReportPathProblem(*reportFolder, names[i], report, inputs);
            Add(input.path, report, input.size, problem);
            jobs_.back().reportDir = reportDir;
            jobs_.back().reportName = names[i];
            if (!problem && !probe) probe = i;
        }
        for (const InputFailure& failure : found.failures) Add(failure.path, "", 0, failure.reason);
        results_.notes = std::move(found.notes);
        if (!options_.quiet)
            for (const std::string& note : results_.notes)
                std::cerr << kProgramName << ": " << TerminalName(note) << '\n';

        // The QIF resources and the tool are the same for every document:
        // checked once, with a document and a report known to be fine, so
        // that what fails here is about them.
        if (probe) {
            const FileResult& file = results_.files[*probe];
            if (const auto problem =
                    CheckRunPaths({file.input, file.report, settings_.qifDir, settings_.toolsDir, true}))
                return Fail(*problem);
            if (const auto problem =
                    CheckStylesheet(settings_.qifDir, settings_.toolsDir, settings_.options.ruleCheckTimeLimit))
                return Fail(*problem);
        }
        progress_ = StandardErrorIsTerminal() && !options_.quiet;
        return std::nullopt;
    }

    std::optional<int> PlanSingle()
    {
        const RunPaths paths{options_.inputFile, options_.reportFile, settings_.qifDir, settings_.toolsDir};
        if (const auto problem = CheckRunPaths(paths)) return Fail(*problem);
        if (const auto problem =
                CheckStylesheet(paths.qifDir, paths.toolsDir, settings_.options.ruleCheckTimeLimit))
            return Fail(*problem);
        if (const auto identity = QIFValidation::os::IdentityOfFile(options_.inputFile))
            protected_.push_back(*identity);
        Add(options_.inputFile, options_.reportFile, 0, std::nullopt);
        return std::nullopt;
    }

    void Add(const std::string& input, const std::string& report, std::uint64_t size,
             const std::optional<std::string>& problem)
    {
        FileResult file;
        file.input = input;
        file.report = report;
        if (problem) file.failure = *problem;
        results_.files.push_back(std::move(file));
        jobs_.push_back({input, report, "", ""});
        sizes_.push_back(size);
        runnable_.push_back(!problem);
    }

    bool Ran(std::size_t job, JobRun& run)
    {
        FileResult& file = results_.files[job];
        file.seconds = run.seconds;
        file.libraryOutput = std::move(run.libraryOutput);
        file.toolOutput = std::move(run.toolOutput);
        if (!run.written) {
            Failed(job, run.failure);
            Finished(job);
            return false;
        }
        // The run's own results, once, here; every renderer works from this.
        file.summary = SummaryOf(run.result, settings_.options.linkedRoot);
        if (options_.htmlPages) {
            file.page.emplace();
            file.page->documentPath = file.input;
            FillHtmlReportInput(run.result.diagnostics, run.result.findings, *file.page, run.result.ruleChecks);
        }
        run.result = {};
        if (options_.writeBaselineFile) {
            if (baselineEntries_.size() < results_.files.size()) baselineEntries_.resize(results_.files.size());
            baselineEntries_[job] = BaselineEntries(file.input, *file.summary);
        }
        baseline_.Remove(*file.summary, file.input);
        return true;
    }

    void Failed(std::size_t job, const std::string& why)
    {
        FileResult& file = results_.files[job];
        file.summary.reset();
        file.page.reset();
        file.failure = why;
    }

    void Finished(std::size_t job)
    {
        running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
        ++done_;
        const FileResult& file = results_.files[job];
        if (OutcomeOf(file) != FileOutcome::Valid) ++problems_;
        ClearProgress();
        if (batch_) {
            PrintLibraryOutput(file.libraryOutput);
            std::cerr << FileBlock(file, options_.quiet);
        } else {
            // The lines of a plain run, in its order.
            std::cout << file.libraryOutput;
            std::cout.flush();
            std::cerr << file.toolOutput;
            if (file.summary)
                std::cerr << SummaryText(*file.summary, file.input, file.report, options_.quiet);
            else
                std::cerr << kProgramName << ": " << file.input << ": failed to run: " << file.failure << '\n';
        }
        DrawProgress();
    }

    void DrawProgress()
    {
        if (!progress_) return;
        Progress progress;
        progress.done = done_;
        progress.total = results_.files.size();
        progress.problems = problems_;
        progress.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        if (!running_.empty()) {
            progress.current = results_.files[running_.front()].input;
            progress.othersRunning = running_.size() - 1;
        }
        std::cerr << '\r' << ProgressLine(progress, TerminalWidth()) << "\x1b[K" << std::flush;
        drawn_ = true;
    }

    void ClearProgress()
    {
        if (!drawn_) return;
        std::cerr << "\r\x1b[K" << std::flush;
        drawn_ = false;
    }

    std::vector<std::pair<std::string, std::string>> Formats() const
    {
        std::vector<std::pair<std::string, std::string>> formats;
        if (options_.junitFile) formats.emplace_back(*options_.junitFile, JUnitXml(results_));
        if (options_.sarifFile)
            formats.emplace_back(*options_.sarifFile,
                                 SarifLog(results_, QIF_VALIDATE_VERSION, WorkingDirectory()));
        if (options_.writeBaselineFile)
            formats.emplace_back(*options_.writeBaselineFile, BaselineText(baselineEntries_));
        return formats;
    }

    const RunOptions& options_;
    const bool batch_;
    JobSettings settings_;
    RunResults results_;
    Baseline baseline_;                         // --baseline; empty without
    std::vector<std::string> baselineEntries_;  // --write-baseline: per file, in results_ order
    std::vector<Job> jobs_;
    std::vector<std::uint64_t> sizes_;
    std::vector<bool> runnable_;
    std::vector<FileIdentity> protected_;
    std::vector<std::size_t> running_;
    std::size_t done_ = 0;
    std::size_t problems_ = 0;
    bool progress_ = false;
    bool drawn_ = false;
    Clock::time_point start_;
};

}  // namespace

bool IsBatchRun(const RunOptions& options)
{
    return options.reportDir || options.junitFile || options.sarifFile || options.baselineFile ||
           options.writeBaselineFile;
}

int RunBatch(const RunOptions& options)
{
    Runner runner(options, options.reportDir.has_value());
    return runner.Run();
}

}  // namespace qifvalidate
