// Validating many documents at once in worker processes.
//
// Processes rather than threads: the XML library's initialisation and the
// validator's per-run state are not made for concurrent use. Each worker
// validates one document after another, so it compiles the QIF schema set
// once and reuses it (the library keeps it per process). The parent hands
// out the next document to whichever worker is free, reads each report,
// and tells the worker whether to put it in place; a worker that dies
// costs its one document, and a new worker takes over the rest.
#ifndef QIF_VALIDATE_BATCH_WORKERS_H
#define QIF_VALIDATE_BATCH_WORKERS_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch_job.h"

namespace qifvalidate {

// The most documents validated at once. Each worker may need some
// 100 MiB for a large model; 64 of them stay well inside a machine of
// 24 GiB, and more would only queue for the same cores.
inline constexpr unsigned kMaxJobs = 64;

// How often the parent wakes while all workers are busy (for a progress
// line's clock), in milliseconds.
inline constexpr int kTickMilliseconds = 250;

struct JobEvents {
    std::function<void(std::size_t job)> started;
    // The run ended; true to put the written report in place.
    std::function<bool(std::size_t job, JobRun& run)> ran;
    // After a true from `ran`: nothing, or why the report could not be put in place.
    std::function<void(std::size_t job, const std::optional<std::string>& problem)> delivered;
    // The worker ended while it held the job.
    std::function<void(std::size_t job, const std::string& why)> lost;
    std::function<void()> tick;
};

// The number of cores this process may run on (at least 1).
unsigned AvailableCores();

// Runs `jobs` in the order `order` gives, in at most `workers` processes
// (POSIX: forked; Windows: this program started again as a worker, given
// its jobs over pipes).
void RunInWorkers(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
                  unsigned workers, const JobEvents& events);

// The same, one after another in this process (one document: no worker
// is worth its start).
void RunHere(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
             const JobEvents& events);

#if defined(_WIN32)
// True for the arguments a batch starts its worker processes with (never
// typed by a user: they name handles the batch made for the worker).
bool IsWorkerInvocation(const std::vector<std::string>& arguments);
// A worker's whole life; the process's exit status.
int RunAsWorker(const std::vector<std::string>& arguments);
#endif

}  // namespace qifvalidate

#endif
