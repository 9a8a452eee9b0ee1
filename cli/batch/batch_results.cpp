#include "batch_results.h"

#include <algorithm>

#include "exit_status.h"

namespace qifvalidate {

FileOutcome OutcomeOf(const FileResult& file)
{
    if (!file.summary) return FileOutcome::FailedToRun;
    const ReportSummary& summary = *file.summary;
    if (summary.errors != 0 || summary.fatalErrors != 0) return FileOutcome::FailedToValidate;
    if (!summary.ruleChecksRan) return FileOutcome::NotChecked;
    return summary.Clean() ? FileOutcome::Valid : FileOutcome::WithFindings;
}

Tally TallyOf(const RunResults& results)
{
    Tally tally;
    for (const FileResult& file : results.files) {
        ++tally.files;
        switch (OutcomeOf(file)) {
        case FileOutcome::Valid: ++tally.valid; break;
        case FileOutcome::WithFindings: ++tally.withFindings; break;
        case FileOutcome::NotChecked: ++tally.notChecked; break;
        case FileOutcome::FailedToValidate: ++tally.failedToValidate; break;
        case FileOutcome::FailedToRun: ++tally.failedToRun; break;
        }
    }
    return tally;
}

int ExitStatusOf(const RunResults& results, FailOn policy)
{
    int status = kExitClean;
    for (const FileResult& file : results.files) {
        const int own = !file.summary                        ? kExitNoReport
                        : ReportFails(*file.summary, policy) ? kExitProblems
                                                             : kExitClean;
        status = std::max(status, own);
    }
    return status;
}

}  // namespace qifvalidate
