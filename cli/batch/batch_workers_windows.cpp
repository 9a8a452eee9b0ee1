#include "batch_workers.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "batch_worker_pool.h"
#include "os/inherited_handles.h"
#include "os/wide_path.h"
#include "termination_cleanup.h"
#include "windows_support.h"

namespace qifvalidate {

bool WriteAll(Channel pipe, const char* data, std::size_t size)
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

bool ReadAll(Channel pipe, char* data, std::size_t size)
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

namespace {

// The first argument of a worker process; the others are the handles of
// its two pipe ends and of the batch process, as decimal numbers.
constexpr const char* kWorkerFlag = "--qif-validate-worker";

// Exit codes of the NTSTATUS error class: how a process that crashed ends.
constexpr DWORD kErrorStatusClass = 0xC0000000;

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

// A real handle of this process (GetCurrentProcess() gives a pseudo handle,
// the same value as INVALID_HANDLE_VALUE, that means "the caller" to
// whoever uses it), inheritable, for waiting only.
UniqueHandle InheritableSelf()
{
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self, SYNCHRONIZE,
                           TRUE, 0))
        return UniqueHandle();
    return UniqueHandle(self);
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

// Workers started as this program again, each with two pipes and a
// reader thread that queues what the worker sends.
class StartedPool : public WorkerPool {
public:
    using WorkerPool::WorkerPool;

    ~StartedPool() override
    {
        for (auto& worker : workers_) Retire(Of(*worker));
    }

private:
    struct Started : Worker {
        unsigned generation = 0;  // counts the processes started for this slot
        UniqueHandle process;
        UniqueHandle toWorker;  // the parent's write end
        std::thread reader;
    };
    static Started& Of(Worker& worker) { return static_cast<Started&>(worker); }
    static const Started& Of(const Worker& worker) { return static_cast<const Started&>(worker); }

    std::unique_ptr<Worker> NewWorker() override { return std::make_unique<Started>(); }

    bool Start(Worker& slot) override
    {
        Started& worker = Of(slot);
        const std::wstring program = QIFValidation::os::ThisProgramPath();
        if (program.empty()) return false;
        // Each pipe: the worker's end inheritable, the parent's not.
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE jobsRead = nullptr, jobsWrite = nullptr, answersRead = nullptr, answersWrite = nullptr;
        if (!::CreatePipe(&jobsRead, &jobsWrite, &inheritable, 0)) return false;
        UniqueHandle workerIn(jobsRead), parentOut(jobsWrite);
        if (!::CreatePipe(&answersRead, &answersWrite, &inheritable, 0)) return false;
        UniqueHandle parentIn(answersRead), workerOut(answersWrite);
        if (!::SetHandleInformation(parentOut.get(), HANDLE_FLAG_INHERIT, 0) ||
            !::SetHandleInformation(parentIn.get(), HANDLE_FLAG_INHERIT, 0))
            return false;
        // The worker watches this handle to go with a batch that is killed.
        UniqueHandle self = InheritableSelf();
        UniqueHandle input = QIFValidation::os::InheritableCopy(::GetStdHandle(STD_INPUT_HANDLE));
        UniqueHandle output = QIFValidation::os::InheritableCopy(::GetStdHandle(STD_OUTPUT_HANDLE));
        UniqueHandle error = QIFValidation::os::InheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));
        if (!self) return false;

        // Exactly these handles reach the worker: one holding another
        // worker's pipe would keep that pipe from ever ending.
        std::vector<HANDLE> inherited{workerIn.get(), workerOut.get(), self.get()};
        for (const UniqueHandle* standard : {&input, &output, &error})
            if (*standard) inherited.push_back(standard->get());
        const QIFValidation::os::InheritedHandles attributes(std::move(inherited));
        if (!attributes.get()) return false;

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input.get();
        startup.StartupInfo.hStdOutput = output.get();
        startup.StartupInfo.hStdError = error.get();
        startup.lpAttributeList = attributes.get();
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const std::string& word : {std::string(kWorkerFlag), HandleText(workerIn.get()),
                                        HandleText(workerOut.get()), HandleText(self.get())})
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
        worker.process.reset(started.hProcess);
        worker.toWorker = std::move(parentOut);
        worker.state = State::Idle;
        worker.privateFile.clear();
        // The worker's ends close here: only the worker holds them now, so
        // its end is the pipes' end.
        workerIn.reset();
        workerOut.reset();
        const HANDLE fromWorker = parentIn.release();
        const std::size_t index = worker.index;
        const unsigned generation = ++worker.generation;
        worker.reader =
            std::thread([this, fromWorker, index, generation] { Read(fromWorker, index, generation); });
        if (!Send(worker.toWorker.get(), kSettings, SettingsPayload())) {
            Stop(worker);
            return false;
        }
        return true;
    }

    std::string SettingsPayload() const { return Encoded(settings_); }

    // The reader thread of one worker: every message into the queue, then
    // the pipe's end.
    void Read(HANDLE fromWorker, std::size_t index, unsigned generation)
    {
        const UniqueHandle pipe(fromWorker);
        for (;;) {
            Arrival arrival;
            arrival.worker = index;
            arrival.generation = generation;
            arrival.ok = Receive(pipe.get(), arrival.message);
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
    void Stop(Started& worker)
    {
        worker.toWorker.reset();
        if (worker.process) {
            ::TerminateProcess(worker.process.get(), kWorkerFailureStatus);
            ::WaitForSingleObject(worker.process.get(), INFINITE);
        }
        if (worker.reader.joinable()) worker.reader.join();
        DropArrivalsOf(worker.index);
        worker.process.reset();
    }

    void Retire(Started& worker)
    {
        // The closed pipe ends the worker's loop; it exits by itself.
        worker.toWorker.reset();
        if (worker.process) ::WaitForSingleObject(worker.process.get(), INFINITE);
        if (worker.reader.joinable()) worker.reader.join();
        worker.process.reset();
    }

    void DropArrivalsOf(std::size_t index)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = arrivals_.begin(); it != arrivals_.end();)
            it = it->worker == index ? arrivals_.erase(it) : it + 1;
    }

    bool Running(const Worker& worker) const override { return static_cast<bool>(Of(worker).process); }

    bool SendTo(Worker& worker, char type, const std::string& payload) override
    {
        return Send(Of(worker).toWorker.get(), type, payload);
    }

    std::string End(Worker& slot, Loss loss) override
    {
        Started& worker = Of(slot);
        if (loss == Loss::ProtocolBroken && worker.process)
            ::TerminateProcess(worker.process.get(), kWorkerFailureStatus);
        worker.toWorker.reset();
        DWORD code = 0;
        bool known = false;
        if (worker.process) {
            // A worker whose pipe broke but that still runs must not be
            // waited for forever.
            if (::WaitForSingleObject(worker.process.get(), 5000) != WAIT_OBJECT_0) {
                ::TerminateProcess(worker.process.get(), kWorkerFailureStatus);
                ::WaitForSingleObject(worker.process.get(), INFINITE);
            }
            known = ::GetExitCodeProcess(worker.process.get(), &code) != 0;
        }
        if (worker.reader.joinable()) worker.reader.join();
        DropArrivalsOf(worker.index);
        worker.process.reset();
        return known ? HowItEnded(code) : "the worker process was lost";
    }

    void RemovePrivateFile(const std::string& path) override
    {
        const std::wstring wide = WideName(path);
        if (!wide.empty()) ::DeleteFileW(wide.c_str());
    }

    void Wait() override
    {
        std::deque<Arrival> ready;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            arrived_.wait_for(lock, std::chrono::milliseconds(kTickMilliseconds),
                              [&] { return !arrivals_.empty(); });
            ready.swap(arrivals_);
        }
        Tick();
        while (!ready.empty()) {
            Arrival arrival = std::move(ready.front());
            ready.pop_front();
            Started& worker = Of(*workers_[arrival.worker]);
            // From a process that held the slot before: stale.
            if (arrival.generation != worker.generation || worker.state == State::Idle) continue;
            Arrived(worker, arrival.ok, arrival.message);
        }
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Arrival> arrivals_;
};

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
    StartedPool pool(jobs, order, settings, events);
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
        RemoveRegisteredNamesAndEnd(kWorkerFailureStatus);
    }).detach();
    int status = kWorkerFailureStatus;
    try {
        Message settingsMessage;
        JobSettings settings;
        if (!Receive(in, settingsMessage) || settingsMessage.type != kSettings) return kWorkerFailureStatus;
        if (!Decoded(settingsMessage.payload, settings)) return kWorkerFailureStatus;
        status = ServeJobs(in, out, settings);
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
