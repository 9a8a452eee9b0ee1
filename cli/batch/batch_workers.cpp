#include <cstdint>
#include <optional>

#include "batch_worker_pool.h"

namespace qifvalidate {

namespace {

constexpr const char* kUnreadableResults =
    "the worker process validating it sent results that could not be read, and was ended";

std::string JobPayload(std::size_t index, const Job& job)
{
    Writer out;
    out.Number(index);
    out.Text(job.input);
    out.Text(job.report);
    out.Text(job.reportDir);
    out.Text(job.reportName);
    return out.str();
}

// The worker's side of one job; false when the channel ended or the batch
// broke the protocol.
bool ServeJob(Channel in, Channel out, const Job& job, const JobSettings& settings)
{
    std::unique_ptr<ReportTarget> target;
    bool told = true;
    const JobRun run =
        ValidateJob(job, settings, target, [&](const std::string& path) { told = Send(out, kPrepared, path); });
    if (!told || !Send(out, kRan, Encoded(run))) return false;
    if (!run.written) return true;
    Message decision;
    if (!Receive(in, decision) || decision.type != kDecision || decision.payload.size() != 1) return false;
    std::optional<std::string> problem;
    if (decision.payload[0] == 1) problem = target->Deliver(run.reportBytes);
    target.reset();
    Writer answer;
    answer.Byte(problem ? 1 : 0);
    answer.Text(problem.value_or(""));
    return Send(out, kDelivered, answer.str());
}

}  // namespace

bool Send(Channel channel, char type, const std::string& payload)
{
    const std::string framed = Framed(type, payload);
    return WriteAll(channel, framed.data(), framed.size());
}

bool Receive(Channel channel, Message& message)
{
    char header[kMessageHeaderBytes];
    if (!ReadAll(channel, header, sizeof header)) return false;
    std::uint64_t size = 0;
    ReadHeader(header, message.type, size);
    message.payload.clear();
    std::string buffer(kMessagePieceBytes, '\0');
    while (size > 0) {
        const std::size_t piece = size < buffer.size() ? static_cast<std::size_t>(size) : buffer.size();
        if (!ReadAll(channel, &buffer[0], piece)) return false;
        message.payload.append(buffer.data(), piece);
        size -= piece;
    }
    return true;
}

int ServeJobs(Channel in, Channel out, const JobSettings& settings)
{
    try {
        for (Message message; Receive(in, message) && message.type == kJob;) {
            Reader reader(message.payload);
            std::uint64_t index = 0;
            Job job;
            if (!reader.Number(index) || !reader.Text(job.input) || !reader.Text(job.report) ||
                !reader.Text(job.reportDir) || !reader.Text(job.reportName))
                return kWorkerFailureStatus;
            if (!ServeJob(in, out, job, settings)) break;
        }
    } catch (...) {
        return kWorkerFailureStatus;
    }
    return 0;
}

WorkerPool::WorkerPool(const std::vector<Job>& jobs, const std::vector<std::size_t>& order,
                       const JobSettings& settings, const JobEvents& events)
    : settings_(settings), jobs_(jobs), events_(events), queue_(order.begin(), order.end())
{}

void WorkerPool::Run(unsigned count)
{
    for (unsigned i = 0; i < count && !queue_.empty(); ++i) {
        std::unique_ptr<Worker> worker = NewWorker();
        worker->index = workers_.size();
        if (!Start(*worker)) break;
        workers_.push_back(std::move(worker));
    }
    // Not even one worker: the jobs still run, here.
    if (workers_.empty()) {
        RunRestHere();
        return;
    }
    for (auto& worker : workers_) Assign(*worker);
    while (Busy()) Wait();
    // Left when no new worker could be started for them.
    RunRestHere();
}

void WorkerPool::RunRestHere()
{
    if (queue_.empty()) return;
    const std::vector<std::size_t> rest(queue_.begin(), queue_.end());
    queue_.clear();
    RunHere(jobs_, rest, settings_, events_);
}

bool WorkerPool::Busy() const
{
    for (const auto& worker : workers_)
        if (worker->state != State::Idle) return true;
    return false;
}

void WorkerPool::Assign(Worker& worker)
{
    while (!queue_.empty()) {
        const std::size_t job = queue_.front();
        if (!Running(worker) && !Start(worker)) break;
        queue_.pop_front();
        if (events_.started) events_.started(job);
        if (SendTo(worker, kJob, JobPayload(job, jobs_[job]))) {
            worker.state = State::Validating;
            worker.job = job;
            return;
        }
        Lose(worker, job, Loss::SendFailed);
    }
}

// The worker ended (or its channel broke, or it broke the protocol) while
// it held `job`.
void WorkerPool::Lose(Worker& worker, std::size_t job, Loss loss, const std::string& reason)
{
    const std::string how = End(worker, loss);
    worker.state = State::Idle;
    if (!worker.privateFile.empty()) RemovePrivateFile(worker.privateFile);
    worker.privateFile.clear();
    if (events_.lost) events_.lost(job, reason.empty() ? how : reason);
}

void WorkerPool::Broken(Worker& worker, std::size_t job, const std::string& reason)
{
    Lose(worker, job, Loss::ProtocolBroken, reason);
    Assign(worker);
}

void WorkerPool::Tick()
{
    if (events_.tick) events_.tick();
}

void WorkerPool::Arrived(Worker& worker, bool ok, const Message& message)
{
    const std::size_t job = worker.job;
    if (!ok) {
        // Killed or crashed (or the channel broke): the worker is gone.
        Lose(worker, job, Loss::ChannelEnded);
        Assign(worker);
        return;
    }
    if (worker.state == State::Validating && message.type == kPrepared) {
        worker.privateFile = message.payload;
        return;
    }
    if (worker.state == State::Validating && message.type == kRan) {
        JobRun run;
        if (!Decoded(message.payload, run)) return Broken(worker, job, kUnreadableResults);
        const bool deliver = events_.ran ? events_.ran(job, run) : false;
        if (!run.written) {
            worker.privateFile.clear();
            worker.state = State::Idle;
            Assign(worker);
            return;
        }
        if (!SendTo(worker, kDecision, std::string(1, deliver ? 1 : 0))) return Broken(worker, job);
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
        if (worker.deliver && events_.delivered)
            events_.delivered(job, failed ? std::optional<std::string>(problem) : std::nullopt);
        worker.state = State::Idle;
        Assign(worker);
        return;
    }
    Broken(worker, job);
}

}  // namespace qifvalidate
