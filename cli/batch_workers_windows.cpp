#include "batch_workers.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "batch_messages.h"
#include "os/wide_path.h"
#include "termination_cleanup.h"
#include "windows_support.h"

namespace qifvalidate {

namespace {

// The first argument of a worker process; the others are the handles of
// its two pipe ends and of the batch process, as decimal numbers.
constexpr const char* kWorkerFlag = "--qif-validate-worker";

// A worker that exits on its own for a reason of its own code.
constexpr int kWorkerFailureStatus = 70;

// Exit codes of the NTSTATUS error class: how a process that crashed ends.
constexpr DWORD kErrorStatusClass = 0xC0000000;

bool WriteAll(HANDLE pipe, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD piece = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!::WriteFile(pipe, data, piece, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool ReadAll(HANDLE pipe, char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD piece = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!::ReadFile(pipe, data, piece, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool Send(HANDLE pipe, char type, const std::string& payload)
{
    const std::string framed = Framed(type, payload);
    return WriteAll(pipe, framed.data(), framed.size());
}

bool Receive(HANDLE pipe, Message& message)
{
    char header[kMessageHeaderBytes];
    if (!ReadAll(pipe, header, sizeof header)) return false;
    std::uint64_t size = 0;
    ReadHeader(header, message.type, size);
    message.payload.clear();
    std::string buffer(kMessagePieceBytes, '\0');
    while (size > 0) {
        const std::size_t piece = size < buffer.size() ? static_cast<std::size_t>(size) : buffer.size();
        if (!ReadAll(pipe, &buffer[0], piece)) return false;
        message.payload.append(buffer.data(), piece);
        size -= piece;
    }
    return true;
}

std::string HandleText(HANDLE handle) { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); }

bool HandleFrom(const std::string& text, HANDLE& handle)
{
    if (text.empty() || text.size() > 20) return false;
    std::uintptr_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uintptr_t>(c - '0');
    }
    handle = reinterpret_cast<HANDLE>(value);
    return value != 0;
}

std::wstring ThisProgram()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() > 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

Handle InheritableCopy(HANDLE original)
{
    if (original == nullptr || original == INVALID_HANDLE_VALUE) return Handle();
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return Handle();
    return Handle(copy);
}

// A real handle of this process (GetCurrentProcess() gives a pseudo handle,
// the same value as INVALID_HANDLE_VALUE, that means "the caller" to
// whoever uses it), inheritable, for waiting only.
Handle InheritableSelf()
{
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self, SYNCHRONIZE,
                           TRUE, 0))
        return Handle();
    return Handle(self);
}

std::string HowItEnded(DWORD code)
{
    if ((code & kErrorStatusClass) == kErrorStatusClass) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("the worker process validating it crashed (exception ") + text + ")";
    }
    return "the worker process validating it ended with status " + std::to_string(code);
}

// What a worker's reader thread hands the batch: the next message, or the
// end of the pipe (the worker is gone).
struct Arrival {
    std::size_t worker = 0;
    unsigned generation = 0;  // which of the processes that held the slot
    bool ok = false;
    Message message;
};

class Pool {
public:
    Pool(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
         const JobEvents& events)
        : jobs_(jobs), settings_(settings), events_(events), queue_(order.begin(), order.end())
    {
    }

    ~Pool()
    {
        for (auto& worker : workers_) Retire(*worker);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Run(unsigned count)
    {
        for (unsigned i = 0; i < count && !queue_.empty(); ++i) {
            auto worker = std::make_unique<Worker>();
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
        while (Busy()) Step();
        // Left when no new worker could be started for them.
        RunRestHere();
    }

private:
    enum class State { Idle, Validating, Delivering };
    struct Worker {
        std::size_t index = 0;
        unsigned generation = 0;  // counts the processes started for this slot
        Handle process;
        Handle toWorker;  // the parent's write end
        std::thread reader;
        State state = State::Idle;
        std::size_t job = 0;
        bool deliver = false;
        // The private report file of its job: a worker that dies cannot
        // remove it, so the parent does.
        std::string privateFile;
    };

    void RunRestHere()
    {
        if (queue_.empty()) return;
        const std::vector<std::size_t> rest(queue_.begin(), queue_.end());
        queue_.clear();
        RunHere(jobs_, rest, settings_, events_);
    }

    bool Start(Worker& worker)
    {
        const std::wstring program = ThisProgram();
        if (program.empty()) return false;
        // Each pipe: the worker's end inheritable, the parent's not.
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE jobsRead = nullptr, jobsWrite = nullptr, answersRead = nullptr, answersWrite = nullptr;
        if (!::CreatePipe(&jobsRead, &jobsWrite, &inheritable, 0)) return false;
        Handle workerIn(jobsRead), parentOut(jobsWrite);
        if (!::CreatePipe(&answersRead, &answersWrite, &inheritable, 0)) return false;
        Handle parentIn(answersRead), workerOut(answersWrite);
        if (!::SetHandleInformation(parentOut.Get(), HANDLE_FLAG_INHERIT, 0) ||
            !::SetHandleInformation(parentIn.Get(), HANDLE_FLAG_INHERIT, 0))
            return false;
        // The worker watches this handle to go with a batch that is killed.
        Handle self = InheritableSelf();
        Handle input = InheritableCopy(::GetStdHandle(STD_INPUT_HANDLE));
        Handle output = InheritableCopy(::GetStdHandle(STD_OUTPUT_HANDLE));
        Handle error = InheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));
        if (!self) return false;

        // Exactly these handles reach the worker: one holding another
        // worker's pipe would keep that pipe from ever ending.
        std::vector<HANDLE> inherited{workerIn.Get(), workerOut.Get(), self.Get()};
        for (const Handle* standard : {&input, &output, &error})
            if (*standard) inherited.push_back(standard->Get());
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<unsigned char> storage(size);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (size == 0 || !::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
        const std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>,
                              void (*)(LPPROC_THREAD_ATTRIBUTE_LIST)>
            attributesOwner(attributes, ::DeleteProcThreadAttributeList);
        if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                         inherited.size() * sizeof(HANDLE), nullptr, nullptr))
            return false;

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input.Get();
        startup.StartupInfo.hStdOutput = output.Get();
        startup.StartupInfo.hStdError = error.Get();
        startup.lpAttributeList = attributes;
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const std::string& word : {std::string(kWorkerFlag), HandleText(workerIn.Get()),
                                        HandleText(workerOut.Get()), HandleText(self.Get())})
            commandLine += L" " + QIFValidation::os::WidenUtf8(word).value_or(L"");
        PROCESS_INFORMATION started{};
        // The workers have the batch's console, or none as the batch has
        // none (started from a GUI launcher, or detached): a console
        // program started without a console otherwise gets one of its
        // own, a window on the desktop for each worker. GetConsoleCP fails
        // only without a console; a console without a window (a batch
        // itself started with CREATE_NO_WINDOW) is shared, and with it
        // Ctrl-C.
        const DWORD consoleFlag = ::GetConsoleCP() == 0 ? DETACHED_PROCESS : 0;
        if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                              EXTENDED_STARTUPINFO_PRESENT | consoleFlag, nullptr, nullptr, &startup.StartupInfo,
                              &started))
            return false;
        ::CloseHandle(started.hThread);
        worker.process.Reset(started.hProcess);
        worker.toWorker = std::move(parentOut);
        worker.state = State::Idle;
        worker.privateFile.clear();
        // The worker's ends close here: only the worker holds them now, so
        // its end is the pipes' end.
        workerIn.Reset();
        workerOut.Reset();
        const HANDLE fromWorker = parentIn.Release();
        const std::size_t index = worker.index;
        const unsigned generation = ++worker.generation;
        worker.reader = std::thread([this, fromWorker, index, generation] { Read(fromWorker, index, generation); });
        if (!Send(worker.toWorker.Get(), kSettings, SettingsPayload())) {
            Stop(worker);
            return false;
        }
        return true;
    }

    std::string SettingsPayload() const
    {
        Writer out;
        out.Text(settings_.qifDir);
        out.Text(settings_.toolsDir);
        // Vetted settings hold no blank: one text, split at blanks.
        std::string settings;
        for (const CheckSetting& setting : settings_.checkSettings)
            settings += (settings.empty() ? "" : " ") + setting.first + "=" + setting.second;
        out.Text(settings);
        return out.str();
    }

    // The reader thread of one worker: every message into the queue, then
    // the pipe's end.
    void Read(HANDLE fromWorker, std::size_t index, unsigned generation)
    {
        const Handle pipe(fromWorker);
        for (;;) {
            Arrival arrival;
            arrival.worker = index;
            arrival.generation = generation;
            arrival.ok = Receive(pipe.Get(), arrival.message);
            const bool ended = !arrival.ok;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                arrivals_.push_back(std::move(arrival));
            }
            arrived_.notify_one();
            if (ended) return;
        }
    }

    // Ends the worker's process and its reader thread; nothing is reported.
    void Stop(Worker& worker)
    {
        worker.toWorker.Reset();
        if (worker.process) {
            ::TerminateProcess(worker.process.Get(), kWorkerFailureStatus);
            ::WaitForSingleObject(worker.process.Get(), INFINITE);
        }
        if (worker.reader.joinable()) worker.reader.join();
        DropArrivalsOf(worker.index);
        worker.process.Reset();
    }

    void Retire(Worker& worker)
    {
        // The closed pipe ends the worker's loop; it exits by itself.
        worker.toWorker.Reset();
        if (worker.process) ::WaitForSingleObject(worker.process.Get(), INFINITE);
        if (worker.reader.joinable()) worker.reader.join();
        worker.process.Reset();
    }

    void DropArrivalsOf(std::size_t index)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = arrivals_.begin(); it != arrivals_.end();)
            it = it->worker == index ? arrivals_.erase(it) : it + 1;
    }

    bool Busy() const
    {
        for (const auto& worker : workers_)
            if (worker->state != State::Idle) return true;
        return false;
    }

    void Assign(Worker& worker)
    {
        while (!queue_.empty()) {
            const std::size_t job = queue_.front();
            if (!worker.process && !Start(worker)) break;
            queue_.pop_front();
            if (events_.started) events_.started(job);
            Writer out;
            out.Number(job);
            out.Text(jobs_[job].input);
            out.Text(jobs_[job].report);
            out.Text(jobs_[job].reportDir);
            out.Text(jobs_[job].reportName);
            if (Send(worker.toWorker.Get(), kJob, out.str())) {
                worker.state = State::Validating;
                worker.job = job;
                return;
            }
            Lose(worker, job);
        }
    }

    // The worker ended (or its pipe broke) while it held `job`.
    void Lose(Worker& worker, std::size_t job)
    {
        worker.toWorker.Reset();
        DWORD code = 0;
        bool known = false;
        if (worker.process) {
            // A worker whose pipe broke but that still runs must not be
            // waited for forever.
            if (::WaitForSingleObject(worker.process.Get(), 5000) != WAIT_OBJECT_0) {
                ::TerminateProcess(worker.process.Get(), kWorkerFailureStatus);
                ::WaitForSingleObject(worker.process.Get(), INFINITE);
            }
            known = ::GetExitCodeProcess(worker.process.Get(), &code) != 0;
        }
        if (worker.reader.joinable()) worker.reader.join();
        DropArrivalsOf(worker.index);
        worker.process.Reset();
        worker.state = State::Idle;
        if (!worker.privateFile.empty()) {
            const std::wstring wide = WideName(worker.privateFile);
            if (!wide.empty()) ::DeleteFileW(wide.c_str());
        }
        worker.privateFile.clear();
        if (events_.lost) events_.lost(job, known ? HowItEnded(code) : "the worker process was lost");
    }

    void Step()
    {
        std::deque<Arrival> ready;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            arrived_.wait_for(lock, std::chrono::milliseconds(kTickMilliseconds), [&] { return !arrivals_.empty(); });
            ready.swap(arrivals_);
        }
        if (events_.tick) events_.tick();
        while (!ready.empty()) {
            Arrival arrival = std::move(ready.front());
            ready.pop_front();
            Worker& worker = *workers_[arrival.worker];
            // From a process that held the slot before: stale.
            if (arrival.generation != worker.generation || worker.state == State::Idle) continue;
            Dispatch(worker, arrival);
        }
    }

    void Dispatch(Worker& worker, Arrival& arrival)
    {
        const std::size_t job = worker.job;
        if (!arrival.ok) {
            // Killed or crashed (or the pipe broke): the worker is gone.
            Lose(worker, job);
            Assign(worker);
            return;
        }
        Message& message = arrival.message;
        if (worker.state == State::Validating && message.type == kPrepared) {
            worker.privateFile = message.payload;
            return;
        }
        if (worker.state == State::Validating && message.type == kRan) {
            JobRun run;
            if (!Decoded(message.payload, run)) return Broken(worker, job);
            const bool deliver = events_.ran ? events_.ran(job, run) : false;
            if (!run.written) {
                worker.privateFile.clear();
                worker.state = State::Idle;
                Assign(worker);
                return;
            }
            if (!Send(worker.toWorker.Get(), kDecision, std::string(1, deliver ? 1 : 0))) return Broken(worker, job);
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

    void Broken(Worker& worker, std::size_t job)
    {
        if (worker.process) ::TerminateProcess(worker.process.Get(), kWorkerFailureStatus);
        Lose(worker, job);
        Assign(worker);
    }

    const std::vector<Job>& jobs_;
    const JobSettings& settings_;
    const JobEvents& events_;
    std::deque<std::size_t> queue_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Arrival> arrivals_;
};

// The worker's side of one job, as the POSIX worker does it.
bool ServeJob(HANDLE in, HANDLE out, const Message& message, const JobSettings& settings)
{
    Reader reader(message.payload);
    std::uint64_t index = 0;
    Job job;
    if (!reader.Number(index) || !reader.Text(job.input) || !reader.Text(job.report) || !reader.Text(job.reportDir) ||
        !reader.Text(job.reportName))
        return false;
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

unsigned AvailableCores()
{
    // The processors this process may use (an affinity set by `start
    // /affinity` or a job), not all the machine has.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

void RunInWorkers(const std::vector<Job>& jobs, const std::vector<std::size_t>& order, const JobSettings& settings,
                  unsigned workers, const JobEvents& events)
{
    Pool pool(jobs, order, settings, events);
    pool.Run(workers);
}

bool IsWorkerInvocation(const std::vector<std::string>& arguments)
{
    return arguments.size() == 4 && arguments[0] == kWorkerFlag;
}

int RunAsWorker(const std::vector<std::string>& arguments)
{
    HANDLE in = nullptr, out = nullptr, batch = nullptr;
    if (!HandleFrom(arguments[1], in) || !HandleFrom(arguments[2], out) || !HandleFrom(arguments[3], batch))
        return kWorkerFailureStatus;
    // Handles this process did not get from a batch are not pipes of one.
    if (::GetFileType(in) != FILE_TYPE_PIPE || ::GetFileType(out) != FILE_TYPE_PIPE ||
        ::WaitForSingleObject(batch, 0) != WAIT_TIMEOUT)
        return kWorkerFailureStatus;
    // This process's own private files are the ones its handler removes.
    InstallTerminationCleanup();
    // A batch that is killed takes its workers along; each removes its
    // private report file on the way out (the rule-check tool dies with
    // its job when the worker goes).
    std::thread([batch] {
        ::WaitForSingleObject(batch, INFINITE);
        RemoveRegisteredNames();
        ::TerminateProcess(::GetCurrentProcess(), kWorkerFailureStatus);
    }).detach();
    int status = 0;
    try {
        Message settingsMessage;
        JobSettings settings;
        if (!Receive(in, settingsMessage) || settingsMessage.type != kSettings) return kWorkerFailureStatus;
        Reader reader(settingsMessage.payload);
        std::string checkSettings;
        if (!reader.Text(settings.qifDir) || !reader.Text(settings.toolsDir) || !reader.Text(checkSettings))
            return kWorkerFailureStatus;
        for (std::size_t start = 0; start < checkSettings.size();) {
            std::size_t end = checkSettings.find(' ', start);
            if (end == std::string::npos) end = checkSettings.size();
            const std::string item = checkSettings.substr(start, end - start);
            const std::size_t equals = item.find('=');
            if (equals == std::string::npos) return kWorkerFailureStatus;
            settings.checkSettings.emplace_back(item.substr(0, equals), item.substr(equals + 1));
            start = end + 1;
        }
        for (Message message; Receive(in, message) && message.type == kJob;)
            if (!ServeJob(in, out, message, settings)) break;
    } catch (...) {
        status = kWorkerFailureStatus;
    }
    // Not exit(): nothing of the batch's is this process's to finish, and
    // the watching thread must not run into static destructors.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(status));
    return status;
}

}  // namespace qifvalidate
