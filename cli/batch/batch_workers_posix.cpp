#include "batch_workers.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "batch_worker_launch.h"
#include "batch_worker_pool.h"
#include "run_validator.h"
#include "termination_cleanup.h"

namespace qifvalidate {

bool WriteAll(Channel fd, const char* data, std::size_t size)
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

bool ReadAll(Channel fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// A worker's end of its batch: dies with the batch, and never serves a
// batch that is not its parent (one that ended before this line ran).
bool FollowBatch(pid_t batch)
{
#ifdef __linux__
    // A parent that is gone (killed) takes its workers along; each then
    // removes its private report file on the way out. Kept across exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    return ::getppid() == batch;
}

[[noreturn]] void ForkedWorkerMain(int fd, pid_t batch, const JobSettings& settings)
{
    if (!FollowBatch(batch)) ::_exit(kWorkerFailureStatus);
    // This process's own private files are the ones its handler removes.
    InstallTerminationCleanup();
    const int status = ServeJobs(fd, fd, settings);
    // Not exit(): the parent's static objects and buffers are the
    // parent's to finish.
    ::_exit(status);
}

bool NumberFrom(const std::string& text, long long max, long long& value)
{
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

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

// Workers forked from this process, each with its end of a socket pair;
// forked workers serve jobs at once, started ones run this program again
// (batch_worker_launch.h).
class ForkedPool : public WorkerPool {
public:
    ForkedPool(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
               const JobEvents& events, WorkerLaunch launch)
        : WorkerPool(jobs, order, settings, events), launch_(launch)
    {}

    ~ForkedPool() override
    {
        for (auto& worker : workers_) Retire(Of(*worker));
    }

private:
    struct Forked : Worker {
        pid_t pid = -1;
        int fd = -1;
    };
    static Forked& Of(Worker& worker) { return static_cast<Forked&>(worker); }
    static const Forked& Of(const Worker& worker) { return static_cast<const Forked&>(worker); }

    std::unique_ptr<Worker> NewWorker() override { return std::make_unique<Forked>(); }

    bool Start(Worker& slot) override
    {
        Forked& worker = Of(slot);
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        // Buffered text would otherwise be printed once more by the child.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        const pid_t parent = ::getpid();
        // Everything the child needs is made here: between fork and exec
        // a started worker's child may not allocate.
        const int highest = HighestOpenDescriptor();
        const WorkerExec exec = WorkerExecFor(ends[1], parent);
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return false;
        }
        if (pid == 0) {
            // The other workers' ends among them: a worker holding one
            // would keep its peer from ever seeing the end of its jobs.
            CloseInheritedDescriptors(ends[1], highest);
            if (launch_ == WorkerLaunch::Forked) ForkedWorkerMain(ends[1], parent, settings_);
            if (FollowBatch(parent)) ExecWorker(exec, ends[1]);
            ::_exit(kWorkerFailureStatus);
        }
        ::close(ends[1]);
        worker.pid = pid;
        worker.fd = ends[0];
        worker.state = State::Idle;
        worker.job = 0;
        worker.deliver = false;
        worker.privateFile.clear();
        if (launch_ == WorkerLaunch::Started && !Send(worker.fd, kSettings, Encoded(settings_))) {
            End(worker, Loss::ProtocolBroken);
            return false;
        }
        return true;
    }

    bool Running(const Worker& worker) const override { return Of(worker).fd >= 0; }

    bool SendTo(Worker& worker, char type, const std::string& payload) override
    {
        return Send(Of(worker).fd, type, payload);
    }

    std::string End(Worker& slot, Loss loss) override
    {
        Forked& worker = Of(slot);
        // SIGKILL for one still there, so that waiting cannot hang.
        if (loss != Loss::SendFailed) ::kill(worker.pid, SIGKILL);
        ::close(worker.fd);
        worker.fd = -1;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(worker.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        worker.pid = -1;
        return done > 0 ? HowItEnded(status) : "the worker process was lost";
    }

    void RemovePrivateFile(const std::string& path) override { ::unlink(path.c_str()); }

    void Wait() override
    {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (auto& worker : workers_) {
            if (worker->state == State::Idle) continue;
            fds.push_back({Of(*worker).fd, POLLIN, 0});
            owners.push_back(worker.get());
        }
        const int ready = ::poll(fds.data(), fds.size(), kTickMilliseconds);
        Tick();
        if (ready <= 0) return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Message message;
            const bool ok = Receive(fds[i].fd, message);
            Arrived(*owners[i], ok, message);
        }
    }

    void Retire(Forked& worker)
    {
        if (worker.fd >= 0) ::close(worker.fd);
        worker.fd = -1;
        if (worker.pid > 0) {
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        worker.pid = -1;
    }

    const WorkerLaunch launch_;
};

}  // namespace

unsigned AvailableCores()
{
#ifdef __linux__
    // The cores this process may use (taskset, cgroup cpusets), not all
    // the machine has.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

void RunInWorkers(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
                  unsigned workers, const JobEvents& events)
{
    const WorkerLaunch launch = ChooseWorkerLaunch();
    // Before the first fork, so that every worker inherits the set. When
    // it cannot be kept (the cache is off, the set does not compile
    // cleanly) each worker compiles its own, as a single run does.
    if (launch == WorkerLaunch::Forked) KeepSchemaSet(settings.options, settings.qifDir);
    ForkedPool pool(jobs, order, settings, events, launch);
    pool.Run(workers);
}

bool IsWorkerInvocation(const std::vector<std::string>& arguments)
{
    return arguments.size() == 3 && arguments[0] == kWorkerFlag;
}

int RunAsWorker(const std::vector<std::string>& arguments)
{
    long long fd = 0, batch = 0;
    if (!NumberFrom(arguments[1], INT_MAX, fd) || !NumberFrom(arguments[2], INT_MAX, batch))
        return kWorkerFailureStatus;
    const int channel = static_cast<int>(fd);
    // A descriptor this process did not get from a batch is no socket of
    // one; a batch that ended before the exec has no use for it.
    struct stat st;
    if (::fstat(channel, &st) != 0 || !S_ISSOCK(st.st_mode) || ::getppid() != static_cast<pid_t>(batch))
        return kWorkerFailureStatus;
    // This process's own private files are the ones its handler removes.
    InstallTerminationCleanup();
    try {
        Message settingsMessage;
        JobSettings settings;
        if (!Receive(channel, settingsMessage) || settingsMessage.type != kSettings ||
            !Decoded(settingsMessage.payload, settings))
            return kWorkerFailureStatus;
        return ServeJobs(channel, channel, settings);
    } catch (...) {
        return kWorkerFailureStatus;
    }
}

}  // namespace qifvalidate
