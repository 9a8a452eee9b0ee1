// The batch's side and the worker's side of the worker protocol, the same
// on every platform; batch_workers_posix.cpp and batch_workers_windows.cpp
// give it the transport (a socket pair; two pipes) and the processes
// (forked; this program started again). Internal to batch_workers*.cpp.
//
// The batch sends a worker one job; the worker names its private report
// file (kPrepared), then sends the run (kRan); when a report was written
// the batch answers whether to put it in place (kDecision) and the worker
// says how that went (kDelivered). A worker that ends, or breaks the
// protocol, costs its one job, and another worker takes over the rest.
#ifndef QIF_VALIDATE_BATCH_WORKER_POOL_H
#define QIF_VALIDATE_BATCH_WORKER_POOL_H

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "batch_messages.h"
#include "batch_workers.h"

namespace qifvalidate {

// A worker that exits on its own for a reason of its own code.
inline constexpr int kWorkerFailureStatus = 70;

// One end of the byte stream between the batch and a worker: POSIX a
// socket, Windows a pipe handle.
#if defined(_WIN32)
using Channel = void*;
#else
using Channel = int;
#endif

// The transport: the whole buffer, or false when the other end has gone.
bool WriteAll(Channel channel, const char* data, std::size_t size);
bool ReadAll(Channel channel, char* data, std::size_t size);

bool Send(Channel channel, char type, const std::string& payload);
bool Receive(Channel channel, Message& message);

// The worker's side: validates the jobs it is sent until the batch closes
// its end; the worker's exit status.
int ServeJobs(Channel in, Channel out, const JobSettings& settings);

// The batch's side: hands out the jobs and follows each worker through
// the protocol. The platform starts and ends the processes and waits for
// their messages.
class WorkerPool {
public:
    WorkerPool(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
               const JobEvents& events);
    virtual ~WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts up to `count` workers and runs every job, in this process
    // those that no worker could take.
    void Run(unsigned count);

protected:
    enum class State { Idle, Validating, Delivering };
    struct Worker {
        virtual ~Worker() = default;
        std::size_t index = 0;  // in workers_
        State state = State::Idle;
        std::size_t job = 0;
        bool deliver = false;  // what the batch told it, while Delivering
        // The private report file of its job: a worker that dies cannot
        // remove it (killed, crashed), so the batch does.
        std::string privateFile;
    };

    virtual std::unique_ptr<Worker> NewWorker() = 0;
    // Starts the worker's process; false when it cannot be started.
    virtual bool Start(Worker& worker) = 0;
    virtual bool Running(const Worker& worker) const = 0;
    virtual bool SendTo(Worker& worker, char type, const std::string& payload) = 0;
    enum class Loss {
        SendFailed,      // the worker's end of the channel is closed
        ChannelEnded,    // nothing more came from the worker
        ProtocolBroken,  // what came was not what the protocol allows
    };
    // Ends the process of a worker lost so, and waits for it; how it
    // ended, in words.
    virtual std::string End(Worker& worker, Loss loss) = 0;
    virtual void RemovePrivateFile(const std::string& path) = 0;
    // Waits up to kTickMilliseconds for messages, calls Tick, and hands
    // each message to Arrived.
    virtual void Wait() = 0;

    // The clock's event, once per wait.
    void Tick();

    // A message from a busy worker; `ok` false when its channel ended.
    void Arrived(Worker& worker, bool ok, const Message& message);

    const JobSettings& settings_;
    std::vector<std::unique_ptr<Worker>> workers_;

private:
    bool Busy() const;
    void Assign(Worker& worker);
    // `reason`, when not empty, is what the job's failure says instead of
    // how the worker ended (the batch ended it).
    void Lose(Worker& worker, std::size_t job, Loss loss, const std::string& reason = "");
    void Broken(Worker& worker, std::size_t job, const std::string& reason = "");
    void RunRestHere();

    const std::vector<Job>& jobs_;
    const JobEvents& events_;
    std::deque<std::size_t> queue_;
};

}  // namespace qifvalidate

#endif
