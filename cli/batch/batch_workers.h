// Validating many documents at once in worker processes.
//
// Processes rather than threads: the XML library's initialisation and the
// validator's per-run state are not made for concurrent use. Each worker
// validates one document after another on one compiled QIF schema set (the
// library keeps it per process): on Linux the set the batch loaded before
// it forked the worker, shared by all of them; elsewhere the worker's own,
// compiled by its first run. The parent hands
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
// (Linux: forked after the compiled schema set is loaded, so that they
// share it, or started again where forking is not safe; Windows: this
// program started again as a worker, given its jobs over pipes).
void RunInWorkers(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
                  unsigned workers, const JobEvents& events);

// The same, one after another in this process (one document: no worker
// is worth its start).
void RunHere(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
             const JobEvents& events);

// True for the arguments a batch starts its worker processes with when it
// runs this program again (Windows always; POSIX where it does not fork
// them, see batch_worker_launch.h). Never typed by a user: they name the
// handles or the socket the batch made for the worker.
bool IsWorkerInvocation(const std::vector<std::string>& arguments);
// A worker's whole life; the process's exit status.
int RunAsWorker(const std::vector<std::string>& arguments);

}  // namespace qifvalidate

#endif
