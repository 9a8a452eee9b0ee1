// One document's validation, split where the report has been written but
// not yet put in place: the process that reads it (and so decides whether
// it may be put in place) need not be the one that validated it.
#ifndef QIF_VALIDATE_BATCH_JOB_H
#define QIF_VALIDATE_BATCH_JOB_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "report_target.h"
#include "validator/run.h"

namespace qifvalidate {

struct Job {
    std::string input;
    std::string report;
    // A batch's report: the report folder and the report's name below it
    // ('/' between its parts), walked without following links
    // (ReportTarget::Inside). Empty for a report path of its own.
    std::string reportDir;
    std::string reportName;
};

struct JobSettings {
    std::string qifDir;
    std::string toolsDir;
    // The options of every run (run_validator.h: RequestOptions); its
    // paths are the job's.
    QIFValidation::RunRequest options;
};

struct JobRun {
    bool written = false;  // the library wrote a report, and it can be put in place
    // What the run found, failure and times included: what every renderer
    // shows. A worker sends it to the batch.
    QIFValidation::RunResult result;
    // What the library wrote, for putting it in place; stays with the
    // process that holds the report target (never sent).
    std::string reportBytes;
    std::string failure;        // !written: why, one line
    std::string libraryOutput;  // the library's fixed messages
    std::string toolOutput;
    double seconds = 0;
};

// Prepares the report path, runs the library on the job with the tool's
// messages captured, and keeps the written bytes for putting them in place
// (a special report path is written by copying them). The target then holds the private
// report file until `target->Deliver(bytes)` or until it goes.
// `prepared`, when given, learns the private file's path before the
// library starts writing it.
JobRun ValidateJob(const Job& job, const JobSettings& settings, std::unique_ptr<ReportTarget>& target,
                   const std::function<void(const std::string&)>& prepared = nullptr);

}  // namespace qifvalidate

#endif
