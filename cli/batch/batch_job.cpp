#include "batch_job.h"

#include <chrono>

#include "batch_output_capture.h"
#include "batch_workers.h"
#include "failure_cause.h"
#include "run_validator.h"

namespace qifvalidate {

JobRun ValidateJob(const Job& job, const JobSettings& settings, std::unique_ptr<ReportTarget>& target,
                   const std::function<void(const std::string&)>& prepared)
{
    JobRun run;
    const auto start = std::chrono::steady_clock::now();
    std::string targetError;
    target = job.reportDir.empty()
                 ? ReportTarget::For(job.report, job.input, targetError)
                 : ReportTarget::Inside(job.reportDir, job.reportName, job.report, job.input, targetError);
    if (!target) {
        run.failure = targetError;
        return run;
    }
    if (prepared) prepared(target->WrittenPath());
    QIFValidation::RunResult& result = run.result;
    {
        // The tool's own messages, and anything else printed meanwhile,
        // stay with this document.
        OutputCapture capture;
        result =
            RunValidator(settings.options, job.input, target->WrittenPath(), settings.toolsDir, settings.qifDir);
        capture.Finish(run.libraryOutput, run.toolOutput);
    }
    run.libraryOutput += FixedMessages(result.failure);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.reportWritten) {
        // The library names the file it could not write, not what stopped
        // it (a full disk, a quota, the file size limit): a test write in
        // its folder, here, where the folder is known, says that.
        run.failure = "no report written: " + RunFailureCause(result.failure, FolderOf(target->WrittenPath()));
        return run;
    }
    if (target->CopiesBytes())
        if (const auto problem = target->ReadWritten(run.reportBytes)) {
            run.failure = *problem;
            return run;
        }
    run.written = true;
    return run;
}

void RunHere(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
             const JobEvents& events)
{
    for (const std::size_t index : order) {
        if (events.started) events.started(index);
        std::unique_ptr<ReportTarget> target;
        JobRun run = ValidateJob(jobs[index], settings, target);
        const bool deliver = events.ran ? events.ran(index, run) : false;
        if (!run.written) continue;
        std::optional<std::string> problem;
        if (deliver) problem = target->Deliver(run.reportBytes);
        if (events.delivered) events.delivered(index, problem);
    }
}

}  // namespace qifvalidate
