/*
 * Runs a batch in forked worker processes, each joined to the parent by a socket pair. For a job
 * the parent sends kJob, and the worker answers with kPrepared (the path of its private report
 * file) and kRan; if a report was written, the parent replies with kDecision and the worker ends
 * with kDelivered. Pool keeps the queue and each worker's state, and polls the sockets in one
 * thread, so the JobEvents callbacks run one at a time in the parent. Both sides must keep to this
 * order, as a message that does not fit the state costs the worker its life.
 */
#include "batch_workers.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "batch_messages.h"
#include "termination_cleanup.h"

namespace qifvalidate {

namespace {

// A worker that exits on its own for a reason of its own code.
constexpr int kWorkerFailureStatus = 70;

// Sends the whole buffer, since one send may take only part of it. False means the channel is
// unusable, perhaps with part of a message already gone, so the callers give it up.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // A socket, so that a peer gone gives EPIPE here rather than a
        // SIGPIPE that would end this process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReceiveAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the peer closed its end, which counts as failure even in the middle of a
        // message.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Send(int fd, char type, const std::string& payload)
{
    const std::string framed = Framed(type, payload);
    return SendAll(fd, framed.data(), framed.size());
}

bool Receive(int fd, Message& message)
{
    char header[kMessageHeaderBytes];
    if (!ReceiveAll(fd, header, sizeof header)) return false;
    std::uint64_t size = 0;
    ReadHeader(header, message.type, size);
    message.payload.clear();
    // The payload is read in pieces, so memory grows with the bytes that arrive and not at once to
    // the size the header claims.
    char buffer[kMessagePieceBytes];
    while (size > 0) {
        const std::size_t piece = size < sizeof buffer ? static_cast<std::size_t>(size) : sizeof buffer;
        if (!ReceiveAll(fd, buffer, piece)) return false;
        message.payload.append(buffer, piece);
        size -= piece;
    }
    return true;
}

// The worker's whole life after the fork. It sees `jobs` through the memory copied by the fork, so
// an index is enough to name a job. It ends with status 0 when the parent closes the socket.
[[noreturn]] void WorkerMain(int fd, pid_t parent, const std::vector<Job>& jobs, const JobSettings& settings)
{
#ifdef __linux__
    // A parent that is gone (killed) takes its workers along; each then
    // removes its private report file on the way out.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // The parent may have died before the death signal was set up, and then no signal would come.
    // `parent` was read before the fork, so a different parent now shows that this happened.
    if (::getppid() != parent) ::_exit(kWorkerFailureStatus);
    // This process's own private files are the ones its handler removes.
    InstallTerminationCleanup();
    int status = 0;
    try {
        for (Message message; Receive(fd, message) && message.type == kJob;) {
            std::uint64_t index = 0;
            Reader in(message.payload);
            if (!in.Number(index) || index >= jobs.size()) {
                status = kWorkerFailureStatus;
                break;
            }
            std::unique_ptr<ReportTarget> target;
            bool told = true;
            // The path is sent from inside the run, not after it, so the parent already knows
            // which file to remove if the worker dies while validating.
            const JobRun run = ValidateJob(jobs[static_cast<std::size_t>(index)], settings, target,
                                           [&](const std::string& path) { told = Send(fd, kPrepared, path); });
            if (!told || !Send(fd, kRan, Encoded(run))) break;
            // With no report written there is nothing to decide. Handle makes the same test and
            // sends no decision, so the two sides stay in step.
            if (!run.written) continue;
            Message decision;
            if (!Receive(fd, decision) || decision.type != kDecision || decision.payload.size() != 1) break;
            std::optional<std::string> problem;
            if (decision.payload[0] == 1) problem = target->Deliver(run.reportBytes);
            // Released before kDelivered is sent, because the parent forgets the private file's
            // path when that message arrives.
            target.reset();
            Writer out;
            // A flag byte, then the text: Handle reads them in this order. The flag keeps a
            // problem with an empty text distinct from success.
            out.Byte(problem ? 1 : 0);
            out.Text(problem.value_or(""));
            if (!Send(fd, kDelivered, out.str())) break;
        }
    } catch (...) {
        status = kWorkerFailureStatus;
    }
    // Not exit(): the parent's static objects and buffers are the
    // parent's to finish.
    ::_exit(status);
}

// Turns a waitpid status into the reason passed to `lost`.
std::string HowItEnded(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "the worker process validating it was ended by signal " + std::to_string(signal) +
               (name ? std::string(" (") + name + ")" : std::string());
    }
    if (WIFEXITED(status))
        return "the worker process validating it ended with status " + std::to_string(WEXITSTATUS(status));
    return "the worker process validating it ended";
}

// The parent's side: the waiting jobs and the workers that take them. It keeps references to the
// jobs, settings and events, which must outlive it, but its own copy of the order. `workers_` does
// not change size once Run has started the first set, so pointers and references to its elements
// stay valid; a dead worker is replaced in its own slot.
class Pool {
public:
    Pool(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
         const JobEvents& events)
        : jobs_(jobs), settings_(settings), events_(events), queue_(order.begin(), order.end())
    {
    }

    ~Pool()
    {
        for (Worker& worker : workers_) Retire(worker);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Run(unsigned count)
    {
        // Starts no more workers than there are jobs. A failed start is not an error here: the
        // batch goes on with those already running.
        for (unsigned i = 0; i < count && !queue_.empty(); ++i) {
            Worker worker;
            if (!Start(worker)) break;
            workers_.push_back(worker);
        }
        // Not even one worker: the jobs still run, here.
        if (workers_.empty()) {
            const std::vector<std::size_t> rest(queue_.begin(), queue_.end());
            queue_.clear();
            RunHere(jobs_, rest, settings_, events_);
            return;
        }
        for (Worker& worker : workers_) Assign(worker);
        while (Busy()) Step();
        // Left when no new worker could be started for them.
        if (!queue_.empty()) {
            const std::vector<std::size_t> rest(queue_.begin(), queue_.end());
            queue_.clear();
            RunHere(jobs_, rest, settings_, events_);
        }
    }

private:
    // Idle holds no job; Validating waits for kPrepared or kRan; Delivering has sent its decision
    // and waits for kDelivered.
    enum class State { Idle, Validating, Delivering };
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        State state = State::Idle;
        // Means something only while the state is not Idle.
        std::size_t job = 0;
        bool deliver = false;  // what the parent told it, while Delivering
        // The private report file of its job: a worker that dies cannot
        // remove it (SIGKILL, a crash), so the parent does.
        std::string privateFile;
    };

    // Forks a worker into the given slot. On failure it returns false and leaves the slot as it
    // was, so the caller may still keep the job for later.
    bool Start(Worker& worker)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        // Buffered text would otherwise be printed once more by the child.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return false;
        }
        if (pid == 0) {
            ::close(ends[0]);
            // The other workers' ends: a worker holding one would keep its
            // peer from ever seeing the end of its jobs.
            for (const Worker& other : workers_)
                if (other.fd >= 0) ::close(other.fd);
            WorkerMain(ends[1], parent, jobs_, settings_);
        }
        ::close(ends[1]);
        worker = Worker{pid, ends[0], State::Idle, 0, false, {}};
        return true;
    }

    void Retire(Worker& worker)
    {
        // Closing the socket is the signal to stop: the worker's next Receive fails and it exits.
        // The close must come before the wait, or both processes would wait for each other.
        if (worker.fd >= 0) ::close(worker.fd);
        worker.fd = -1;
        if (worker.pid > 0) {
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        worker.pid = -1;
    }

    bool Busy() const
    {
        for (const Worker& worker : workers_)
            if (worker.state != State::Idle) return true;
        return false;
    }

    // Gives the worker the next job, first starting a new process if the slot has lost its own. If
    // sending fails, that job is reported lost and the loop tries the following one; with the
    // queue empty the worker stays Idle.
    void Assign(Worker& worker)
    {
        while (!queue_.empty()) {
            const std::size_t job = queue_.front();
            // Tested before the job is taken off the queue, so a job is not dropped when no
            // process can be started. Run picks up what remains.
            if (worker.fd < 0 && !Start(worker)) break;
            queue_.pop_front();
            if (events_.started) events_.started(job);
            if (Send(worker.fd, kJob, Number(job))) {
                worker.state = State::Validating;
                worker.job = job;
                return;
            }
            Lose(worker, job);
        }
    }

    // The worker ended (or its channel broke) while it held `job`.
    void Lose(Worker& worker, std::size_t job)
    {
        ::close(worker.fd);
        // Marks the slot as having no process, which makes Assign start a new one.
        worker.fd = -1;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(worker.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        worker.pid = -1;
        worker.state = State::Idle;
        // Empty until kPrepared has arrived, and again once the job is finished, so only a file of
        // the interrupted job is removed.
        if (!worker.privateFile.empty()) ::unlink(worker.privateFile.c_str());
        worker.privateFile.clear();
        if (events_.lost) events_.lost(job, done > 0 ? HowItEnded(status) : "the worker process was lost");
    }

    void Step()
    {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers_) {
            // An idle worker has nothing to send, and its slot may have no socket at all.
            if (worker.state == State::Idle) continue;
            fds.push_back({worker.fd, POLLIN, 0});
            owners.push_back(&worker);
        }
        const int ready = ::poll(fds.data(), fds.size(), kTickMilliseconds);
        if (events_.tick) events_.tick();
        // Nothing to read: the wait timed out or was interrupted, for instance by a signal. Run
        // simply calls Step again.
        if (ready <= 0) return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event counts, not just POLLIN: a hang-up is reported unasked, and Receive then
            // finds the channel closed.
            if (fds[i].revents == 0) continue;
            Handle(*owners[i]);
        }
    }

    void Handle(Worker& worker)
    {
        const std::size_t job = worker.job;
        Message message;
        // Blocks until the whole message is in. If the worker has already exited, the kill below
        // changes nothing and Lose still reports its real status.
        if (!Receive(worker.fd, message)) {
            // Killed or crashed (or the pipe broke): the worker is gone.
            // SIGKILL for one still there, so that waiting cannot hang.
            ::kill(worker.pid, SIGKILL);
            Lose(worker, job);
            Assign(worker);
            return;
        }
        if (worker.state == State::Validating && message.type == kPrepared) {
            worker.privateFile = message.payload;
            return;
        }
        if (worker.state == State::Validating && message.type == kRan) {
            JobRun run;
            if (!Decoded(message.payload, run)) return Broken(worker, job);
            // The callback sees the run before the report is put in place, and its answer decides
            // that. Without a callback the report is not delivered. The job may still end in
            // `lost` after this, if the channel breaks before kDelivered.
            const bool deliver = events_.ran ? events_.ran(job, run) : false;
            if (!run.written) {
                worker.privateFile.clear();
                worker.state = State::Idle;
                Assign(worker);
                return;
            }
            if (!Send(worker.fd, kDecision, std::string(1, deliver ? 1 : 0))) return Broken(worker, job);
            worker.state = State::Delivering;
            worker.deliver = deliver;
            return;
        }
        if (worker.state == State::Delivering && message.type == kDelivered) {
            Reader in(message.payload);
            unsigned char failed = 0;
            std::string problem;
            if (!in.Byte(failed) || !in.Text(problem)) return Broken(worker, job);
            worker.privateFile.clear();
            // A worker told not to deliver also answers kDelivered, but that only ends the
            // exchange, so the event is kept for a true from `ran`.
            if (worker.deliver && events_.delivered)
                events_.delivered(job, failed ? std::optional<std::string>(problem) : std::nullopt);
            worker.state = State::Idle;
            Assign(worker);
            return;
        }
        // Any other pairing of state and message means the two sides are out of step, and the
        // stream cannot be trusted to line up again.
        Broken(worker, job);
    }

    void Broken(Worker& worker, std::size_t job)
    {
        ::kill(worker.pid, SIGKILL);
        // The kill comes first so that the wait in Lose ends soon, whatever the worker was doing.
        Lose(worker, job);
        Assign(worker);
    }

    const std::vector<Job>& jobs_;
    const JobSettings& settings_;
    const JobEvents& events_;
    std::deque<std::size_t> queue_;
    std::vector<Worker> workers_;
};

}  // namespace

unsigned AvailableCores()
{
#ifdef __linux__
    // The cores this process may use (taskset, cgroup cpusets), not all
    // the machine has.
    cpu_set_t set;
    // Can fail on a machine with more CPUs than cpu_set_t has room for; the count of online
    // processors is then used instead.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it cannot tell, and 1 keeps the promise of at least one core.
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

void RunInWorkers(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
                  unsigned workers, const JobEvents& events)
{
    // Leaving this scope retires the workers, so none is left running or unreaped when the
    // function returns, even if a callback throws and the exception is caught further up.
    Pool pool(jobs, order, settings, events);
    pool.Run(workers);
}

}  // namespace qifvalidate
